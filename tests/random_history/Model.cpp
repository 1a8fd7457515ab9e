// What the history driver reads of masks and pictures.

#include "random_history/Model.h"

namespace Dravik::Lumetra::RandomHistory {

/// The model's own copy of the pixels that it handed over, so that a write by the history would show.
FramePtr Own(const FramePtr& frame)
{
    return frame ? frame->Copy(Proc::CopyMode::Deep) : nullptr;
}

/// How many pixels of the mask have the value, or with none, are selected.
std::uint64_t CountPixels(const Proc::ConstFramePtr& mask, std::optional<std::uint8_t> value)
{
    std::uint64_t count = 0;
    if (!mask)
        return 0;
    const Proc::ConstPlane plane = mask->GetPlane();
    for (std::uint32_t y = 0; y < plane.Height; ++y)
        for (std::uint32_t x = 0; x < plane.Width; ++x)
            count += value ? plane.Row(y)[x] == *value : plane.Row(y)[x] != 0;
    return count;
}

/// The value of the first selected pixel.
std::uint8_t FirstSelected(const Proc::ConstFramePtr& mask)
{
    const Proc::ConstPlane plane = mask->GetPlane();
    for (std::uint32_t y = 0; y < plane.Height; ++y)
        for (std::uint32_t x = 0; x < plane.Width; ++x)
            if (plane.Row(y)[x] != 0)
                return plane.Row(y)[x];
    return 0;
}

/// The bounds of the selected pixels.
CropInfo BoundsOf(const Proc::ConstFramePtr& mask)
{
    CropInfo bounds = CropInfo::Empty();
    if (!mask)
        return bounds;
    const Proc::ConstPlane plane = mask->GetPlane();
    for (std::uint32_t y = 0; y < plane.Height; ++y)
        for (std::uint32_t x = 0; x < plane.Width; ++x)
            if (plane.Row(y)[x] != 0)
                bounds = {std::min(bounds.Left, x), std::max(bounds.Right, x + 1), std::min(bounds.Top, y),
                          std::max(bounds.Bottom, y + 1)};
    return bounds;
}

bool SamePixels(const Proc::ConstFramePtr& a, const Proc::ConstFramePtr& b)
{
    if (!a || !b)
        return !a && !b;
    return static_cast<bool>(SameFrame(a, b));
}

/// A copy of the mask, or of an empty one of this size, with the rectangle set to `value`.
FramePtr WithBlock(const FramePtr& mask, std::uint32_t width, std::uint32_t height, const CropInfo& rect,
                   std::uint8_t value)
{
    const FramePtr result = mask ? mask->Copy(Proc::CopyMode::Deep) : MakeMask(width, height);
    const Proc::Plane plane = result->GetWritablePlane();
    for (std::uint32_t y = rect.Top; y < rect.Bottom; ++y)
        for (std::uint32_t x = rect.Left; x < rect.Right; ++x)
            plane.Row(y)[x] = value;
    return result;
}

std::string Text(const CropInfo& rect)
{
    std::ostringstream out;
    out << "{" << rect.Left << ", " << rect.Right << ", " << rect.Top << ", " << rect.Bottom << "}";
    return out.str();
}

/// A mask's painter and blender in a few words, which tell apart those that the driver gives.
std::string MakerOf(const MaskInfo::MaskInfoEx& info)
{
    const int tool = info.Painter ? static_cast<int>(info.Painter->GetCurrentToolID()) : -1;
    return "tool " + std::to_string(tool) + ", opacity " + std::to_string(info.Blender.Opacity);
}

MaskInfo::MaskInfoEx Maker(std::uint32_t choice)
{
    if (choice % 3 == 0)
        return {};
    const Ptr<ISettingsPainter> painter = SettingsPainter::Create();
    painter->SetCurrentTool(choice % 3 == 1 ? Tool::BRUSH : Tool::CROP);
    Blender::IBlender::Initializer blender;
    blender.SetOpacity(static_cast<std::uint8_t>(60 + choice % 150));
    return {painter, blender};
}

std::string MakerCode(std::uint32_t choice)
{
    return "Maker(" + std::to_string(choice) + ")";
}

} // namespace Dravik::Lumetra::RandomHistory
