/*
 * Tallies the pixels of a mask plane by value in one pass, 64 bytes at a time, then sums the table
 * into a total. Later queries read only the table and the total, not the pixels. Storing writes
 * the total and a sparse list of the non-zero counts, from which loading fills the table again.
 */
#include "Undo/MaskCounter.h"

#include "Undo/LoadCheck.h"

#include <Lumetra/ILumetraBrush.h>

#include <cstring>
#include <numeric>

namespace Dravik::Lumetra {
namespace {

constexpr char kTotalKey[] = "PixelCount";
constexpr char kDetailsKey[] = "PixelCountDetail";
constexpr char kValueKey[] = "PixelCountDetailId";
constexpr char kCountKey[] = "PixelCountDetailVal";

} // namespace

MaskCounter::MaskCounter(const Proc::ConstPlane& mask)
{
    for (std::uint32_t y = 0; y < mask.Height; ++y)
        CountRow(mask.Row(y), mask.Width);
    // Rows are counted with their zeros, so this must come before the sum: otherwise the total
    // would be the plane's area.
    m_counts[0] = 0;
    m_total = std::accumulate(m_counts.begin(), m_counts.end(), std::uint64_t{0});
}

void MaskCounter::CountRow(const std::uint8_t* row, std::size_t width)
{
    // Masks are mostly long runs of one value, and a block that equals itself shifted by a byte is such a run.
    constexpr std::size_t kBlock = 64;
    for (std::size_t x = 0; x < width; x += kBlock) {
        const std::uint8_t* block = row + x;
        // The last block may be short: a width of 150 gives 64, 64 and 22.
        const std::size_t size = std::min(kBlock, width - x);
        // Comparing size - 1 bytes keeps the shifted read inside the block. A block of one byte
        // compares nothing and counts as a run.
        if (std::memcmp(block, block + 1, size - 1) == 0)
            m_counts[*block] += size;
        else
            std::for_each(block, block + size, [this](std::uint8_t value) { ++m_counts[value]; });
    }
}

std::uint64_t MaskCounter::GetPixelCount(const std::vector<std::uint8_t>& values) const
{
    if (values.empty())
        return m_total;
    std::uint64_t count = 0;
    for (const std::uint8_t value : values)
        count += m_counts[value];
    return count;
}

void MaskCounter::Serialize(const Tavrin::WriterPtr& writer) const
{
    writer->Set(kTotalKey, m_total);
    const Ptr<Tavrin::ISerializerList> details = writer->CreateList(kDetailsKey);
    for (std::uint64_t value = 0; value < m_counts.size(); ++value) {
        if (m_counts[value] == 0)
            continue;
        const Tavrin::WriterPtr detail = details->AddItem();
        detail->Set(kValueKey, value);
        detail->Set(kCountKey, m_counts[value]);
    }
}

void MaskCounter::Deserialize(const Tavrin::ReaderPtr& reader)
{
    reader->Read(kTotalKey, m_total);
    const Ptr<const Tavrin::ISerializerList> details = reader->GetList(kDetailsKey);
    if (!details) {
        // A count without details is taken for a plain selection.
        m_counts[ILumetraBrush::INDEX_SELECT_FOREGROUND] = m_total;
        return;
    }
    for (std::uint64_t i = 0; i < details->GetCount(); ++i) {
        const Tavrin::ReaderPtr detail = details->GetItem(i);
        const auto value = detail->Get(kValueKey, std::uint64_t{0});
        // The value indexes the table next, so 256 or more must be refused first.
        RequireStored(value < m_counts.size(), "mask value");
        m_counts[value] = detail->Get(kCountKey, std::uint64_t{0});
    }
}

} // namespace Dravik::Lumetra
