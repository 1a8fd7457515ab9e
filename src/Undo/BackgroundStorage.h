#pragma once

#include "Undo/FrameStorage.h"

#include <vector>

namespace Dravik::Lumetra {

class FrameClaims;

/// The image files used as backgrounds, each decoded once and then kept in the frame store. Takes no locks.
class BackgroundStorage final : public Tavrin::ISerializable
{
public:
    explicit BackgroundStorage(FrameStorage& frames) : m_frames(frames) {}

    /// Only the background in use stays in memory: asking for another swaps the previous one out.
    Proc::FramePtr GetFrame(const ioPath& file);

    /// The highest frame index in use, or `kNoIndex`.
    std::uint32_t GetMaxIndex() const;

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;
    void CheckLoaded(FrameClaims& claims) const;
    bool NamesFrame(std::uint32_t index) const;
    template <class Visit>
    void VisitFrames(const Visit& visit) const
    {
        for (const Item& item : m_contents.Items)
            visit(item.Index);
    }

    struct Item
    {
        ioPath Path;
        std::uint32_t Index = kNoIndex;
    };

    /// What the storage knows, which a rollback brings back.
    struct Contents
    {
        std::vector<Item> Items;
        std::uint32_t LastIndex = kNoIndex; ///< The background in use.
    };

    const Contents& GetContents() const { return m_contents; }
    void SetContents(Contents contents) { m_contents = std::move(contents); }

private:
    std::uint32_t FindOrDecode(const ioPath& file);

    FrameStorage& m_frames;
    Contents m_contents;
};

} // namespace Dravik::Lumetra
