#pragma once

#include <Lumetra/Effects/EffectSettings.h>
#include <Lumetra/IMaskContours.h>

namespace Dravik::Lumetra {

/// Gives `CutSettings` their class id, and nothing else.
class LUMETRA_API CutSettingsStub final : public OwnParameters<CutSettingsStub>
{
public:
    static constexpr char CLASS_ID[] = "effectSettingsCutStub";

    bool operator==(const CutSettingsStub&) const { return true; }
};

/// Cuts a selected region out of the picture. The region is shared by clones, and is neither stored nor compared.
class LUMETRA_API CutSettings final : public EffectSettingsOneInput<CutSettingsStub, CutSettings>
{
public:
    static Ptr<CutSettings> Create(const Ptr<const IMaskContours>& contours);

    /// Null in settings that were loaded or made by `CreateBase`.
    const Ptr<const IMaskContours>& GetMaskContours() const { return m_contours; }

private:
    Ptr<const IMaskContours> m_contours;
};

} // namespace Dravik::Lumetra
