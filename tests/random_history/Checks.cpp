// The checks of the history driver after each call, and its walk at the end.

#include "random_history/Driver.h"

namespace Dravik::Lumetra::RandomHistory {

// Runs an action that must fail with the given code and change nothing. A description is kept only
// for a LumetraException that carries this code; what else was thrown goes into the message. The
// model is not told of the call, so the CheckAll at the end compares the history with the state
// before it.
void Driver::ExpectRefusal(LumetraError code, const std::string& index, const std::function<void()>& action,
                           const std::string& what)
{
    std::optional<std::string> description;
    std::string thrown = "nothing";
    try {
        action();
    } catch (const LumetraException& error) {
        const LumetraError* found = boost::get_error_info<TagLumetraErrorCode>(error);
        if (found && *found == code)
            description = GetDescription(error);
        thrown = GetDescription(error);
    } catch (const std::exception& error) {
        thrown = error.what();
    }
    Expect(description.has_value(), "a refused call throws the error that the header names",
           what + ": threw " + thrown);
    // An empty index means that there is none to name. The description is dereferenced in either
    // case, so the Expect above must not return when it fails.
    Expect(index.empty() || description->find(index) != std::string::npos,
           "a refusal of an index that does not exist names it", *description);
    Expect(m_events.Take() == 0, "a refused call raises no event", what);
    CheckAll("a refused call");
}

// Compares the history with the model at every step, not only the current one, so a call that
// harms another step shows at once and not at a later undo. The model must have followed the call
// before this runs.
void Driver::CheckAll(const std::string& after)
{
    const std::string where = " after " + after;
    if (InTransaction())
        Expect(m_events.Take() == 0, "a transaction holds its drawer events back until it ends", where);
    CheckPosition(where);
    for (std::uint32_t step = 0; step < m_model.Steps.size(); ++step)
        CheckStep(step, where);
    CheckMask(where);
    CheckShapes(where);
    CheckState(where);
    CheckTells(where);
}

// Synchronously, the failures told and owed must agree after every call. Otherwise a tell may
// still be on its way, so with 2 owed, 1 told passes, but 3 does not.
void Driver::CheckTells(const std::string& where)
{
    if (!m_options.SwapThreshold)
        return;
    const std::scoped_lock lock(m_faults.Mutex);
    Expect(m_faults.WrongTell.empty(), "a storage failure is told as a StorageFailed that names the folder" + where,
           m_faults.WrongTell);
    const std::string counts = std::to_string(m_faults.Told) + " told, " + std::to_string(m_faults.Owed) +
                               " owed; last told: " + m_faults.LastTell;
    if (m_options.Synchronous)
        Expect(m_faults.Told == m_faults.Owed,
               "frames that cannot be swapped out are told once, until a write succeeds again" + where, counts);
    else
        Expect(m_faults.Told <= m_faults.Owed,
               "frames that cannot be swapped out are told no more than once until a write succeeds" + where, counts);
}

void Driver::CheckPosition(const std::string& where) const
{
    const ILumetraUndo& h = *m_history;
    const IUndoManager& manager = *h.GetUndoManager();
    Expect(h.GetCount() == m_model.Steps.size(), "GetCount counts the steps" + where,
           std::to_string(h.GetCount()) + ", not " + std::to_string(m_model.Steps.size()));
    Expect(h.GetCurrentIndex() == m_model.At, "GetCurrentIndex is the model's step" + where,
           std::to_string(h.GetCurrentIndex()) + ", not " + std::to_string(m_model.At));
    Expect(h.GetCurrentMaskIndex() == m_model.Current().MaskAt, "GetCurrentMaskIndex is the model's" + where,
           std::to_string(h.GetCurrentMaskIndex()) + ", not " + std::to_string(m_model.Current().MaskAt));
    Expect(h.CanUndo() == m_model.CanUndo() && manager.CanUndo() == m_model.CanUndo(),
           "CanUndo tells whether an undo step is done" + where, std::to_string(m_model.CanUndo()));
    Expect(h.CanRedo() == m_model.CanRedo() && manager.CanRedo() == m_model.CanRedo(),
           "CanRedo tells whether an undo step is undone" + where, std::to_string(m_model.CanRedo()));
}

// Follows one picture or mask, named by key, from check to check. With the same stamp the revision
// must stay; with another stamp and other pixels it must differ; with another stamp but equal
// pixels, either is right. m_given spans all keys, so a revision seen at one step must not turn up
// with other pixels at another.
void Driver::CheckRevision(std::uint64_t revision, std::uint64_t key, std::uint64_t stamp,
                           const Proc::ConstFramePtr& pixels, const std::string& what)
{
    Expect(revision != 0, "a revision is never 0", what);
    // A key not seen before gets an empty entry, and since 0 is no valid revision, it marks that
    // there is nothing to compare with yet.
    Seen& seen = m_revisions[key];
    if (seen.Revision != 0) {
        if (seen.Stamp == stamp)
            Expect(revision == seen.Revision, "a revision stays while its pixels do", what);
        else if (!SamePixels(seen.Pixels, pixels))
            Expect(revision != seen.Revision, "a revision changes with the pixels", what);
    }
    // Must follow the comparison, which needs the earlier entry. The model has to put a new frame
    // in the place of a changed one, since painting into the frame remembered here would hide the
    // change.
    seen = {revision, stamp, pixels};
    const auto [given, isNew] = m_given.emplace(revision, pixels);
    Expect(isNew || SamePixels(given->second, pixels), "a revision is never given to other pixels", what);
}

// What the model leaves unset, such as the tool of a step or the maker of a mask, it does not
// know, and that check is left out.
void Driver::CheckStep(std::uint32_t index, const std::string& where)
{
    const ILumetraUndo& h = *m_history;
    const Step& step = m_model.Steps[index];
    const std::string at = " at step " + std::to_string(index) + where;
    const FramePtr picture = h.GetVideo(index);
    Expect(SamePixels(picture, step.Picture), "GetVideo gives the step's picture" + at,
           picture ? std::string(SameFrame(picture, step.Picture).message()) : "null");
    const Conf::FrameInfo info = h.GetVideoInfo(index);
    Expect(info.Width == step.Picture->GetWidth() && info.Height == step.Picture->GetHeight(),
           "GetVideoInfo gives the size of the step's picture" + at);
    if (step.StepTool)
        Expect(h.GetSettings(index).SettingsEffects().PackageSettings().GetCurrentToolID() == *step.StepTool,
               "GetSettings gives the settings of the step" + at);

    const MaskState& mask = step.Mask();
    const FramePtr shown = h.GetMaskVideo(index);
    Expect(SamePixels(shown, mask.Mask), "a step keeps the mask that it was left with" + at,
           shown && mask.Mask ? std::string(SameFrame(shown, mask.Mask).message())
                              : std::string(shown ? "a mask" : "none") + " for " + (mask.Mask ? "a mask" : "none"));
    Expect(h.HasMask(index) == (mask.Mask != nullptr), "HasMask tells whether anything is selected" + at);
    const MaskInfo& maskInfo = h.GetMaskInfo(index);
    const CropInfo bounds = BoundsOf(mask.Mask);
    // Without a selection any empty rectangle will do, so it is not compared with the bounds.
    Expect(mask.Mask ? maskInfo.Rect == bounds : maskInfo.Rect.IsEmpty(),
           "GetMaskInfo gives the bounds of the selection" + at, Text(maskInfo.Rect) + ", not " + Text(bounds));
    if (mask.Maker)
        Expect(MakerOf(maskInfo.InfoEx) == *mask.Maker,
               "GetMaskInfo gives the painter and blender that changed the mask last" + at,
               MakerOf(maskInfo.InfoEx) + ", not " + *mask.Maker);
    // Each Id gives two keys, an even one for the picture and an odd one for the mask: Id 3 gives
    // 6 and 7. Under a shared key, a change of the mask would pass for a change of the picture.
    CheckRevision(h.GetVideoRevision(index), step.Id * 2, step.PictureStamp, step.Picture, "picture" + at);
    CheckRevision(h.GetMaskRevision(index), step.Id * 2 + 1, step.MaskStamp, mask.Mask, "mask" + at);
}

void Driver::CheckMask(const std::string& where) const
{
    const ILumetraUndo& h = *m_history;
    const Step& current = m_model.Current();
    Expect(SamePixels(h.GetVideo(kNoIndex), current.Picture), "GetVideo(kNoIndex) is the current picture" + where);
    Expect(SamePixels(h.GetVideoOriginal(), m_model.Steps[0].Picture),
           "GetVideoOriginal is the first step's picture" + where);
    Expect(SamePixels(h.GetMaskVideo(kNoIndex), current.Mask().Mask),
           "GetMaskVideo(kNoIndex) is the current mask" + where);
    const FramePtr& mask = current.Mask().Mask;
    Expect(h.GetMaskPixelCount({}) == CountPixels(mask, std::nullopt),
           "GetMaskPixelCount counts the selected pixels" + where,
           std::to_string(h.GetMaskPixelCount({})) + ", not " + std::to_string(CountPixels(mask, std::nullopt)));
    if (mask) {
        const std::uint8_t value = FirstSelected(mask);
        // A value listed twice counts once: if the first selected pixel is itself 255, three such
        // pixels must give 3 for {255, 255}, not 6. With a first value of 90, the pixels of 90 and
        // of 255 add up.
        Expect(h.GetMaskPixelCount({value, 255}) ==
                   CountPixels(mask, value) + (value == 255 ? 0 : CountPixels(mask, 255)),
               "GetMaskPixelCount counts the pixels of the values" + where,
               std::to_string(h.GetMaskPixelCount({value, 255})) + " for " + std::to_string(value));
    }
}

void Driver::CheckShapes(const std::string& where) const
{
    const ILumetraUndo& h = *m_history;
    for (const ShapeType kinds : {ShapeType::All, ShapeType::Arrow, ShapeType::Line}) {
        const std::string of = " of kinds " + std::to_string(static_cast<std::uint32_t>(kinds)) + where;
        Expect(h.GetShapeCount(kinds) == m_model.ShapeCount(kinds), "GetShapeCount counts every shape" + of,
               std::to_string(h.GetShapeCount(kinds)) + ", not " + std::to_string(m_model.ShapeCount(kinds)));
        const std::vector<std::uint32_t> visible = m_model.VisibleShapes(kinds);
        Expect(h.GetVisibleShapeCount(kinds) == visible.size(), "GetVisibleShapeCount counts the visible" + of,
               std::to_string(h.GetVisibleShapeCount(kinds)) + ", not " + std::to_string(visible.size()));
        std::vector<std::pair<std::uint32_t, double>> listed, expected;
        for (const ShapeInfo& shape : h.GetVisibleShapes(kinds))
            listed.emplace_back(shape->Index, shape->Position.PositionX);
        for (const std::uint32_t index : visible)
            expected.emplace_back(index, m_model.Shapes[index].States[m_model.Shapes[index].At].X);
        // Only the history's list is sorted, as its order is free; VisibleShapes must give rising
        // indices for the comparison to hold.
        std::ranges::sort(listed);
        Expect(listed == expected, "GetVisibleShapes lists the visible shapes in their places" + of);
        Expect(h.GetShapes(kinds).size() == m_model.ShapeCount(kinds), "GetShapes lists every shape" + of);
    }
    for (std::uint32_t index = 0; index < m_model.Shapes.size(); ++index)
        if (!m_model.Shapes[index].Phantom)
            CheckShape(index, where);
}

void Driver::CheckShape(std::uint32_t index, const std::string& where) const
{
    const ILumetraUndo& h = *m_history;
    const Shape& shape = m_model.Shapes[index];
    const std::string of = " of shape " + std::to_string(index) + where;
    Expect(h.GetShapeCurrentIndex(index) == shape.At, "GetShapeCurrentIndex is the model's state" + of,
           std::to_string(h.GetShapeCurrentIndex(index)) + ", not " + std::to_string(shape.At));
    // Holds the pixels of the first state seen with each frame index. If states 1 and 2 share an
    // index, they must show the same pixels; equal pixels under two indices are allowed.
    std::map<std::uint32_t, FramePtr> byFrame;
    // State 0 stands for the time before the shape was made, so the comparison starts at 1.
    for (std::uint32_t state = 1; state < shape.States.size(); ++state) {
        const std::string at = " in state " + std::to_string(state) + of;
        const ShapeInfo& info = h.GetShapeInfo(index, state);
        Expect(info->Index == static_cast<std::int32_t>(index), "a shape keeps its index" + at);
        Expect(info->Visible == shape.States[state].Visible && info->Position.PositionX == shape.States[state].X,
               "GetShapeInfo gives the state's visibility and place" + at,
               std::to_string(info->Visible) + " at " + std::to_string(info->Position.PositionX) + ", not " +
                   std::to_string(shape.States[state].Visible) + " at " + std::to_string(shape.States[state].X));
        const FramePtr pixels = h.GetShapeVideo(index, state);
        Expect(SamePixels(pixels, shape.States[state].Pixels), "GetShapeVideo gives the state's pixels" + at);
        const std::uint32_t frame = h.GetShapeFrameIndex(index, state);
        Expect((frame == kNoIndex) == (shape.States[state].Pixels == nullptr),
               "GetShapeFrameIndex is kNoIndex exactly for a state without pixels" + at);
        if (frame != kNoIndex) {
            const auto [kept, isNew] = byFrame.emplace(frame, shape.States[state].Pixels);
            Expect(isNew || SamePixels(kept->second, shape.States[state].Pixels),
                   "states with the same frame index show the same pixels" + at);
        }
    }
    // What pixels a shape has before it was made, the header does not say.
    if (shape.At > 0)
        Expect(SamePixels(h.GetShapeVideo(index, kNoIndex), shape.States[shape.At].Pixels),
               "GetShapeVideo(kNoIndex) gives the current state's pixels" + of);
}

// Checks what concerns the whole document. Where the model cannot tell the answer, for a key in
// UnknownKeys, a replaced opened image or an unset drawable size, the check is skipped.
void Driver::CheckState(const std::string& where) const
{
    const ILumetraUndo& h = *m_history;
    const DocumentKey key = m_model.Key();
    if (!m_model.UnknownKeys.contains(key))
        Expect(h.IsSaved() == (key == m_model.SavedKey), "IsSaved tells whether this is the saved state" + where,
               std::to_string(h.IsSaved()));
    if (!m_model.OpenedReplaced) {
        // Judged by pixels and not by the number of steps: a picture edited back to what it was
        // counts as unmodified.
        const bool modified = !m_model.VisibleShapes(ShapeType::All).empty() || m_model.Current().Mask().Mask ||
                              !SamePixels(m_model.Current().Picture, m_model.Steps[0].Picture);
        Expect(h.IsModified() == modified, "IsModified tells whether anything differs from the opened image" + where,
               std::to_string(h.IsModified()));
    }
    // From the current step down: the first with the effects, unless a step of unknown effects comes first.
    std::optional<std::uint32_t> newest = kNoIndex;
    // Visits step 0 too, though the counter is unsigned: with At at 2, the steps are 2, 1 and 0.
    for (std::uint32_t step = m_model.At + 1; step-- > 0;) {
        const std::optional<bool> blurred = m_model.Steps[step].Blurred;
        if (!blurred || *blurred) {
            // If steps 0 to 2 have true, true, false, the result is step 1. If step 1 is unknown,
            // it is nullopt and nothing is checked, since that step might be the newest. If all
            // are false it stays kNoIndex, which FindSettings must then return.
            newest = blurred ? std::optional(step) : std::nullopt;
            break;
        }
    }
    if (newest)
        Expect(h.FindSettings(Edit().SettingsEffects()) == *newest,
               "FindSettings finds the newest step up to the current one with the effects" + where,
               std::to_string(h.FindSettings(Edit().SettingsEffects())) + ", not " + std::to_string(*newest));
    Expect(h.GetPackageIndex("no such package") == kNoIndex, "no step has a package of an unknown name" + where);
    {
        // The manager is read under the history's mutex, which is let go at the end of the block,
        // before the calls below.
        const std::scoped_lock lock(h.GetMutex());
        Expect(h.GetUndoManager()->GetCurrentToolID() == m_model.ManagerTool,
               "the manager keeps the tool that was set" + where);
    }
    if (m_drawable)
        Expect(h.GetDrawableFrameInfo().Width == m_drawable->first &&
                   h.GetDrawableFrameInfo().Height == m_drawable->second,
               "the drawable area follows the picture of each new step" + where);
    Expect(h.GetDataSize() > 0, "the history holds the bytes of the current picture" + where);
}

void Driver::Finish(std::size_t length)
{
    if (m_faults.IsFailing())
        FailWrites();
    // Each pass has to end one open transaction, and bit i of length picks the first argument: a
    // length of 5 gives false, true, false. The walk must come after, since CheckAll accepts no
    // events inside a transaction.
    for (std::size_t i = 0; InTransaction(); ++i)
        End((length >> i) % 2 == 0, static_cast<std::uint32_t>(i));
    Say("// At the end: every step undoes and redoes, also once reloaded.");
    Walk("the end");
    // The second walk compares the reloaded history with the same model, so whatever the reload
    // lost shows at some step.
    Reload();
    Walk("the end, reloaded");
}

// Undoes to the opened image, redoes to the newest step and returns to where it began. History and
// model must both have moved before each CheckAll. With 3 of 5 steps done, this makes 3 undos, 5
// redos and 2 more undos.
void Driver::Walk(const std::string& after)
{
    const std::string walk = " of the walk after " + after;
    const std::size_t present = m_model.Done;
    while (m_model.CanUndo()) {
        m_history->Undo();
        m_model.Undo();
        CheckAll("an undo" + walk);
    }
    Expect(!m_history->CanUndo(), "CanUndo is false at the opened image");
    m_events.Take();
    while (m_model.CanRedo()) {
        m_history->Redo();
        m_model.Redo();
        CheckAll("a redo" + walk);
    }
    Expect(!m_history->CanRedo(), "CanRedo is false at the newest step");
    while (m_model.Done > present) {
        m_history->Undo();
        m_model.Undo();
    }
    // The drawable size was still compared during the walk; from here on it is not, until it is
    // set again.
    m_drawable.reset();
    CheckAll("the walk after " + after);
}

} // namespace Dravik::Lumetra::RandomHistory
