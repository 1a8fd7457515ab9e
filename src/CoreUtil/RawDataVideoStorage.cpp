/*
 * Stores one frame as a fixed header followed by its pixels, loads it back, and judges whether a
 * file is such a record. Saving and loading each pass header and pixels through one lambda that
 * throws on a short transfer. The two file checks open the file themselves and turn a
 * std::exception into false. IsPlausible must run after the header has been read, because it
 * measures what lies behind the current position.
 */
#include <Lumetra/RawDataVideoStorage.h>

#include "CoreUtil/RawFrameCheck.h"
#include "CoreUtil/StorageError.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Dravik::Lumetra::CoreUtil {
namespace {

constexpr char kWriteFailed[] = "Write to temporary storage failed";
constexpr char kReadFailed[] = "Read from temporary storage failed";
constexpr std::int64_t kStillDuration = 40000;

struct Header
{
    PixFmt Format = PixFmt::None;
    Conf::FrameInfo Info;
};
// A member that is added, widened or padded changes the file layout, so records already written
// would be misread.
static_assert(sizeof(Header) == 20, "The header is stored as it lies in memory");

/// Visits the pixels in as few pieces as their layout allows.
template <class Byte, class Visit>
void ForEachRun(const Proc::PlaneTemplate<Byte>& plane, const Visit& visit)
{
    if (plane.IsContiguous()) {
        visit(plane.Data, plane.Stride * plane.Height);
        return;
    }
    // Only Width of each row is visited, so saving leaves the padding out and loading skips over
    // it.
    for (std::uint32_t y = 0; y < plane.Height; ++y)
        visit(plane.Row(y), plane.Width);
}

/// The header may come from anybody's file, so nothing is allocated until the input is known to hold the pixels.
bool IsPlausible(const Header& header, const Core::IDataInput& input)
{
    const PixFmtDescription* format = PixFmtDescription::Find(header.Format);
    // Clamping the position to the size keeps this unsigned subtraction from wrapping to a huge
    // number.
    const std::uint64_t available = input.GetSize() - std::min(input.GetPosition(), input.GetSize());
    return format && Proc::DataVideoFF::IsValidSize(header.Info) &&
           header.Info.GetPixelCount() * format->BytesPerPixel <= available;
}

} // namespace

void SaveRawFrame(const Proc::ConstFramePtr& frame, const Ptr<Core::IDataOutput>& output)
{
    if (!frame || !output)
        ThrowStorageFailed(kWriteFailed);

    const auto write = [&](const void* data, std::size_t size) {
        if (output->Write(data, size) != size)
            ThrowStorageFailed(kWriteFailed);
    };
    const Header header{frame->GetPixelFormat(), frame->GetFrameInfo()};
    write(&header, sizeof header);
    ForEachRun(frame->GetPlane(), write);
}

void LoadRawFrame(Proc::FramePtr& frame, const Ptr<Core::IDataInput>& input)
{
    const auto read = [&](void* data, std::size_t size) {
        if (!input || input->Read(data, size) != size)
            ThrowStorageFailed(kReadFailed);
    };
    Header header;
    read(&header, sizeof header);
    if (!IsPlausible(header, *input))
        ThrowStorageFailed(kReadFailed);

    // Built apart from the caller's frame, which therefore stays as it was when a read below falls
    // short.
    Proc::FramePtr loaded = Proc::DataVideoFF::Create(header.Format, header.Info);
    loaded->SetTimestamp(0);
    loaded->SetDuration(kStillDuration);
    ForEachRun(loaded->GetWritablePlane(), read);
    frame = std::move(loaded);
}

bool IsWholeRawFrame(const ioPath& path, const Conf::FrameInfo& expected)
try {
    const Ptr<Core::IDataInput> input = Core::DataInputFile::Create(path);
    Header header;
    if (input->Read(&header, sizeof header) != sizeof header || !IsPlausible(header, *input) ||
        !header.Info.HasSizeOf(expected))
        return false;
    // Find cannot return null here, since IsPlausible has already found the format.
    const std::uint64_t pixels = header.Info.GetPixelCount() * PixFmtDescription::Find(header.Format)->BytesPerPixel;
    // IsPlausible lets surplus bytes pass, the equality does not: 10 by 10 pixels of 4 bytes must
    // make a file of 420 bytes.
    return input->GetSize() == sizeof header + pixels;
} catch (const std::exception&) {
    return false;
}

bool BeginsAsRawFrame(const ioPath& path)
try {
    const Ptr<Core::IDataInput> input = Core::DataInputFile::Create(path);
    // What is missing of the header reads as zeros, which is what the high bytes of every format number are.
    std::array<std::uint8_t, sizeof(Header)> bytes{};
    const std::size_t read = input->Read(bytes.data(), bytes.size());
    if (read == 0)
        return true;
    Header header;
    std::memcpy(&header, bytes.data(), sizeof header);
    const PixFmtDescription* format = PixFmtDescription::Find(header.Format);
    // With a cut header only the format can be judged, because size fields may be zero fill.
    if (!format || read < sizeof header)
        return format != nullptr;
    const std::uint64_t pixels = header.Info.GetPixelCount() * format->BytesPerPixel;
    // Shorter passes, longer does not: with 400 bytes of pixels, a file of 300 is accepted and one
    // of 421 is not.
    return Proc::DataVideoFF::IsValidSize(header.Info) && input->GetSize() <= sizeof header + pixels;
} catch (const std::exception&) {
    return false;
}

} // namespace Dravik::Lumetra::CoreUtil
