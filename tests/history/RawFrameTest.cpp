/*
 * Tests the byte layout of a single stored frame: five 32-bit numbers followed by the pixel rows.
 * RecordOf writes a frame into a string and Header builds the expected or damaged start of one, so
 * records are compared and broken in memory, without files.
 */
#include "history/Support.h"

#include <Lumetra/RawDataVideoStorage.h>

#include <array>

namespace Dravik::Lumetra {
namespace {

std::string RecordOf(const FramePtr& frame)
{
    std::string record;
    CoreUtil::SaveRawFrame(frame, Core::DataOutputString::Create(record));
    return record;
}

std::string Header(const std::array<std::uint32_t, 5>& fields)
{
    return {reinterpret_cast<const char*>(fields.data()), sizeof fields};
}

TEST(RawFrame, IsAHeaderAndRowsWithoutPadding)
{
    // The view covers columns 1 to 3 and rows 1 and 2 of the mask, whose one set pixel lies at
    // column 2, row 1. Its rows are therefore 0 x 0 and 0 0 0, six bytes in all.
    const FramePtr view = MakeMask(5, 4, {2, 3, 1, 2}, 'x')->View({1, 4, 1, 3});
    view->SetAspect(4, 3);
    EXPECT_EQ(RecordOf(view), Header({8, 3, 2, 4, 3}) + std::string("\0x\0\0\0\0", 6));
}

TEST(RawFrame, LoadsBackInEveryFormatAndIgnoresWhatFollows)
{
    for (const PixFmtDescription& format : PixFmtDescription::All()) {
        const FramePtr frame = NoiseFrame(format.Format, 7, 5);
        frame->SetAspect(2, 3);
        FramePtr loaded;
        CoreUtil::LoadRawFrame(loaded, Core::DataInputString::Create(RecordOf(frame) + "more"));
        EXPECT_TRUE(SameFrame(loaded, frame));
        EXPECT_EQ(loaded->GetFrameInfo(), frame->GetFrameInfo());
        EXPECT_EQ(loaded->GetDuration(), 40000);
    }
}

TEST(RawFrame, RefusesDamagedRecordsAndKeepsTheCallersFrame)
{
    const std::string pixels(16, 'p');
    // A sound 4 by 4 record has 20 header bytes and 16 pixels. These have a byte too few in either
    // part, an unknown format, no width, or a size far beyond the pixels that follow.
    const std::string records[] = {
        Header({8, 4, 4, 1, 1}).substr(0, 19),      Header({8, 4, 4, 1, 1}) + pixels.substr(1),
        Header({9999, 4, 4, 1, 1}) + pixels,        Header({8, 0, 4, 1, 1}) + pixels,
        Header({28, 0x40000001, 4, 1, 1}) + pixels, // 16 bytes in 32-bit arithmetic
        Header({28, 30000, 30000, 1, 1}) + pixels,
    };
    const FramePtr before = Picture(1);
    for (const std::string& record : records) {
        FramePtr frame = before;
        EXPECT_EQ(StorageErrorOf([&] { CoreUtil::LoadRawFrame(frame, Core::DataInputString::Create(record)); }),
                  "Read from temporary storage failed");
        // Compares pointers: a failed load must not replace the caller's frame.
        EXPECT_EQ(frame, before);
    }
}

} // namespace
} // namespace Dravik::Lumetra
