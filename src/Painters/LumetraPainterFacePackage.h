#pragma once

#include "Painters/LumetraPainterEffectsPackage.h"

#include <Lumetra/Effects/FacePackage.h>

namespace Dravik::Lumetra::Painters {

/// Retouches one face per stroke. Its step holds a single effect that lists every face with an effect of its own, and
/// a stroke that follows replaces only the effect, and the pixels, of its own face.
class LumetraPainterFacePackage final : public LumetraPainterEffectsPackageOneInput
{
public:
    explicit LumetraPainterFacePackage(const Initializer& initializer);
    ~LumetraPainterFacePackage() override { JoinWorker(); }

    void Start(int x, int y) override;
    void Stop(bool apply) override;

private:
    using FaceItems = std::vector<SettingsEffectFacePackage::FaceItem>;

    void ApplyOnSave(const SettingsCore& step) override;

    bool ContinuesStep() const { return m_baseIndex != m_undo->GetCurrentIndex(); }
    /// The current picture, but with the current face as it was before the package.
    Proc::FramePtr RestoreCurrentFace() const;
    /// The faces with the effects that they have had so far.
    FaceItems GetFaceItems() const;

    const Ptr<const SettingsPainterFace> m_faceSettings;
};

} // namespace Dravik::Lumetra::Painters
