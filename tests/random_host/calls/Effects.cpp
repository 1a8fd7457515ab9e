// The calls that run effects and strokes.

#include "random_host/Host.h"

namespace Dravik::Test::Random {

// Runs an effect on frames that the host holds, not on the object's own picture, and compares the
// result with the model's prediction for the same picture. A picks the effect, B whether a null
// effect is passed in its place, and C the mode. With no picture shown there is nothing to copy,
// so the call ends before it makes a statement.
void Host::RunOnFrames(const HostCall& call)
{
    Prediction predict;
    const auto [effects, code] = SimpleEffect(call.A, predict);
    const Proc::ConstFramePtr from = PictureOf(Shown());
    if (!from)
        return;
    // The model's picture is the one that the object shows.
    LUMETRA_HOST_STATEMENT((Written{"from", "editor->GetVideo()"}),
                           std::vector<FramePtr> frames{from->Copy(Proc::CopyMode::Deep)});
    // One remainder in four passes a null effect: B = 8 does, B = 9 does not. The effect drawn
    // above then goes unused.
    const bool withNull = call.B % 4 == 0;
    const bool converted = call.C % 2 == 0;
    const auto mode = converted ? ILumetraDrawer::ApplyEffectMode::Converted : ILumetraDrawer::ApplyEffectMode::Raw;
    const Written modeText{"mode", converted ? "ILumetraDrawer::ApplyEffectMode::Converted"
                                             : "ILumetraDrawer::ApplyEffectMode::Raw"};
    const Outcome outcome =
        withNull ? LUMETRA_HOST_CALL(editor->ApplyEffect(frames, Ptr<const IEffectSettings>(), mode), modeText)
                 : LUMETRA_HOST_CALL(editor->ApplyEffect(frames, effects, mode), Written{"effects", code}, modeText);
    if (withNull) {
        ExpectInvalidInput(outcome, "ApplyEffect on frames refuses a null effect with InvalidInput");
        // The run was given a deep copy, so an unchanged hash against `from` shows that the
        // refusal came before anything was written to the frame.
        Expect(frames.size() == 1 && HashOf(frames[0]) == HashOf(from), "a refused run leaves the frame",
               std::to_string(frames.size()) + " frames");
    } else {
        Expect(!outcome.Refused(), "effects that the model can compute run on the host's frames", outcome.What);
        // Left raw, the result may come in the effects' own format: its colours are what counts.
        const Proc::ConstFramePtr expected = predict(from);
        // Hashes can be compared only in one pixel format, so the result is first brought to that
        // of the prediction. An empty list or a null first frame becomes null here.
        const Proc::ConstFramePtr result =
            frames.empty() || !frames[0] ? nullptr : Converted(frames[0], expected->GetPixelFormat());
        // The test of `result` comes first, so `frames[0]` is read only when there is a frame. The
        // frame's own format is checked only in Converted mode, since a raw result may keep
        // another.
        Expect(result && HashOf(result) == HashOf(expected) &&
                   (!converted || frames[0]->GetPixelFormat() == expected->GetPixelFormat()),
               "ApplyEffect on frames gives what the effects make of the first, in the display format if asked",
               std::to_string(frames.size()) + " frames; " +
                   (result ? Difference(expected, frames[0]) : std::string("no frame")));
    }
    Settle(outcome, false);
}

// Makes two requests back to back, the first set not to wait, so that the second may arrive while
// the first still runs. Timing decides which of two endings comes about, and both are accepted:
// the second request is dropped with Busy and the picture is `once`, or both run and the picture
// is `twice`.
void Host::NoWait(const HostCall& call)
{
    Prediction first, second;
    const auto [drawn, code] = SimpleEffect(call.A, first);
    const auto [next, nextCode] = SimpleEffect(call.B, second);
    LUMETRA_HOST_STATEMENT((Written{"drawn", code}), auto effects = drawn);
    LUMETRA_HOST_STATEMENT((), effects.SetWaitApply(false));
    const Proc::ConstFramePtr once = Expected(first);
    // The second prediction starts from the first one's result, not from the picture shown now,
    // because the runs follow each other.
    const Proc::ConstFramePtr twice = once ? second(once) : nullptr;
    // Both requests stand in one block, so that no check comes between them and one outcome
    // gathers the events of both.
    const Outcome outcome = LUMETRA_HOST_BLOCK((Written{"next", nextCode}), {
        editor->ApplyEffect(effects);
        editor->ApplyEffect(next);
    });
    Expect(!outcome.Threw, "a request while an effect runs is answered by an event, not thrown", outcome.What);
    // Busy means exactly one error code, and that one Busy. With another code, or with two errors,
    // `busy` is false and the check below fails because the list of errors is not empty.
    const bool busy = outcome.Codes.size() == 1 && outcome.Codes[0] == LumetraError::Busy;
    Expect(busy || outcome.Errors.empty(), "a dropped request gives one error event, of Busy",
           std::to_string(outcome.Errors.size()) + " error events");
    if (m_depth == 0) {
        const auto applied = std::ranges::count(outcome.Frames, ChangeCode::Applied);
        Expect(applied == (busy ? 1 : 2), "each run that is not dropped ends with one Applied event",
               std::to_string(applied) + " Applied events");
    }
    if (once) {
        const FramePtr shown = Object().GetVideo();
        // The picture must be one of the two predictions in full, so a second effect applied to
        // the untouched picture, or applied in part, fails here.
        const Proc::ConstFramePtr& expected = busy ? once : twice;
        Expect(HashOf(shown) == HashOf(expected),
               busy ? "a dropped request changes nothing" : "a second request runs on the first one's result",
               Difference(expected, shown));
        // Both predictions are stored by their hash, whichever of them is shown now.
        m_pictures[HashOf(once)] = once;
        m_pictures[HashOf(twice)] = twice;
    }
    // The Busy error has been judged above, so it is taken out of the copy that goes to Settle.
    // The last argument counts the runs that took place: one if the second was dropped, otherwise
    // two.
    Outcome settled = outcome;
    settled.Errors.clear();
    Settle(settled, true, busy ? 1 : 2);
}

// Attaches a progress controller for a single run and checks that what it heard agrees with the
// frame events. With an even C the controller asks for a stop as soon as the run starts. That
// request may come to nothing, so a run that still finishes is accepted and then has to give the
// predicted picture.
void Host::Progress(const HostCall& call)
{
    // Keeps the events in the order heard. The mutex guards the list, since a run may notify from
    // another thread than the one that reads it.
    struct Controller final : Core::ProgressController
    {
        bool StopAtStart = false;
        std::mutex Mutex;
        std::vector<NotifyEvent> Heard;
        void Notify(NotifyEvent event) override
        {
            Core::ProgressController::Notify(event);
            {
                // The lock ends with this inner block, before RequestStop. If the stop led to
                // another Notify on the same thread, a lock still held would be taken twice, which
                // std::mutex does not allow.
                const std::lock_guard lock(Mutex);
                Heard.push_back(event);
            }
            if (StopAtStart && event == NotifyEvent::Started)
                RequestStop();
        }
    };
    const Ptr<Controller> controller(new Controller);
    controller->StopAtStart = call.C % 2 == 0;
    Prediction predict;
    const auto [effects, code] = SimpleEffect(call.A, predict);
    const Proc::ConstFramePtr expected = Expected(predict);
    Say(std::string("// The controller stops at the start: ") + (controller->StopAtStart ? "yes" : "no"));
    LUMETRA_HOST_CALL(editor->SetProgressController(controller));
    const Outcome outcome = LUMETRA_HOST_CALL(editor->ApplyEffect(effects), Written{"effects", code});
    // Detached right after the run, so that later runs in the sequence do not report to this
    // controller.
    LUMETRA_HOST_CALL(editor->SetProgressController(nullptr));
    std::vector<Core::IProgressController::NotifyEvent> heard;
    {
        // The list is copied under the lock, and the checks below work on the copy.
        const std::lock_guard lock(controller->Mutex);
        heard = controller->Heard;
    }
    using Event = Core::IProgressController::NotifyEvent;
    Expect(!heard.empty() && heard.front() == Event::Started, "a controller hears an effect run begin");
    const bool stopped = std::ranges::count(heard, Event::Stopped) > 0;
    // One direction only: a stop without a request is an error, while a request without a stop is
    // not.
    Expect(controller->StopAtStart || !stopped, "a run that nobody stops is not stopped");
    if (m_depth == 0)
        Expect(std::ranges::count(outcome.Frames, stopped ? ChangeCode::Stopped : ChangeCode::Applied) == 1,
               "a run ends with one event that says how, as the controller heard it");
    // A stopped run has no predicted result to show, so the comparison with `expected` is left
    // out.
    if (stopped) {
        Settle(outcome, false);
        return;
    }
    ExpectPicture(outcome, expected);
    Settle(outcome);
}

// Gives the largest byte of a mask, or 0 if it has no pixels. For a stamp that holds one index on
// a zero background this is the index, which lets BrushCall read it back without knowing the
// stamp's shape. The mask is not tested for null here.
std::uint8_t Host::Brightest(const Proc::ConstFramePtr& mask)
{
    std::uint8_t most = 0;
    const Proc::ConstPlane plane = mask->GetPlane();
    for (std::uint32_t y = 0; y < plane.Height; ++y)
        for (std::uint32_t x = 0; x < plane.Width; ++x)
            most = std::max(most, plane.Row(y)[x]);
    return most;
}

// Tries one of three things by A: a round brush made from settings, a brush made from a mask, or a
// tool started with no brush at all. B and C choose indices from the table of seven: B = 15 gives
// 15 % 7 = 1, the second entry.
void Host::BrushCall(const HostCall& call)
{
    constexpr std::uint8_t kIndices[] = {ILumetraBrush::INDEX_TRANSPARENT,
                                         ILumetraBrush::INDEX_SELECT_FOUND,
                                         ILumetraBrush::INDEX_SELECT_FOREGROUND,
                                         ILumetraBrush::INDEX_SELECT_BACKGROUND,
                                         ILumetraBrush::INDEX_SELECT_REFINE_EDGE,
                                         ILumetraBrush::INDEX_TEST,
                                         17};
    const std::uint32_t index = kIndices[call.B % std::size(kIndices)];
    const std::uint32_t next = kIndices[call.C % std::size(kIndices)];
    switch (call.A % 3) {
    case 0: {
        // Sizes run from 0 to 11, so the brush without a stamp is drawn too: D = 24 gives 0.
        const std::uint32_t size = call.D % 12;
        LUMETRA_HOST_STATEMENT((), SettingsBrush settings);
        LUMETRA_HOST_STATEMENT((LUMETRA_WRITTEN(size)), settings.SetSize(size));
        LUMETRA_HOST_STATEMENT((LUMETRA_WRITTEN(index)), settings.SetIndex(static_cast<std::int32_t>(index)));
        Ptr<ILumetraBrush> brush;
        FramePtr stamp, again;
        std::uint8_t first = 0;
        std::uint32_t firstIndex = 0;
        Proc::Color colour;
        // The order inside the block matters. SetIndex rewrites the stamp in place, so `stamp` and
        // `again` are the same frame afterwards, and the first index has to be read before it.
        // Read later, Brightest would give `next` for both.
        const Outcome outcome =
            LUMETRA_HOST_BLOCK((LUMETRA_WRITTEN(next), LUMETRA_KEPT(brush), LUMETRA_KEPT(stamp), LUMETRA_KEPT(first),
                                LUMETRA_KEPT(firstIndex), LUMETRA_KEPT(again), LUMETRA_KEPT(colour)),
                               {
                                   editor->SetBrushSettings(settings);
                                   brush = editor->GetBrush();
                                   stamp = brush->GetStamp();
                                   first = stamp ? Brightest(stamp) : 0;
                                   firstIndex = brush->GetIndex();
                                   brush->SetIndex(next);
                                   again = brush->GetStamp();
                                   colour = brush->GetColor();
                               });
        // Remembered for the mask case below, which checks that ResetBrush leaves these settings
        // alone.
        m_brushSize = settings.GetSize();
        Expect(!outcome.Refused() && brush, "SetBrushSettings makes a brush", outcome.What);
        Expect(brush->GetSettings().GetSize() == settings.GetSize() && firstIndex == index,
               "a round brush has the size and index of its settings");
        if (settings.GetSize() == 0) {
            Expect(!stamp && !again, "a brush of size 0 has no stamp");
        } else {
            Expect(stamp && stamp->GetWidth() == settings.GetSize() && stamp->GetHeight() == settings.GetSize() &&
                       first == index,
                   "a round brush's stamp is a square of its size that holds its index",
                   stamp ? std::to_string(stamp->GetWidth()) + "x" + std::to_string(stamp->GetHeight()) +
                               " holding up to " + std::to_string(first)
                         : "null");
            // Comparing the pointers shows that no new frame was made, and the brightest byte
            // shows that the old one was rewritten.
            Expect(again == stamp && Brightest(again) == next && brush->GetIndex() == next,
                   "after SetIndex the stamp is the same frame, rewritten with the new index");
        }
        Expect(colour == PaletteColour(next), "GetColor gives the palette colour of the index, or of the default");
        break;
    }
    case 1: {
        // Sides run from 1 to 9, so the mask is never empty: D = 17 gives 1 + 8 = 9. The rectangle
        // covers the whole mask.
        const std::uint32_t side = 1 + call.D % 9;
        LUMETRA_HOST_STATEMENT((LUMETRA_WRITTEN(side), LUMETRA_WRITTEN(index)),
                               const FramePtr stamp =
                                   MakeMask(side, side, {0, side, 0, side}, static_cast<std::uint8_t>(index)));
        FramePtr stamped;
        Ptr<SettingsBrush> settings;
        LUMETRA_HOST_BLOCK((LUMETRA_KEPT(stamped), LUMETRA_KEPT(settings)), {
            editor->ResetBrush(stamp);
            stamped = editor->GetBrush() ? editor->GetBrush()->GetStamp() : nullptr;
            settings = editor->GetBrushSettings();
        });
        // This compares the frames themselves, not their contents: a brush that stamped an equal
        // copy would fail.
        Expect(stamped == stamp, "ResetBrush makes a brush that stamps the mask given");
        // The sizes are compared only if m_brushSize holds one from an earlier call.
        Expect(!m_brushSize || (settings && settings->GetSize() == m_brushSize),
               "ResetBrush leaves the brush settings");
        break;
    }
    default: {
        // Without a brush, a brush tool refuses to start, and there is then no stroke to stop.
        if (m_depth > 0)
            return;
        LUMETRA_HOST_STATEMENT((), const Ptr<ISettingsPainter> tool =
                                       ISettingsPainter::CreatePainterSettings("typePaintSelBrush"));
        // GetBrush gives a reference, so assigning null to it takes the brush away from the object
        // before the tool is set.
        LUMETRA_HOST_BLOCK((), {
            editor->GetBrush() = nullptr;
            editor->SetPainterSettings(tool);
        });
        m_painter = tool;
        const Outcome started = LUMETRA_HOST_CALL(editor->PaintStart(1, 1));
        // The failure has to show in both ways: as an exception with its code, and as exactly one
        // error event.
        Expect(started.Threw && started.ThrownCode == LumetraError::InvalidInput && started.Errors.size() == 1 &&
                   started.Errors[0].starts_with("PAINT_START"),
               "a tool that needs a brush fails to start without one, with InvalidInput and a \"PAINT_START\" event",
               started.What);
        // Starts as true, the opposite of what is expected, so the check passes only if PaintStop
        // really gave false.
        bool stopped = true;
        LUMETRA_HOST_RESULT(stopped, editor->PaintStop(kNone, kNone, true));
        Expect(!stopped, "PaintStop after a failed PaintStart returns false");
        break;
    }
    }
    // The outcomes were judged case by case above, and the failed start is an expected error, so
    // Settle gets an empty outcome.
    Settle({}, false);
}

// Checks that the statistics event of a run goes exactly one of two ways. With an even B the
// library sends it and GetApplyStatistics stays empty; with an odd B nothing is sent and
// GetApplyStatistics holds it.
void Host::ApplyStatisticsCall(const HostCall& call)
{
    Prediction predict;
    const auto [drawn, code] = SimpleEffect(call.A, predict);
    const bool byCore = call.B % 2 == 0;
    // There are only five names, so calls in a sequence often share one: C = 13 gives
    // HOST_EVENT_3. The value drawn from D helps to tell this run's event from an older one of the
    // same name.
    const std::string name = "HOST_EVENT_" + std::to_string(call.C % 5);
    const std::string value = std::to_string(call.D);
    LUMETRA_HOST_STATEMENT((Written{"drawn", code}), auto effects = drawn);
    LUMETRA_HOST_STATEMENT((), StatisticSettings& statistics = effects.StatisticsSettings());
    LUMETRA_HOST_STATEMENT((LUMETRA_WRITTEN(name)), statistics.SetName(name));
    LUMETRA_HOST_STATEMENT((LUMETRA_WRITTEN(value)), statistics.AddSetting("HOST_KEY", value));
    LUMETRA_HOST_STATEMENT((LUMETRA_WRITTEN(byCore)), statistics.SetSendByCore(byCore));
    const Proc::ConstFramePtr expected = Expected(predict);
    ILumetraDrawer::ApplyStatistics seen;
    // The statistics are those of the last run, so they are read in the same block, before another
    // run can replace them.
    const Outcome outcome = LUMETRA_HOST_BLOCK((LUMETRA_KEPT(seen)), {
        editor->ApplyEffect(effects);
        seen = editor->GetApplyStatistics();
    });
    ExpectPicture(outcome, expected);
    Expect(!outcome.Refused(), "an effect that the model can compute runs", outcome.What);
    // Names are compared by their start, so an event whose name carries a suffix still counts. The
    // five names differ in their last digit, so none is the start of another.
    const auto sent = std::ranges::count_if(
        outcome.Statistics, [&](const EventLog::Statistic& statistic) { return statistic.Name.starts_with(name); });
    if (byCore) {
        Expect(seen.Name.empty() && seen.Parameters.empty(),
               "GetApplyStatistics is empty after a run whose event the library sent", seen.Name);
        Expect(sent == 1, "the library sends a run's event itself when asked to", std::to_string(sent) + " events");
    } else {
        const auto found = seen.Parameters.find("HOST_KEY");
        Expect(seen.Name.starts_with(name) && found != seen.Parameters.end() && found->second == value,
               "GetApplyStatistics gives the event of the last run, whose sending was left to the host", seen.Name);
        Expect(sent == 0, "the library does not send an event that it left to the host",
               std::to_string(sent) + " events");
    }
    Settle(outcome);
}

// Applies drawn effects to the object's picture. EffectsFor returns the effects with their C++
// text and fills in the prediction; an empty text marks the choice in which a null effect is added
// to the list and the run has to be refused.
void Host::ApplyEffectCall(const HostCall& call)
{
    Prediction predict;
    const auto [effects, code] = EffectsFor(call.A, call.B, &predict);
    if (code.empty()) {
        // The effects of this choice have no text of their own, since they are only the start of the list.
        const Outcome outcome =
            LUMETRA_HOST_BLOCK((Written{"effects", "EffectsOf(Proc::SettingsEffectNegateVideo())"}), {
                EffectsSettings withNull = effects;
                withNull.Effects().push_back(nullptr);
                editor->ApplyEffect(withNull);
            });
        ExpectInvalidInput(outcome, "ApplyEffect refuses a list that holds a null effect with InvalidInput");
        Settle(outcome);
        return;
    }
    // The prediction and the snapshot are both taken before the run, which may replace the picture
    // they rest on.
    const Proc::ConstFramePtr expected = Expected(predict);
    const Snapshot before = Shown();
    const Outcome outcome = LUMETRA_HOST_CALL(editor->ApplyEffect(effects), Written{"effects", code});
    ExpectPicture(outcome, expected);
    ExpectEffectKeeps(outcome, before);
    if (m_depth == 0) {
        // A run ends with one frame event that says how, and a failure is an error event too.
        const bool failed = std::ranges::count(outcome.Frames, ChangeCode::Failed) == 1;
        const bool applied = std::ranges::count(outcome.Frames, ChangeCode::Applied) == 1;
        // Exactly one of the two endings has to appear, once. One Applied event without errors
        // passes; one Failed event without an error event does not, nor do two Applied events,
        // which leave both flags false.
        Expect(failed != applied && failed == !outcome.Errors.empty(),
               "an effect run ends with one frame event of Applied or Failed, and a failure with an error event",
               std::to_string(outcome.Frames.size()) + " frame events, " + std::to_string(outcome.Errors.size()) +
                   " error events");
    }
    Settle(outcome);
}

// Makes a whole stroke: tool and brush, start, effect, a move, perhaps a change of the mask,
// perhaps a second start, another move and an ending. A start that throws does not cut the
// sequence short; the remaining calls are still made, and PaintStop then has to return false.
void Host::StrokeCall(const HostCall& call)
{
    const auto [effects, effectsCode] = ChooseTool(call.A);
    // From 2 to 21, so a stroke never gets the brush of size 0 that has no stamp.
    const int brushSize = 2 + static_cast<int>(call.E % 20);
    LUMETRA_HOST_STATEMENT((), SettingsBrush brush);
    LUMETRA_HOST_STATEMENT((LUMETRA_WRITTEN(brushSize)), brush.SetSize(brushSize));
    LUMETRA_HOST_CALL(editor->SetBrushSettings(brush));
    m_brushSize = brush.GetSize();
    const Conf::FrameInfo size = Size();
    // Three points come from only B, C and D. The factors and offsets keep a reused number from
    // giving the same value twice: with B = 10, x0 is read from 10 and y2 from 32.
    const int x0 = Coordinate(size.Width, call.B), y0 = Coordinate(size.Height, call.C);
    const int x1 = Coordinate(size.Width, call.C * 7 + 3), y1 = Coordinate(size.Height, call.D);
    const int x2 = Coordinate(size.Width, call.D * 5 + 1), y2 = Coordinate(size.Height, call.B * 3 + 2);
    // Observed before the start, because the calls of the stroke itself may change what the object
    // shows.
    const Snapshot before = Observe();
    const Outcome started = LUMETRA_HOST_CALL(editor->PaintStart(x0, y0), LUMETRA_WRITTEN(x0), LUMETRA_WRITTEN(y0));
    const bool storeOnly = call.E % 5 == 0;
    // The question whether the tool takes an effect is part of the statement, so the printed code
    // asks it again when it is run on its own.
    LUMETRA_HOST_CALL(if (editor->IsEffectPainter()) editor->SetPainterEffect(effects, storeOnly),
                      Written{"effects", effectsCode}, LUMETRA_WRITTEN(storeOnly));
    LUMETRA_HOST_CALL(editor->Paint(x1, y1), LUMETRA_WRITTEN(x1), LUMETRA_WRITTEN(y1));
    // Two remainders of seven change the mask between the moves; the other five leave it. E = 8
    // inverts it, with a brush of size 10 and `storeOnly` false, since 8 % 5 is 3.
    if (call.E % 7 == 1)
        LUMETRA_HOST_CALL(editor->InvertMask());
    else if (call.E % 7 == 2)
        LUMETRA_HOST_CALL(editor->ClearMask());
    if (call.Kind == kRestartedStroke) {
        // A second start ends the first stroke without applying it.
        LUMETRA_HOST_CALL(editor->PaintStart(x1, y1), LUMETRA_WRITTEN(x1), LUMETRA_WRITTEN(y1));
        LUMETRA_HOST_CALL(if (editor->IsEffectPainter()) editor->SetPainterEffect(effects, false),
                          Written{"effects", effectsCode});
    }
    LUMETRA_HOST_CALL(editor->Paint(x2, y2), LUMETRA_WRITTEN(x2), LUMETRA_WRITTEN(y2));
    // Remainders 0 and 1 stop and apply, 2 stops without applying, and 3 cancels: D = 6 gives 2.
    // The cancelled stroke returns early and leaves m_last as it was.
    const int ending = static_cast<int>(call.D % 4);
    if (ending == 3) {
        const bool restore = call.B % 2 == 1;
        Settle(LUMETRA_HOST_CALL(editor->PaintCancel(restore), LUMETRA_WRITTEN(restore)), false);
        return;
    }
    const bool apply = ending != 2;
    bool stopped = false;
    const Outcome outcome =
        LUMETRA_HOST_RESULT(stopped, editor->PaintStop(kNone, kNone, apply), LUMETRA_WRITTEN(apply));
    Say(std::string("// PaintStop returned ") + (stopped ? "true" : "false"));
    if (started.Threw)
        Expect(!stopped, "PaintStop after a failed PaintStart returns false");
    if (stopped &&
        std::string(kTools[call.A % std::size(kTools)]) == SettingsPainterSelBrushRefineRemoveBackground::CLASS_ID) {
        // The model was wrong to look at the history as soon as PaintStop returned: the refinement of the
        // edge ends on another thread, and the next PaintStart waits for it.
        LUMETRA_HOST_BLOCK((), {
            try {
                // Only the wait matters here, so an exception from this start is ignored. The
                // cancel after it ends the extra stroke if one did begin.
                editor->PaintStart(kNone, kNone);
            } catch (const std::exception&) {
            }
            editor->PaintCancel(true);
        });
    }
    // The stroke is one edit, so the state to go back to is the one before its start. While
    // m_depth is above 0, m_last stays as it was.
    m_last = m_depth > 0 ? m_last : before;
    // PaintStop has to have returned true and been asked to apply; either one alone does not count
    // as an edit.
    Settle(outcome, stopped && apply);
}

// Stops, moves or cancels when this call has started no stroke. Only PaintStop has an answer to
// check here; the outcomes of Paint and PaintCancel go to Settle.
void Host::StrayStrokeCall(const HostCall& call)
{
    // Calls out of order, with no stroke begun.
    const int x = Coordinate(Size().Width, call.B), y = Coordinate(Size().Height, call.C);
    switch (call.A % 3) {
    case 0: {
        bool stopped = false;
        LUMETRA_HOST_RESULT(stopped, editor->PaintStop(x, y, true), LUMETRA_WRITTEN(x), LUMETRA_WRITTEN(y));
        Say(std::string("// PaintStop returned ") + (stopped ? "true" : "false"));
        Expect(!stopped, "PaintStop without a stroke returns false");
        Settle({}, false);
        return;
    }
    case 1:
        Settle(LUMETRA_HOST_CALL(editor->Paint(x, y), LUMETRA_WRITTEN(x), LUMETRA_WRITTEN(y)), false);
        return;
    default:
        Settle(LUMETRA_HOST_CALL(editor->PaintCancel(false)), false);
        return;
    }
}

// The recipe is fixed, so the drawn numbers are not used. It negates the picture through a mask
// blender and then checks that no byte outside the selection has changed.
void Host::RecipeCall(const HostCall&)
{
    // The README's way to run effects inside the selection.
    const FramePtr picture = Object().GetVideo()->Copy(Proc::CopyMode::Deep);
    // Read before the stroke, so that the check uses the selection with which the run began.
    const FramePtr mask = Object().GetMaskVideo(kNoIndex);
    LUMETRA_HOST_STATEMENT((), SettingsEffectMaskBlender package);
    LUMETRA_HOST_STATEMENT((), package.SetForegroundEffects({EffectOf(Proc::SettingsEffectNegateVideo())}));
    LUMETRA_HOST_STATEMENT((), package.SetUseExternalMask(true));
    m_painter = SettingsPainterOneInputEffectStub::Create();
    LUMETRA_HOST_CALL(editor->SetPainterSettings(m_painter),
                      Written{"m_painter", "SettingsPainterOneInputEffectStub::Create()"});
    const Snapshot before = Observe();
    const Outcome started = LUMETRA_HOST_CALL(editor->PaintStart(kNone, kNone));
    LUMETRA_HOST_CALL(
        editor->SetPainterEffect(EffectsSettings(EffectsPackageWithBrushSettings::Create(package)), true));
    bool stopped = false;
    const Outcome outcome = LUMETRA_HOST_RESULT(stopped, editor->PaintStop(kNone, kNone, true));
    Say(std::string("// PaintStop returned ") + (stopped ? "true" : "false"));
    if (started.Threw)
        Expect(!stopped, "PaintStop after a failed PaintStart returns false");
    if (stopped && mask && m_depth == 0) {
        // Outside the selection the picture stays as the earlier edits left it.
        const FramePtr result = Object().GetVideo();
        // The loops below use the picture's width and height to index all three planes, so the
        // sizes have to agree first.
        if (result->GetFrameInfo() == picture->GetFrameInfo() && mask->GetWidth() == picture->GetWidth() &&
            mask->GetHeight() == picture->GetHeight()) {
            const Proc::ConstPlane was = picture->GetPlane(), is = result->GetPlane(), selected = mask->GetPlane();
            // A plane's width counts bytes, not pixels: 300 bytes for 100 pixels make 3 channels.
            const std::size_t channels = was.Width / picture->GetWidth();
            std::uint64_t changed = 0;
            // Only pixels whose mask byte is exactly 0 are compared. A pixel with any other value
            // belongs at least partly to the selection and may change.
            for (std::uint32_t y = 0; y < picture->GetHeight(); ++y)
                for (std::uint32_t x = 0; x < picture->GetWidth(); ++x)
                    if (selected.Row(y)[x] == 0)
                        for (std::size_t c = 0; c < channels; ++c)
                            changed += was.Row(y)[x * channels + c] != is.Row(y)[x * channels + c];
            Expect(changed == 0, "effects inside the selection leave the rest of the picture as it was",
                   std::to_string(changed) + " bytes outside the selection changed");
        }
    }
    m_last = m_depth > 0 ? m_last : before;
    Settle(outcome, stopped);
}

} // namespace Dravik::Test::Random
