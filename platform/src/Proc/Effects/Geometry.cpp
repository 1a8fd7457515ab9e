/*
 * Cuts out, extends, mirrors, turns and freely rotates frames, one function for each settings
 * type. Settings that change nothing return `source` itself, so a result may be the very frame
 * that came in and must not be taken for a separate copy. Flips and half turns share Mirror, while
 * quarter turns copy columns into rows. Rotate works backwards: Direction and RotatedSize fix the
 * geometry, then LineReader looks up the source point under each output pixel. Work split into
 * bands writes only its own output rows, so bands may run in any order.
 */
#include "Proc/Effects/Families.h"
#include "Proc/Effects/Interpolation.h"
#include "Proc/Effects/Mat.h"
#include "Proc/Effects/Rows.h"

#include <Dravik/Core/Numbers.h>
#include <Dravik/Proc/Settings/Geometry.h>

#include <cmath>
#include <numbers>

namespace Dravik::Proc {
namespace {

using Conf::FrameInfo;
using OutputSizeMode = SettingsEffectRotate::OutputSizeMode;
using Rotation = SettingsEffectTranspose::Rotation;

FramePtr Crop(const FramePtr& source, const SettingsEffectCrop& settings, Job&)
{
    // A sum that wraps gives an empty rectangle.
    const CropInfo rect{settings.GetX(), settings.GetX() + settings.GetWidth(), settings.GetY(),
                        settings.GetY() + settings.GetHeight()};
    // Clipping to the frame leaves the rectangle unchanged only if it lies wholly inside.
    if (rect.IsEmpty() || rect.Intersected(source->GetRect()) != rect)
        ThrowEffectError("SettingsEffectCrop: X, Y, Width and Height must give a rectangle inside the frame");
    // A view would keep all of the source's memory alive for as long as the result lives.
    return rect == source->GetRect() ? source : source->View(rect)->Copy(CopyMode::Deep);
}

FramePtr Pad(const FramePtr& source, const SettingsEffectPad& settings, Job&)
{
    const CropInfo& margins = settings.GetMargins();
    if (margins == CropInfo{})
        return source;
    // The copy carries over everything but the size, such as the aspect ratio.
    FrameInfo size = source->GetFrameInfo();
    // Added in 64 bits, because 1920 plus a margin of 4294967295 would wrap to 1919 in 32 bits and
    // pass as a valid width.
    size.Width = Core::SaturateCast<std::uint32_t>(std::uint64_t{size.Width} + margins.Left + margins.Right);
    size.Height = Core::SaturateCast<std::uint32_t>(std::uint64_t{size.Height} + margins.Top + margins.Bottom);
    if (!DataVideoFF::IsValidSize(size))
        ThrowEffectError("SettingsEffectPad: Margins are too large");

    FramePtr result = DataVideoFF::Create(source->GetPixelFormat(), size);
    // The target already has the size and type OpenCV asks for, so it writes into the memory of
    // `result` instead of allocating its own. The margins repeat the nearest edge pixel.
    cv::copyMakeBorder(AsMat(*source), AsMat(*result), static_cast<int>(margins.Top), static_cast<int>(margins.Bottom),
                       static_cast<int>(margins.Left), static_cast<int>(margins.Right), cv::BORDER_REPLICATE);
    return result;
}

FramePtr Mirror(const FramePtr& source, bool horizontally, bool vertically, Job& job)
{
    if (!horizontally && !vertically)
        return source;
    FramePtr result = CreateLike(*source);
    const cv::Mat from = AsMat(*source);
    const cv::Mat to = AsMat(*result);
    const std::uint32_t height = source->GetHeight();
    // OpenCV's codes: 0 turns the rows upside down, 1 swaps left and right, -1 does both.
    const int flipCode = !horizontally ? 0 : vertically ? -1 : 1;
    job.ForEachBand(*source, [&](std::uint32_t begin, std::uint32_t end) {
        // A vertical flip takes each band from the opposite end of the source. With 100 rows,
        // output rows 0 to 9 read rows 90 to 99, and cv::flip then reverses the order inside the
        // band.
        cv::flip(vertically ? Band(from, height - end, height - begin) : Band(from, begin, end), Band(to, begin, end),
                 flipCode);
    });
    return result;
}

FramePtr Flip(const FramePtr& source, const SettingsEffectFlip& settings, Job& job)
{
    return Mirror(source, settings.GetHorizontalFlip(), settings.GetVerticalFlip(), job);
}

FramePtr Transpose(const FramePtr& source, const SettingsEffectTranspose& settings, Job& job)
{
    const Rotation rotation = settings.GetRotation();
    if (rotation == Rotation::None || rotation == Rotation::HalfTurn)
        return Mirror(source, rotation == Rotation::HalfTurn, rotation == Rotation::HalfTurn, job);

    const FrameInfo& size = source->GetFrameInfo();
    // Width and height trade places, and so do the two parts of the aspect ratio.
    FramePtr result =
        DataVideoFF::Create(source->GetPixelFormat(), {size.Height, size.Width, size.AspectY, size.AspectX});
    const cv::Mat from = AsMat(*source);
    const cv::Mat to = AsMat(*result);
    // Bands are rows of the output, hence columns of the source. Clockwise, output row 0 is source
    // column 0; counterclockwise it is the last column, so the range is counted from the right,
    // where `to.rows` equals the source width.
    ForEachBand(job, to, [&](cv::Range rows) {
        if (rotation == Rotation::Clockwise)
            cv::rotate(from.colRange(rows), to.rowRange(rows), cv::ROTATE_90_CLOCKWISE);
        else
            cv::rotate(from.colRange(to.rows - rows.end, to.rows - rows.start), to.rowRange(rows),
                       cv::ROTATE_90_COUNTERCLOCKWISE);
    });
    return result;
}

/// The cosine and sine of an angle in degrees, exact at quarter turns.
cv::Point2d Direction(double degrees)
{
    const double radians = std::fmod(degrees, 360) * std::numbers::pi / 180;
    const cv::Point2d direction(std::cos(radians), std::sin(radians));
    // The cosine of 90 degrees comes out as about 6e-17. Left so, it could add a pixel when
    // RotatedSize rounds up, and Rotate's exact test for an unturned frame relies on whole values
    // too.
    return std::fmod(degrees, 90) == 0 ? cv::Point2d(std::round(direction.x), std::round(direction.y)) : direction;
}

FrameInfo RotatedSize(FrameInfo size, cv::Point2d direction, const SettingsEffectRotate& settings)
{
    // The upright box around the turned source.
    const double boundsWidth = size.Width * std::abs(direction.x) + size.Height * std::abs(direction.y);
    const double boundsHeight = size.Width * std::abs(direction.y) + size.Height * std::abs(direction.x);
    switch (settings.GetOutputSizeMode()) {
    case OutputSizeMode::Source:
        break;
    case OutputSizeMode::Custom:
        // A Width or Height of 0 keeps that side of the source.
        size.Width = settings.GetWidth() > 0 ? settings.GetWidth() : size.Width;
        size.Height = settings.GetHeight() > 0 ? settings.GetHeight() : size.Height;
        break;
    case OutputSizeMode::Inscribed: {
        // A rectangle of the source's proportions, scaled so that it fits inside the source when
        // turned back. For 200x100 at 90 degrees the bounds are 100x200, so the scale is min(2,
        // 0.5) and the output 100x50. No fill can show in it.
        const double scale = std::min(size.Width / boundsWidth, size.Height / boundsHeight);
        size.Width = std::max(static_cast<std::uint32_t>(size.Width * scale), 1U);
        size.Height = std::max(static_cast<std::uint32_t>(size.Height * scale), 1U);
        break;
    }
    case OutputSizeMode::Grow:
        // Rounded up so that no corner is cut: 100x100 at 45 degrees spans 141.4 and gets 142.
        size.Width = static_cast<std::uint32_t>(std::ceil(boundsWidth));
        size.Height = static_cast<std::uint32_t>(std::ceil(boundsHeight));
        break;
    }
    if (!DataVideoFF::IsValidSize(size))
        ThrowEffectError("SettingsEffectRotate: OutputSizeMode, Width and Height ask for too large a frame");
    return size;
}

/// Reads a frame along straight lines, with a fill pixel all around it. Pixel centres have whole coordinates.
struct LineReader
{
    ConstPlane Pixels;
    std::uint32_t Width;
    // One pixel in the format of `Pixels`; not owned, so it must outlive the reader.
    const std::uint8_t* Fill;
    bool Bilinear;

    template <class Codec>
    void Read(cv::Point2d start, cv::Point2d step, std::uint32_t count, std::uint8_t* target) const
    {
        const auto pixel = [*this](std::uint32_t x, std::uint32_t y) {
            // Coordinates arrive as unsigned, so -1 becomes a huge number and one comparison
            // covers both edges.
            return x < Width && y < Pixels.Height ? Pixels.GetOffsetPtr(x * Codec::kBytes, y) : Fill;
        };
        const auto mix = [](const Sample& a, const Sample& b, double share) {
            return a + (b - a) * cv::v_setall_f32(static_cast<float>(share));
        };
        for (std::uint32_t i = 0; i < count; ++i, target += Codec::kBytes) {
            // Computed afresh from `i`, as adding `step` repeatedly would pile up rounding errors
            // along the line.
            const cv::Point2d at = start + step * static_cast<double>(i);
            if (!Bilinear) {
                std::memcpy(target, pixel(cvFloor(at.x + 0.5), cvFloor(at.y + 0.5)), Codec::kBytes);
                continue;
            }
            const int x = cvFloor(at.x);
            const int y = cvFloor(at.y);
            // At x = 2.25 this is three quarters of pixel 2 and one quarter of pixel 3. Just
            // outside the frame, one of the two is the fill, which softens the slanted edges.
            const Sample upper = mix(Codec::Load(pixel(x, y)), Codec::Load(pixel(x + 1, y)), at.x - x);
            const Sample lower = mix(Codec::Load(pixel(x, y + 1)), Codec::Load(pixel(x + 1, y + 1)), at.x - x);
            Codec::Store(target, mix(upper, lower, at.y - y));
        }
    }
};

cv::Point2d Centre(const FrameInfo& size)
{
    // Coordinates run from 0 to size - 1, so a width of 4 has its middle at 1.5.
    return {(size.Width - 1) / 2.0, (size.Height - 1) / 2.0};
}

FramePtr Rotate(const FramePtr& source, const SettingsEffectRotate& settings, Job& job)
{
    const cv::Point2d direction = Direction(settings.GetAngle());
    const FrameInfo size = RotatedSize(source->GetFrameInfo(), direction, settings);
    if (direction == cv::Point2d(1, 0) && size == source->GetFrameInfo())
        return source;

    // Gray frames count as masks: they are filled with black whatever the colour setting, and read
    // without blending so that no new values arise.
    const bool isMask = source->GetPixelFormat() == PixFmt::Gray;
    const Color fill = isMask ? Color::Black() : settings.GetColor();
    // Alpha is added only if a translucent fill can actually show.
    const bool gainsAlpha =
        !fill.IsOpaque() && !source->HasAlpha() && settings.GetOutputSizeMode() != OutputSizeMode::Inscribed;
    // Announced before CopyAs, which uses up the first of two passes.
    job.ExpectPasses(gainsAlpha ? 2 : 1);
    const FramePtr picture = gainsAlpha ? CopyAs(*source, PixFmt::Bgra, job) : source;
    const FramePtr fillPixel = DataVideoFF::Create(picture->GetPixelFormat(), {1, 1}, fill);
    const LineReader reader{picture->GetPlane(), picture->GetWidth(), fillPixel->GetPlane().Data,
                            settings.GetBilinear() && !isMask};

    // The source is walked the other way round.
    const cv::Point2d right(direction.x, -direction.y);
    const cv::Point2d down(direction.y, direction.x);
    // The source point under output pixel (0, 0), chosen so that both centres coincide. For
    // 200x100 turned by 90 degrees into 100x200 it is (0, 99), the bottom left corner, so positive
    // angles turn clockwise.
    const cv::Point2d corner = Centre(source->GetFrameInfo()) - right * Centre(size).x - down * Centre(size).y;
    FramePtr result = DataVideoFF::Create(picture->GetPixelFormat(), size);
    const Plane to = result->GetWritablePlane();
    job.ForEachBand(*result, [&](std::uint32_t begin, std::uint32_t end) {
        WithSampleCodec(picture->GetFormatDescription(), [&]<class Codec>(Codec) {
            for (std::uint32_t y = begin; y < end; ++y)
                reader.Read<Codec>(corner + down * static_cast<double>(y), right, size.Width, to.Row(y));
        });
    });
    return result;
}

} // namespace

void AddGeometryEffects(IEffectFactory& factory)
{
    AddEffect(factory, Crop);
    AddEffect(factory, Pad);
    AddEffect(factory, Flip);
    AddEffect(factory, Transpose);
    AddEffect(factory, Rotate);
}

} // namespace Dravik::Proc
