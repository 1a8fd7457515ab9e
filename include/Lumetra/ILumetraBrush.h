#pragma once

#include <Dravik/Core/RefCount.h>
#include <Dravik/Proc/Color.h>
#include <Dravik/Proc/DataVideo.h>
#include <Lumetra/Export.h>

#include <cstdint>
#include <map>

namespace Dravik::Lumetra {

class SettingsBrush;

/// The stamp that painters press into a mask along a stroke, and the palette index that it writes.
/// A brush belongs to the thread that paints.
class LUMETRA_API ILumetraBrush : public virtual IRefCountable
{
public:
    static constexpr std::uint8_t INDEX_TRANSPARENT = 88;
    static constexpr std::uint8_t INDEX_SELECT_FOUND = 89;       ///< Foreground found by segmentation.
    static constexpr std::uint8_t INDEX_SELECT_FOREGROUND = 90;  ///< Foreground marked by the user.
    static constexpr std::uint8_t INDEX_SELECT_BACKGROUND = 91;  ///< Background marked by the user.
    static constexpr std::uint8_t INDEX_SELECT_REFINE_EDGE = 92; ///< An edge to be refined, such as hair.
    static constexpr std::uint8_t INDEX_TEST = 255;
    static constexpr std::uint8_t INDEX_DEFAULT = INDEX_SELECT_FOREGROUND;

    /// The colour in which each of the indices above is shown.
    static const std::map<std::uint8_t, Proc::Color>& GetPalette();

    /// A square mask that holds the index, scaled down where the brush fades; null for a brush of size 0.
    /// After SetIndex, the next call rewrites this same frame.
    virtual const Proc::FramePtr& GetStamp() = 0;
    virtual std::uint32_t GetIndex() const = 0;
    virtual void SetIndex(std::uint32_t index) = 0;
    /// The palette colour of the index, or that of INDEX_DEFAULT if it has none.
    virtual Proc::Color GetColor() const = 0;
    virtual const SettingsBrush& GetSettings() const = 0;
};

} // namespace Dravik::Lumetra
