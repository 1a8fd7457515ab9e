/*
 * Saves and loads a resize effect's parameters as keys of one record. The frame size mode decides
 * which further keys belong to it: Target brings a resize mode, size and aspect, Scale brings a
 * factor, and other modes add nothing. Saving and loading have to branch alike, so loading puts
 * the mode into the resizer before it branches. Crop, size limits, odd-size flags and fill colour
 * live in the typed resizer settings, while the resolution and its unit are members of the effect.
 */
#include <Lumetra/Effects/Resize.h>

#include <Dravik/Conf/FormatCodec.h>
#include <Dravik/Proc/ImplNames.h>
#include <Lumetra/Exceptions.h>

#include <cmath>

namespace Dravik::Lumetra {
namespace {

using Resizer = Proc::SettingsResizer;
using Tags = Conf::IFormatCodecVideo;

constexpr char kCropTop[] = "cropTop";
constexpr char kCropBottom[] = "cropBottom";
constexpr char kCropLeft[] = "cropLeft";
constexpr char kCropRight[] = "cropRight";
constexpr char kMaxWidth[] = "frameSizeMaxWidth";
constexpr char kMaxHeight[] = "frameSizeMaxHeight";
constexpr char kOddWidthAllowed[] = "ODD_WIDTH_ALLOWED";
constexpr char kOddHeightAllowed[] = "ODD_HEIGHT_ALLOWED";
constexpr char kResolution[] = "resolution";
constexpr char kFillColor[] = "fillColor";

// A missing key reads as 0 and can't be told from a stored 0; LoadTarget relies on this to catch a
// missing aspect.
std::uint32_t ReadSize(const Tavrin::ReaderPtr& reader, std::string_view key)
{
    return reader->Get(key, std::uint32_t{0});
}

void SaveTarget(const Tavrin::WriterPtr& writer, const Resizer& resizer)
{
    const Proc::ResizerFrameSize& target = resizer.GetTargetSize();
    writer->Set(ResizeSettings::MODE, resizer.GetResizeMode());
    writer->Set(Tags::TAG_WIDTH, target.Width);
    writer->Set(Tags::TAG_HEIGHT, target.Height);
    writer->Set(Tags::TAG_ASPECTX, target.AspectX);
    writer->Set(Tags::TAG_ASPECTY, target.AspectY);
}

void LoadTarget(const Tavrin::ReaderPtr& reader, Resizer& resizer)
{
    Proc::ResizerFrameSize target;
    target.Width = ReadSize(reader, Tags::TAG_WIDTH);
    target.Height = ReadSize(reader, Tags::TAG_HEIGHT);
    target.AspectX = ReadSize(reader, Tags::TAG_ASPECTX);
    target.AspectY = ReadSize(reader, Tags::TAG_ASPECTY);
    // A missing aspect and a stored zero both end here. The check comes before the setters, so a
    // failed load leaves the resizer's earlier resize mode and target in place. Width and height
    // are not checked and may be 0.
    if (target.AspectX == 0 || target.AspectY == 0)
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription("Aspect is not specified"));

    resizer.SetResizeMode(reader->Get(ResizeSettings::MODE, resizer.GetResizeMode()));
    resizer.SetTargetSize(target);
}

void SaveMargins(const Tavrin::WriterPtr& writer, const Proc::CropInfo& margins)
{
    writer->Set(kCropTop, margins.Top);
    writer->Set(kCropBottom, margins.Bottom);
    writer->Set(kCropLeft, margins.Left);
    writer->Set(kCropRight, margins.Right);
}

Proc::CropInfo LoadMargins(const Tavrin::ReaderPtr& reader)
{
    // Rounds down to an even number: 5 - 5 % 2 gives 4, and 0 stays 0, so the unsigned subtraction
    // can't wrap. Only the left and top margins go through it; a right margin of 5 stays 5.
    const auto even = [](std::uint32_t margin) { return margin - margin % 2; };
    return {.Left = even(ReadSize(reader, kCropLeft)),
            .Right = ReadSize(reader, kCropRight),
            .Top = even(ReadSize(reader, kCropTop)),
            .Bottom = ReadSize(reader, kCropBottom)};
}

} // namespace

const std::string& ResizeSettings::GetImplName() const
{
    // Static, because the caller gets a reference that must outlive the call.
    static const std::string name = Proc::ImplNames::FFMPEG;
    return name;
}

bool ResizeSettings::Matches(const ResizeSettings& other) const
{
    // The resolution is compared within a tolerance, so a tiny rounding difference does not make
    // two effects differ.
    return GetTypedSettings() == other.GetTypedSettings() &&
           std::abs(m_resolution - other.m_resolution) < kResolutionTolerance;
}

void ResizeSettings::SaveParameters(const Tavrin::WriterPtr& writer) const
{
    const Resizer& resizer = GetTypedSettings();
    // The resizer has a name of its own, which takes the place of the one that every effect writes.
    writer->Set(IMPL_NAME, resizer.GetImplName());
    writer->Set(FRAME_SIZE_MODE, resizer.GetFrameSizeMode());
    if (resizer.GetFrameSizeMode() == Resizer::FrameSizeMode::Target)
        SaveTarget(writer, resizer);
    else if (resizer.GetFrameSizeMode() == Resizer::FrameSizeMode::Scale)
        writer->Set(SCALE_FACTOR, resizer.GetScaleFactor());
    writer->Set(METHOD, resizer.GetResizeMethod());
    SaveMargins(writer, resizer.GetCrop());
    writer->Set(kMaxWidth, resizer.GetMaxWidth());
    writer->Set(kMaxHeight, resizer.GetMaxHeight());
    writer->Set(kOddWidthAllowed, resizer.GetOddWidthAllowed());
    writer->Set(kOddHeightAllowed, resizer.GetOddHeightAllowed());
    writer->Set(kResolution, m_resolution);
    writer->Set(UOM, m_unit);
    writer->Set(kFillColor, resizer.GetFillColor().rgba());
}

void ResizeSettings::LoadParameters(const Tavrin::ReaderPtr& reader)
{
    Resizer& resizer = GetTypedSettings();
    resizer.SetMaxWidth(ReadSize(reader, kMaxWidth));
    resizer.SetMaxHeight(ReadSize(reader, kMaxHeight));
    resizer.SetImplName(reader->Get(IMPL_NAME, Proc::ImplNames::DEFAULT));
    resizer.SetCrop(LoadMargins(reader));
    // Has to come before the branch below, which asks the resizer for the mode. Without a stored
    // mode the current one stays and picks the keys to read.
    resizer.SetFrameSizeMode(reader->Get(FRAME_SIZE_MODE, resizer.GetFrameSizeMode()));
    resizer.SetResizeMethod(reader->Get(METHOD, resizer.GetResizeMethod()));
    if (resizer.GetFrameSizeMode() == Resizer::FrameSizeMode::Target)
        LoadTarget(reader, resizer);
    else if (resizer.GetFrameSizeMode() == Resizer::FrameSizeMode::Scale)
        resizer.SetScaleFactor(reader->Get(SCALE_FACTOR, resizer.GetScaleFactor()));
    resizer.SetOddWidthAllowed(reader->Get(kOddWidthAllowed, resizer.GetOddWidthAllowed()));
    resizer.SetOddHeightAllowed(reader->Get(kOddHeightAllowed, resizer.GetOddHeightAllowed()));
    reader->Read(kResolution, m_resolution);
    reader->Read(UOM, m_unit);
    // Files from before the colour was stored pad with the default one.
    resizer.SetFillColor(Proc::Color::FromRGBA(reader->Get(kFillColor, Resizer().GetFillColor().rgba())));
}

} // namespace Dravik::Lumetra
