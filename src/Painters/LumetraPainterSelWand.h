#pragma once

#include "Painters/LumetraPainterBrush.h"

#include <Dravik/Proc/Effect.h>
#include <Lumetra/Settings/SelectionPainterSettings.h>

namespace Dravik::Lumetra::Painters {

/// The magic wand: selects the regions of like colour that the full-strength part of the brush touches.
class LumetraPainterSelWand : public LumetraPainterBrush
{
public:
    explicit LumetraPainterSelWand(const Initializer& initializer);

    PaintPatch Paint(int x, int y) override;
    void Stop(bool apply) override;

protected:
    /// Fills in the box of every hole, or island, of the brush index that is no wider or no higher than the hole size.
    void FillHoles(Proc::IDataVideo& mask) const;

private:
    /// A mask of a part of the picture.
    struct Region
    {
        Proc::FramePtr Mask;
        Proc::CropInfo Rect;
    };

    Region RunFloodFill(std::uint32_t x, std::uint32_t y);
    /// Returns the bounds of the bytes that it has raised.
    Proc::CropInfo Select(const Region& region, std::uint8_t index);

    const Ptr<const SettingsPainterSelWand> m_settings;
    const std::uint32_t m_holeSize;
    const Proc::SettingsEffectMorphology m_morphologySettings;
    Proc::SettingsEffectFloodFill m_floodFillSettings;
    const Ptr<Proc::IOneInputEffectVideo> m_floodFill;
    const Ptr<Proc::IOneInputEffectVideo> m_morphology;
};

} // namespace Dravik::Lumetra::Painters
