/*
 * Holds a grid of effect lists, one per tile, plus one list for before and one for after, and
 * copies, compares and stores them. Cells are written row by row into a flat list, so the stored
 * width is needed to find each cell's place again. SetSize has to run before cells are filled,
 * since it builds the grid they live in.
 */
#include <Lumetra/Effects/Tile.h>

#include <Lumetra/Exceptions.h>

#include <algorithm>

namespace Dravik::Lumetra {
namespace {

constexpr char kPre[] = "keyTileSettingsPre";
constexpr char kPost[] = "keyTileSettingsPost";
constexpr char kWidth[] = "keyTileSettingsWidth";
constexpr char kHeight[] = "keyTileSettingsHeight";

bool IsLoadableSize(std::int64_t width, std::int64_t height)
{
    // The sides are checked before the product, so the multiplication runs only on bounded values.
    // Negative sizes must fail here, because SetSize takes unsigned numbers and would see them as
    // huge. A zero side passes.
    return std::min(width, height) >= 0 && std::max(width, height) <= TileSettings::kMaxStoredSide &&
           width * height <= TileSettings::kMaxStoredCells;
}

} // namespace

Ptr<TileSettings> TileSettings::Create(std::uint64_t width, std::uint64_t height)
{
    Ptr<TileSettings> settings(new TileSettings);
    settings->SetSize(width, height);
    return settings;
}

TileSettings::TileSettings(const TileSettings& other) : TileSettings()
{
    CloneEffects(other.m_pre, m_pre);
    CloneEffects(other.m_post, m_post);
    SetSize(other.GetWidth(), other.GetHeight());
    for (std::uint64_t y = 0; y < GetHeight(); ++y)
        for (std::uint64_t x = 0; x < GetWidth(); ++x)
            CloneEffects(other.Effect(x, y), Effect(x, y));
}

void TileSettings::SetSize(std::uint64_t width, std::uint64_t height)
{
    // Replaces the whole grid, so effects in the old cells are dropped even when the size stays
    // the same.
    m_rows = std::vector<Row>(height, Row(width));
}

bool TileSettings::Matches(const TileSettings& other) const
{
    const auto equalRows = [](const Row& a, const Row& b) { return std::ranges::equal(a, b, IsEqualEffects); };
    return IsEqualEffects(m_pre, other.m_pre) && IsEqualEffects(m_post, other.m_post) &&
           std::ranges::equal(m_rows, other.m_rows, equalRows);
}

void TileSettings::Serialize(const Tavrin::WriterPtr& writer) const
{
    EffectSettings::Serialize(writer, kPre, m_pre);
    EffectSettings::Serialize(writer, kPost, m_post);
    writer->Set(kWidth, static_cast<std::int64_t>(GetWidth()));
    writer->Set(kHeight, static_cast<std::int64_t>(GetHeight()));

    const auto cells = writer->CreateList(EFFECTS);
    for (const Row& row : m_rows)
        for (const EffectList& cell : row)
            EffectSettings::Serialize(cells->AddItem(), EFFECT, cell);
}

void TileSettings::Deserialize(const Tavrin::ReaderPtr& reader)
{
    EffectSettings::Deserialize(reader, kPre, m_pre);
    EffectSettings::Deserialize(reader, kPost, m_post);

    const auto width = reader->Get(kWidth, std::int64_t{0});
    const auto height = reader->Get(kHeight, std::int64_t{0});
    if (!IsLoadableSize(width, height))
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription(
                         "Invalid tile grid size " + std::to_string(width) + "x" + std::to_string(height)));
    SetSize(width, height);

    const auto cells = reader->GetList(EFFECTS);
    // Surplus stored cells are ignored, and cells without a stored item stay as SetSize made them.
    // A zero side gives a count of 0, which also keeps the loop from dividing by a zero width.
    const std::uint64_t count = cells ? std::min<std::uint64_t>(cells->GetCount(), width * height) : 0;
    // Undoes the row-by-row order: with a width of 3, item 5 goes to x = 5 % 3 = 2 and y = 5 / 3 =
    // 1.
    for (std::uint64_t i = 0; i < count; ++i)
        EffectSettings::Deserialize(cells->GetItem(i), EFFECT, Effect(i % width, i / width));
}

} // namespace Dravik::Lumetra
