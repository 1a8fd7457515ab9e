#pragma once

#include <Dravik/Tavrin/Serializer.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/Indices.h>
#include <Lumetra/ToolsId.h>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <variant>

namespace Dravik::Lumetra {

/// For an index, given by the host, that names none of the `count` things of its kind: `which` says what was asked for.
[[noreturn]] inline void ThrowNoSuchIndex(const std::string& which, std::uint64_t count)
{
    DRAVIK_THROW(LumetraException(LumetraError::InvalidInput)
                 << TagDescription("There is no " + which + ": there are " + std::to_string(count)));
}

/// The higher of two frame indices, where `kNoIndex` is lower than any.
constexpr std::uint32_t MaxFrameIndex(std::uint32_t a, std::uint32_t b)
{
    if (a == kNoIndex || b == kNoIndex)
        return std::min(a, b);
    return std::max(a, b);
}

/// A linear history: states, oldest first, and the position of the current one. Edit steps, mask steps and the states
/// of a shape are all kept in one. It knows nothing of pixels, and takes no locks.
///
/// `Sub` is a history nested in each item, saved under its `KEY`.
template <class T, class Sub = std::monostate>
class TUndoImpl
{
public:
    struct UndoItem
    {
        T Value{};
        std::uint32_t FrameIndex = kNoIndex;
        Sub SubHistory{};
    };

    /// A deque, so that adding a state leaves references to the earlier ones good.
    using Items = std::deque<UndoItem>;

    const Items& GetItems() const { return m_items; }
    std::uint64_t GetCount() const { return m_items.size(); }

    /// `kNoIndex` while there is no state.
    std::uint32_t GetCurrentIndex() const { return m_current; }

    /// The states up to and including the current one. `kNoIndex` wraps to 0.
    std::uint32_t GetDoneCount() const { return m_current + 1; }

    /// `kNoIndex` stands for the current state. Throws LumetraError::InvalidInput for a state that does not exist.
    const UndoItem& GetItem(std::uint32_t index = kNoIndex) const { return m_items[Checked(index)]; }
    UndoItem& GetItem(std::uint32_t index = kNoIndex) { return m_items[Checked(index)]; }

    /// Appends a state in the place of those that could be redone.
    void Add(UndoItem item)
    {
        ClearRedo();
        m_items.push_back(std::move(item));
        m_current = static_cast<std::uint32_t>(m_items.size() - 1);
    }

    /// Drops the states after the current one.
    void ClearRedo()
    {
        while (CanRedo())
            m_items.pop_back();
    }

    /// Takes the states after the current one out of the history.
    Items TakeRedo()
    {
        const auto redo = m_items.begin() + GetDoneCount();
        Items taken(std::make_move_iterator(redo), std::make_move_iterator(m_items.end()));
        m_items.erase(redo, m_items.end());
        return taken;
    }

    /// Puts states after the last one, to be redone.
    void AppendRedo(Items states)
    {
        m_items.insert(m_items.end(), std::make_move_iterator(states.begin()), std::make_move_iterator(states.end()));
    }

    bool CanUndo() const { return GetDoneCount() > 1; }
    bool CanRedo() const { return GetDoneCount() < m_items.size(); }

    /// Ask `CanUndo` or `CanRedo` first.
    void Undo() { --m_current; }
    void Redo() { ++m_current; }

    /// The highest frame that the states up to the current one need, nested histories included.
    std::uint32_t GetLastFrameIndex() const
    {
        std::uint32_t last = kNoIndex;
        for (std::uint32_t i = 0; i < GetDoneCount(); ++i) {
            last = MaxFrameIndex(last, GetItem(i).FrameIndex);
            if constexpr (kNested)
                last = MaxFrameIndex(last, GetItem(i).SubHistory.GetLastFrameIndex());
        }
        return last;
    }

    /// False for an empty history, and for a loaded one whose position names no state.
    bool HasCurrentItem() const { return m_current < m_items.size(); }

    /// Calls `visit` with the frame index of every state that is saved, nested histories included.
    template <class Visit>
    void VisitFrames(const Visit& visit) const
    {
        for (const UndoItem& item : m_items) {
            visit(item.FrameIndex);
            if constexpr (kNested)
                item.SubHistory.VisitFrames(visit);
        }
    }

    /// Each frame index is saved as `savedIndex` gives it.
    template <class SavedIndex = std::identity>
    void Serialize(const Tavrin::WriterPtr& writer, const SavedIndex& savedIndex = {}) const
    {
        writer->Set(kIndexKey, m_current);
        const Ptr<Tavrin::ISerializerList> list = writer->CreateList(kItemsKey);
        for (const UndoItem& item : m_items) {
            const Tavrin::WriterPtr node = list->AddItem();
            node->Set(SerializeNames::Common::INFO, item.Value);
            node->Set(kFrameIndexKey, savedIndex(item.FrameIndex));
            if constexpr (kNested)
                node->Set(Sub::KEY, item.SubHistory);
        }
    }

    /// Reads each state into a copy of `blank`. A node without both position and states changes nothing.
    void Deserialize(const Tavrin::ReaderPtr& reader, const UndoItem& blank = {})
    {
        const Ptr<const Tavrin::ISerializerList> list = reader ? reader->GetList(kItemsKey) : nullptr;
        if (!list || !reader->HasKey(kIndexKey))
            return;

        Items items;
        for (std::uint64_t i = 0; i < list->GetCount(); ++i) {
            const Tavrin::ReaderPtr node = list->GetItem(i);
            UndoItem& item = items.emplace_back(blank);
            node->Get(SerializeNames::Common::INFO, item.Value);
            node->Read(kFrameIndexKey, item.FrameIndex);
            if constexpr (kNested)
                node->Get(Sub::KEY, item.SubHistory);
        }
        m_items = std::move(items);
        m_current = reader->Get(kIndexKey, kNoIndex);
    }

private:
    static constexpr bool kNested = !std::same_as<Sub, std::monostate>;
    static constexpr char kIndexKey[] = "Index";
    static constexpr char kItemsKey[] = "Items";
    static constexpr char kFrameIndexKey[] = "FrameIndex";

    std::uint32_t Checked(std::uint32_t index) const
    {
        const std::uint32_t resolved = index == kNoIndex ? m_current : index;
        if (resolved >= m_items.size())
            ThrowNoSuchIndex(index == kNoIndex ? "current state" : "state " + std::to_string(index), m_items.size());
        return resolved;
    }

    Items m_items;
    std::uint32_t m_current = kNoIndex;
};

} // namespace Dravik::Lumetra
