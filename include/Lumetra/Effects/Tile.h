#pragma once

#include <Lumetra/Effects/EffectSettings.h>

#include <cstdint>
#include <vector>

namespace Dravik::Lumetra {

/// Gives `TileSettings` their class id, and nothing else.
class LUMETRA_API TileSettingsStub final : public OwnParameters<TileSettingsStub>
{
public:
    static constexpr char CLASS_ID[] = "effectSettingsTileStub";

    bool operator==(const TileSettingsStub&) const { return true; }
};

/// A mosaic of the picture: the `Pre` effects run on the picture, each cell's effects make one tile from the result,
/// and the `Post` effects run on the mosaic.
///
/// A clone has effects of its own. Implementation name and helper settings are neither cloned nor stored.
class LUMETRA_API TileSettings final : public EffectSettingsOneInput<TileSettingsStub, TileSettings>
{
public:
    /// Loading a larger grid throws `LumetraException`.
    static constexpr std::int64_t kMaxStoredSide = 8192;
    static constexpr std::int64_t kMaxStoredCells = 65536;

    static Ptr<TileSettings> Create(std::uint64_t width, std::uint64_t height);

    TileSettings& operator=(const TileSettings&) = delete;

    EffectList& Pre() { return m_pre; }
    const EffectList& Pre() const { return m_pre; }
    EffectList& Post() { return m_post; }
    const EffectList& Post() const { return m_post; }

    /// The effects of the cell in column `x` and row `y`. Throws `std::out_of_range` outside the grid.
    EffectList& Effect(std::uint64_t x, std::uint64_t y) { return m_rows.at(y).at(x); }
    const EffectList& Effect(std::uint64_t x, std::uint64_t y) const { return m_rows.at(y).at(x); }

    /// In cells. A grid without rows has no width.
    std::uint64_t GetWidth() const { return m_rows.empty() ? 0 : m_rows.front().size(); }
    std::uint64_t GetHeight() const { return m_rows.size(); }

    /// Empties every cell, even when the size stays the same.
    void SetSize(std::uint64_t width, std::uint64_t height);

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

private:
    friend EffectSettingsImpl;
    using Row = std::vector<EffectList>;

    TileSettings() = default;
    TileSettings(const TileSettings& other);
    ~TileSettings() override = default;

    bool Matches(const TileSettings& other) const override;

    EffectList m_pre;
    EffectList m_post;
    std::vector<Row> m_rows; ///< All of one length.
};

} // namespace Dravik::Lumetra
