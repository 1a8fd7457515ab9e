/*
 * Runs long random sequences of edits, undos, redos, saves and reloads on a real history and on a
 * plain model, and compares the two after each action. Act draws an action and applies it to both
 * sides; Record cuts the model's redo part and appends the changed document, so one recorded
 * change must equal one undo step in the history. Compare then reads the history back without
 * changing the model. Both draw from one generator seeded by the test parameter, so an extra draw
 * anywhere shifts the whole sequence that follows.
 */
#include "history/Support.h"

#include "Undo/LumetraUndo.h"

#include <map>
#include <random>

namespace Dravik::Lumetra {
namespace {

/// What the user has at one moment, held the plain way: whole pictures and whole masks, none shared with the history.
struct Document
{
    struct Step
    {
        FramePtr Picture;
        std::vector<FramePtr> Masks; ///< Every state so far; null while nothing is selected.
    };

    struct Shape
    {
        double X = 0;
        FramePtr Pixels;
    };

    std::vector<Step> Steps;
    // Keyed by shape index. A hidden shape has no entry, so the size is the visible count.
    std::map<std::uint32_t, Shape> VisibleShapes;
};

/// Undo by keeping every document.
struct Model
{
    std::vector<Document> Timeline;
    // Index of the current document; the entries after it are what can still be redone.
    std::size_t Position = 0;
};

FramePtr CopyOf(const FramePtr& frame)
{
    return frame ? frame->Copy(Proc::CopyMode::Deep) : nullptr;
}

testing::AssertionResult SameOrBothNull(const FramePtr& a, const FramePtr& b)
{
    // With at least one null, comparing the pointers is true only when both are null.
    return a && b ? SameFrame(a, b) : testing::AssertionResult(a == b) << "one frame is missing";
}

/// Does the same random things to a history and to the model.
class HistoryModel : public testing::TestWithParam<unsigned>
{
protected:
    HistoryModel()
    {
        Open();
        Document opened;
        AddStep(opened);
        // The opened image cannot be undone, so the model starts with one document at position 0.
        // SaveSession must follow at once, because the very first draw may ask for a reload.
        m_model.Timeline = {opened};
        SaveSession();
    }

    void Act()
    {
        const unsigned action = Below(100);
        if (action < 40) {
            Record([&](Document& document) { Change(document); });
        } else if (action < 48) {
            Record([&](Document& document) { ChangeInTransaction(document, true); });
        } else if (action < 52) {
            // Rolled back, the changes leave the timeline as it was, redo included.
            Document discarded = m_model.Timeline[m_model.Position];
            ChangeInTransaction(discarded, false);
        } else if (action < 56) {
            Record([&](Document& document) { Reset(document); });
        } else if (action < 58 && m_history->RemoveShapes(ShapeType::All)) {
            // The condition has already removed the shapes, so only the model is left to change.
            // When RemoveShapes returns false, a draw of 56 or 57 goes on to the undo branch
            // instead, as both are below 80.
            Record([&](Document& document) { document.VisibleShapes.clear(); });
        } else if (action < 80) {
            m_history->Undo();
            // Subtracts the comparison's 0 or 1, so an undo at position 0 leaves the model where
            // it is.
            m_model.Position -= m_model.Position > 0;
        } else if (action < 94) {
            m_history->Redo();
            m_model.Position += m_model.Position + 1 < m_model.Timeline.size();
        } else if (action < 96) {
            SaveSession();
        } else if (action < 97) {
            Save(*m_history); // A session that never reaches the disk.
        } else {
            // Whatever has happened since, the last saved session comes back.
            Open();
            Load(m_session, *m_history);
            // The saved timeline includes its redo part, so a reload must also bring back what was
            // undone at the time of the save.
            m_model = m_savedModel;
        }
    }

    void Compare()
    {
        const Document& document = m_model.Timeline[m_model.Position];
        ASSERT_EQ(m_history->CanUndo(), m_model.Position > 0);
        ASSERT_EQ(m_history->CanRedo(), m_model.Position + 1 < m_model.Timeline.size());
        // Undone steps and mask states are found only in other documents of the timeline, so the
        // last entry is the current one.
        ASSERT_EQ(m_history->GetCurrentIndex() + 1, document.Steps.size());
        ASSERT_EQ(m_history->GetCurrentMaskIndex() + 1, document.Steps.back().Masks.size());

        // Looking at everything would keep everything in memory.
        const std::uint32_t step = Below(2) ? m_history->GetCurrentIndex() : Below(document.Steps.size());
        ASSERT_TRUE(SameFrame(m_history->GetVideo(step), document.Steps[step].Picture));
        ASSERT_TRUE(SameOrBothNull(m_history->GetMaskVideo(step), document.Steps[step].Masks.back()));

        const FramePtr& mask = document.Steps.back().Masks.back();
        ASSERT_EQ(m_history->HasMask(kNoIndex), mask != nullptr);
        ASSERT_EQ(m_history->GetMaskPixelCount({90}), mask ? CountBytes(mask, 90) : 0);
        // An empty list asks for every selected pixel: a mask of 96 bytes with 90 zeros must
        // answer 6.
        ASSERT_EQ(m_history->GetMaskPixelCount({}), mask ? mask->GetDataSize() - CountBytes(mask, 0) : 0);
        const CropInfo bounds = m_history->GetMaskInfo(kNoIndex).Rect;
        ASSERT_TRUE(mask ? bounds == Proc::FindNonZeroRect(*mask) : bounds.IsEmpty());

        ASSERT_EQ(m_history->GetVisibleShapeCount(ShapeType::All), document.VisibleShapes.size());
        for (const auto& [index, shape] : document.VisibleShapes) {
            ASSERT_EQ(m_history->GetShapeInfo(index, kNoIndex)->Position.PositionX, shape.X);
            ASSERT_TRUE(SameOrBothNull(m_history->GetShapeVideo(index, kNoIndex), shape.Pixels));
        }
    }

private:
    std::uint32_t Below(std::size_t limit) { return static_cast<std::uint32_t>(m_random() % limit); }
    FramePtr RandomPicture() { return NoiseFrame(PixFmt::Bgra, 12 + Below(2), 8, Below(1000)); }

    void Open()
    {
        // A picture takes 12 or 13 by 8 pixels of 4 bytes, 384 or 416 bytes, so three fit and a
        // fourth does not.
        constexpr std::uint64_t kAFewPictures = 1500;
        // Releases the old history before the next one is made. With a plain assignment both would
        // be alive at once, over one folder and with the same numbered names.
        m_history = nullptr;
        m_history = MakeRef<LumetraUndo>(m_folder.Path(), NumberedNames(), kAFewPictures);
        m_history->SetSynchronous(Below(4) == 0);
    }

    void SaveSession()
    {
        m_session = Save(*m_history);
        m_history->ConfirmSessionSaved();
        m_savedModel = m_model;
    }

    void Record(const std::function<void(Document&)>& change)
    {
        // Drops the redo part, as a new change does in the history. Position is always a valid
        // index here, so this never grows the timeline.
        m_model.Timeline.resize(m_model.Position + 1);
        Document document = m_model.Timeline.back();
        change(document);
        m_model.Timeline.push_back(document);
        ++m_model.Position;
    }

    void ChangeInTransaction(Document& document, bool commit)
    {
        const RAII::UndoTransactionGuard transaction(m_history->GetUndoTransactionManager(), commit);
        // One to four changes, never none: Record appends a document for the group, so the group
        // must leave an undo step behind.
        for (std::uint32_t count = 1 + Below(4); count > 0; --count)
            Change(document);
    }

    /// Makes exactly one undoable change.
    void Change(Document& document)
    {
        // Of ten draws, two add a step, two a shape, three paint and three reset the mask. A mask
        // reset that would change nothing returns false and paints instead, which keeps the count
        // at exactly one.
        const std::uint32_t kind = Below(10);
        if (kind < 2)
            AddStep(document);
        else if (kind < 4)
            AddShape(document);
        else if (kind < 7 || !ResetMask(document.Steps.back().Masks))
            Paint(document.Steps.back());
    }

    /// Paints or erases a rectangle in a copy of the mask, and returns the rectangle.
    CropInfo Stroke(FramePtr& mask, const FramePtr& picture)
    {
        // The parameter is a reference to the caller's pointer. Painting goes into a fresh copy,
        // because the old frame still belongs to earlier documents.
        mask = mask ? CopyOf(mask) : MakeMask(picture->GetWidth(), picture->GetHeight());
        const std::uint32_t left = Below(10);
        const std::uint32_t top = Below(6);
        // The order is left, right, top, bottom. The right edge can reach 21 and the bottom 13, so
        // strokes past the border of the mask are tried as well.
        const CropInfo rect{left, left + 1 + Below(12), top, top + 1 + Below(8)};
        const std::uint8_t value = std::array<std::uint8_t, 3>{0, 90, 255}[Below(3)];
        mask->Fill({value, value, value}, rect);
        return rect;
    }

    static FramePtr Selection(const FramePtr& mask)
    {
        return mask && !Proc::FindNonZeroRect(*mask).IsEmpty() ? CopyOf(mask) : nullptr;
    }

    void AddStep(Document& document)
    {
        const FramePtr picture = RandomPicture();
        FramePtr mask;
        if (Below(3) == 0)
            Stroke(mask, picture);
        document.Steps.push_back({CopyOf(picture), {Selection(mask)}});
        m_history->AddSettings(Edit(), picture, mask, {});
    }

    void Paint(Document::Step& step)
    {
        FramePtr mask = step.Masks.back();
        const CropInfo rect = Stroke(mask, step.Picture);
        step.Masks.push_back(Selection(mask));
        // Passes the painted rectangle, which need not be the bounds of the whole selection;
        // Compare expects the history to work those out.
        m_history->AddMask(mask, {rect, {}});
    }

    bool ResetMask(std::vector<FramePtr>& masks)
    {
        const std::uint32_t index = Below(masks.size());
        // Index 0 stands for no selection at all, even where the step began with a mask.
        const FramePtr target = index == 0 ? nullptr : masks[index];
        if (index + 1 == masks.size() || (!target && !masks.back()))
            return false;
        masks.push_back(target);
        m_history->ResetMask(index);
        return true;
    }

    void AddShape(Document& document)
    {
        // Any shape may be brought back, also one that was removed, undone or rolled back.
        const auto count = static_cast<std::uint32_t>(m_history->GetShapeCount(ShapeType::All));
        const std::uint32_t index = Below(3) == 0 ? count : Below(count + 1);
        ShapeInfo shape = index < count ? Moved(*m_history, index, 0) : NewShape<PixmapInfo>();
        shape->Visible = true;
        // The counter is not wound back by a reload, so no two states share a position and each
        // call is a real change.
        shape->Position.PositionX = ++m_lastX;

        // The model forgets the pixels of a hidden shape, so bringing one back supplies new ones.
        // A visible shape may get null, and must then keep the pixels it had.
        const bool wasHidden = index < count && !document.VisibleShapes.contains(index);
        const FramePtr pixels = wasHidden || Below(2) ? RandomPicture() : nullptr;
        Document::Shape& expected = document.VisibleShapes[index];
        expected = {m_lastX, pixels ? CopyOf(pixels) : expected.Pixels};
        m_history->AddShape(shape, pixels);
    }

    void Reset(Document& document)
    {
        if (document.Steps.size() == 1)
            return AddStep(document);

        ResetSettings reset(Below(document.Steps.size() - 1));
        reset.SetKeepSrcMask(Below(2) != 0);
        reset.SetKeepCurrentMask(Below(2) != 0);
        Document::Step step = document.Steps[reset.GetIndex()];
        const FramePtr& current = document.Steps.back().Masks.back();
        const bool fits = current && current->GetWidth() == step.Picture->GetWidth();
        // A kept source mask wins over a kept current one and brings the step's whole list of mask
        // states. The current mask is read before the push_back below, which may move the steps
        // that the reference points into.
        if (!reset.GetKeepSrcMask())
            step.Masks = {reset.GetKeepCurrentMask() && fits ? current : nullptr};
        document.Steps.push_back(step);

        // Kept mask states come back as undo steps of their own. The transaction joins them into
        // the single step that Record counts.
        const RAII::UndoTransactionGuard transaction(m_history->GetUndoTransactionManager(), true);
        m_history->Reset(reset);
    }

    std::mt19937 m_random{GetParam()};
    // Declared before the history, so the folder is still there when the history is destroyed.
    TempDir m_folder;
    Ptr<ILumetraUndo> m_history;
    Model m_model;
    Model m_savedModel;
    Core::Property m_session;
    double m_lastX = 0;
};

TEST_P(HistoryModel, AgreesByteForByte)
{
    for (int action = 0; action < 400; ++action) {
        Act();
        // A fatal failure inside Compare only leaves Compare; this macro ends the test at the
        // first difference.
        ASSERT_NO_FATAL_FAILURE(Compare()) << "after action " << action;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, HistoryModel, testing::Range(0U, 12U));

} // namespace
} // namespace Dravik::Lumetra
