#pragma once

#include <Dravik/Proc/Geometry.h>
#include <Dravik/Proc/ImplNames.h>
#include <Dravik/Proc/Settings.h>

#include <string>

// These effects also take grey frames. Those may be masks whose bytes are indices, so they are never interpolated.

namespace Dravik::Proc {

/// A size that is asked of the resizer.
struct ResizerFrameSize
{
    /// For ResizeMode::DeriveSide: this side follows from the other.
    static constexpr std::uint32_t AUTO = UINT32_MAX;

    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t AspectX = 1;
    std::uint32_t AspectY = 1;

    static constexpr ResizerFrameSize Of(const Conf::FrameInfo& info)
    {
        return {info.Width, info.Height, info.AspectX, info.AspectY};
    }

    bool operator==(const ResizerFrameSize&) const = default;
};

/// Crops the margins off a frame, then scales it. Transparent pixels lend no colour to their neighbours. Its fields:
///
/// - `Crop`: the pixels to take off each side (`Left`, `Right`, `Top`, `Bottom`), not a rectangle; none by default.
/// - `FrameSizeMode`, where the size comes from: 0 (the default) the frame itself, 3 the frame times `ScaleFactor`
///   (above 0, default 1), 4 `TargetSize`.
/// - `TargetSize`: `Width`, `Height` and the pixel aspect `AspectX`:`AspectY`.
/// - `ResizeMode`, what becomes of the target: 0, 1 (the default) and 4 give exactly it; 2 lets a side given as
///   `ResizerFrameSize::AUTO` follow from the other; 3 fits inside it, centred on a ground of `FillColor` (default
///   opaque black; a grey frame gets 0); 5 is the largest size inside it that keeps the proportions.
/// - `MaxWidth`, `MaxHeight`: a larger result is scaled down to fit, in proportion; 0, the default, is no limit.
/// - `OddWidthAllowed`, `OddHeightAllowed` (default on): when off, a side that the resizer works out is made even.
/// - `ResizeMethod`: 0 and 1 bilinear, 2 (the default) bicubic, 3 nearest, 4 Lanczos. Going down, all but 3 average.
class DRAVIK_API SettingsResizer final : public SettingsOf<SettingsResizer>
{
public:
    /// Where the new size comes from. Any other value keeps the size too.
    enum class FrameSizeMode : std::int32_t
    {
        Source = 0,
        Scale = 3,
        Target = 4,
    };

    /// What becomes of the target size.
    enum class ResizeMode : std::int32_t
    {
        Stretch = 0, ///< This one, Exact and Thumbnail all give exactly the target.
        Exact = 1,
        DeriveSide = 2, ///< A side given as ResizerFrameSize::AUTO keeps the proportions.
        Pad = 3,        ///< Fits inside, centred on a target-sized ground of the fill colour.
        Thumbnail = 4,
        Fit = 5, ///< The largest size inside the target that keeps the proportions.
    };

    /// How pixels are interpolated going up. Going down, all but Nearest average the area that a pixel covers.
    enum class ResizeMethods : std::int32_t
    {
        Fast = 0, ///< The same as Bilinear.
        Bilinear = 1,
        Bicubic = 2,
        Nearest = 3,
        Lanczos = 4,
    };

    SettingsResizer() = default;
    SettingsResizer(const ResizerFrameSize& target, ResizeMode mode, ResizeMethods method = ResizeMethods::Bicubic)
        : m_FrameSizeMode(FrameSizeMode::Target), m_ResizeMode(mode), m_TargetSize(target), m_ResizeMethod(method)
    {}

    DRAVIK_SETTINGS(SettingsResizer)
    DRAVIK_FIELD(std::string, ImplName, ImplNames::DEFAULT)
    /// Not a rectangle: the pixels to take off each side.
    DRAVIK_FIELD(CropInfo, Crop)
    /// A larger result is scaled down to fit, in proportion. 0 is no limit.
    DRAVIK_FIELD(std::uint32_t, MaxWidth, 0)
    DRAVIK_FIELD(std::uint32_t, MaxHeight, 0)
    DRAVIK_FIELD(FrameSizeMode, FrameSizeMode, FrameSizeMode::Source)
    DRAVIK_FIELD(ResizeMode, ResizeMode, ResizeMode::Exact)
    DRAVIK_FIELD(ResizerFrameSize, TargetSize)
    DRAVIK_FIELD(double, ScaleFactor, 1.0)
    /// When false, a side that the resizer works out is made even. A side that is given stays as it is.
    DRAVIK_FIELD(bool, OddWidthAllowed, true)
    DRAVIK_FIELD(bool, OddHeightAllowed, true)
    DRAVIK_FIELD(ResizeMethods, ResizeMethod, ResizeMethods::Bicubic)
    /// Grey frames are padded with 0 instead.
    DRAVIK_FIELD(Color, FillColor)
};

/// Keeps a rectangle of the frame. The four numbers are read as signed: X = 4294967290 is -6, a rectangle dragged 6
/// pixels past the left edge. When the editor applies a crop to the picture, it clips a rectangle that sticks out, and
/// refuses only one with a negative width or height or one that keeps no pixel. The effect by itself takes only a
/// rectangle inside the frame.
class DRAVIK_API SettingsEffectCrop final : public SettingsOf<SettingsEffectCrop>
{
    DRAVIK_SETTINGS(SettingsEffectCrop, (std::uint32_t, X, 0, kAnyValue, "Left edge in pixels"),
                    (std::uint32_t, Y, 0, kAnyValue, "Top edge in pixels"),
                    (std::uint32_t, Width, 0, kAnyValue, "Width in pixels"),
                    (std::uint32_t, Height, 0, kAnyValue, "Height in pixels"))

    SettingsEffectCrop() = default;
    SettingsEffectCrop(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height)
        : m_X(x), m_Y(y), m_Width(width), m_Height(height)
    {}
};

/// Mirrors the frame.
class DRAVIK_API SettingsEffectFlip final : public SettingsOf<SettingsEffectFlip>
{
    DRAVIK_SETTINGS(SettingsEffectFlip, (bool, VerticalFlip, false, kAnyValue, "Top and bottom change places"),
                    (bool, HorizontalFlip, false, kAnyValue, "Left and right change places"))
};

/// Turns the frame clockwise by quarter turns: `AddAngle90` adds one, and `GetAngle` gives 0, 90, 180 or 270.
class DRAVIK_API SettingsEffectTranspose final : public SettingsOf<SettingsEffectTranspose>
{
    DRAVIK_SETTINGS(SettingsEffectTranspose)

    enum class Rotation : std::int32_t
    {
        None = 0,
        Clockwise = 1,
        HalfTurn = 2,
        CounterClockwise = 3,
    };

    Rotation GetRotation() const { return static_cast<Rotation>(m_quarterTurns); }
    /// 0, 90, 180 or 270.
    int GetAngle() const { return 90 * m_quarterTurns; }
    void AddAngle90() { m_quarterTurns = (m_quarterTurns + 1) % 4; }

private:
    int m_quarterTurns = 0;
};

/// Turns the frame about its centre. A picture gains alpha if the fill colour needs it; a grey frame is filled with 0.
class DRAVIK_API SettingsEffectRotate final : public SettingsOf<SettingsEffectRotate>
{
public:
    enum class OutputSizeMode : std::int32_t
    {
        Source = 0,
        Custom = 1,
        Inscribed = 2,
        Grow = 3,
    };

    SettingsEffectRotate() = default;
    SettingsEffectRotate(OutputSizeMode mode, double angle, const Color& fill)
        : m_Angle(angle), m_OutputSizeMode(mode), m_Color(fill)
    {}

    DRAVIK_SETTINGS(SettingsEffectRotate, (double, Angle, 0.0, kAnyValue, "Degrees clockwise"),
                    (OutputSizeMode, OutputSizeMode, OutputSizeMode::Source, Between(0, 3),
                     "0 keeps the size, 1 takes Width and Height, 2 crops until no corner is empty, 3 grows to fit"),
                    (int, Width, 0, Between(0, 65535), "Width in pixels for size mode 1; 0 is the source's"),
                    (int, Height, 0, Between(0, 65535), "Height in pixels for size mode 1; 0 is the source's"),
                    (bool, Bilinear, true, kAnyValue, "Interpolates instead of taking the nearest pixel"),
                    (Color, Color, Color::Black(), kAnyValue, "Fills what the picture does not cover"))
};

/// Adds margins around the frame.
class DRAVIK_API SettingsEffectPad final : public SettingsOf<SettingsEffectPad>
{
public:
    enum class PadMode : std::int32_t
    {
        RepeatEdges = 2,
    };

    explicit SettingsEffectPad(const CropInfo& margins = {}, PadMode mode = PadMode::RepeatEdges)
        : m_Mode(mode), m_Margins(margins)
    {}

    DRAVIK_SETTINGS(SettingsEffectPad, (PadMode, Mode, PadMode::RepeatEdges, OneOf(PadMode::RepeatEdges),
                                        "2 repeats the outermost pixels"))
    /// Not a rectangle: the pixels to add on each side.
    DRAVIK_FIELD(CropInfo, Margins)
};

} // namespace Dravik::Proc
