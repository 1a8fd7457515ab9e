#pragma once

// The random host: the kinds of call it draws, and the model of the history that it checks the object against.

#include "random_host/Pictures.h"
#include "random_host/RandomHost.h"

#include "support/Serialization.h"

#include <Lumetra/Effects/Cut.h>
#include <Lumetra/Effects/PackageWithBrush.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/Settings/EffectPainterSettings.h>
#include <Lumetra/Shapes.h>

#include <Dravik/Proc/Settings/Blur.h>
#include <Dravik/Proc/Settings/Frame.h>
#include <Dravik/Proc/Settings/Geometry.h>
#include <Dravik/Proc/Settings/Tone.h>
#include <Dravik/Tavrin/FormatHelper.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace Dravik::Test::Random {

using namespace Lumetra;

inline constexpr std::uint32_t kWidth = 97;
inline constexpr std::uint32_t kHeight = 61;
inline constexpr int kNone = ILumetraDrawerPainter::MAX_POS;
/// A side of a frame shorter than this is previewed at this size, whatever was asked for.
inline constexpr std::uint32_t kLeastPreviewSide = 16;
/// How far apart two scalings of the same picture in different pixel formats may round a byte.
inline constexpr int kRoundingTolerance = 3;

/// Where a kind of call may be made: on the host's thread alone, or also on a second host thread while the first waits.
/// A session save is the first thread's alone, since its check restores the session into a new object, which that
/// thread's caller holds; the call from a second thread is not made from a third.
enum class Thread
{
    OwnThread,
    AnyThread,
};

/// Every kind of call that the host draws, with how often it is drawn (`DrawCalls`, support/Seeds.h), the function
/// that makes it, and whether a second thread may make it. The last ones, from kFileInfo on, are calls that a host
/// makes now and then, each with a small share of its own. A new kind goes at the end: what a row draws depends on the
/// seed and its place alone, so the calls that the seeds draw stay, and the new kind's calls come in between them, up
/// to the length that each seed draws.
#define LUMETRA_HOST_CALLS(X)                                                                                          \
    X(ApplyEffect, 12, ApplyEffectCall, AnyThread)                                                                     \
    X(Undo, 10, UndoRedoCall, AnyThread)                                                                               \
    X(Redo, 7, UndoRedoCall, AnyThread)                                                                                \
    X(UndoAll, 1, UndoAllCall, AnyThread)                                                                              \
    X(Reset, 3, ResetCall, AnyThread)                                                                                  \
    X(AddMask, 6, AddMaskCall, AnyThread)                                                                              \
    X(AddEmptyMask, 3, AddEmptyMaskCall, AnyThread)                                                                    \
    X(ResetMask, 3, ResetMaskCall, AnyThread)                                                                          \
    X(InvertMask, 2, InvertMaskCall, AnyThread)                                                                        \
    X(ResizePaintedArea, 2, ResizePaintedAreaCall, AnyThread)                                                          \
    X(LoadMask, 3, LoadMaskCall, AnyThread)                                                                            \
    X(AddShape, 5, AddShapeCall, AnyThread)                                                                            \
    X(AddShapeState, 4, ChangeShapeCall, AnyThread)                                                                    \
    X(ChangeShape, 2, ChangeShapeCall, AnyThread)                                                                      \
    X(AddShapes, 2, AddShapesCall, AnyThread)                                                                          \
    X(RemoveShapes, 2, RemoveShapesCall, AnyThread)                                                                    \
    X(Begin, 3, BeginCall, AnyThread)                                                                                  \
    X(Commit, 2, EndTransactionCall, AnyThread)                                                                        \
    X(Rollback, 2, EndTransactionCall, AnyThread)                                                                      \
    X(Stroke, 12, StrokeCall, AnyThread)                                                                               \
    X(RestartedStroke, 3, StrokeCall, AnyThread)                                                                       \
    X(StrayStroke, 3, StrayStrokeCall, AnyThread)                                                                      \
    X(Recipe, 4, RecipeCall, AnyThread)                                                                                \
    X(AddSettings, 2, AddSettingsCall, AnyThread)                                                                      \
    X(ReplaceCurrent, 2, AddSettingsCall, AnyThread)                                                                   \
    X(SaveSession, 3, SaveSessionCall, OwnThread)                                                                      \
    X(SaveProject, 2, SaveProjectCall, AnyThread)                                                                      \
    X(SaveImage, 2, SaveImageCall, AnyThread)                                                                          \
    X(Getters, 3, GettersCall, AnyThread)                                                                              \
    X(Paste, 2, PasteCall, AnyThread)                                                                                  \
    X(ApplyShapes, 4, ApplyShapesCall, AnyThread)                                                                      \
    X(CopyPaste, 2, CopyPasteCall, AnyThread)                                                                          \
    X(Trial, 3, TrialCall, AnyThread)                                                                                  \
    X(AskSteps, 3, AskSteps, AnyThread)                                                                                \
    X(SetSaved, 2, SetSavedCall, AnyThread)                                                                            \
    X(AskMore, 2, AskMore, AnyThread)                                                                                  \
    X(RunOnFrames, 3, RunOnFrames, AnyThread)                                                                          \
    X(NoWait, 4, NoWait, AnyThread)                                                                                    \
    X(Progress, 3, Progress, AnyThread)                                                                                \
    X(FromHandler, 3, FromHandler, AnyThread)                                                                          \
    X(Colorspace, 2, Colorspace, AnyThread)                                                                            \
    X(OtherThread, 4, OtherThreadCall, OwnThread)                                                                      \
    X(FileInfo, 2, FileInfoCall, AnyThread)                                                                            \
    X(CoreHandlers, 2, CoreHandlers, AnyThread)                                                                        \
    X(Previews, 2, Previews, AnyThread)                                                                                \
    X(Background, 2, BackgroundCall, AnyThread)                                                                        \
    X(Brush, 2, BrushCall, AnyThread)                                                                                  \
    X(Lasso, 2, LassoCall, AnyThread)                                                                                  \
    X(Drawable, 2, Drawable, AnyThread)                                                                                \
    X(ToolCalls, 2, Tools, AnyThread)                                                                                  \
    X(UISettings, 2, UISettings, AnyThread)                                                                            \
    X(Tracker, 2, Tracker, AnyThread)                                                                                  \
    X(RefreshShapes, 2, RefreshShapes, AnyThread)                                                                      \
    X(PrepareFrameInfo, 1, PrepareFrame, AnyThread)                                                                    \
    X(ApplyStatistics, 2, ApplyStatisticsCall, AnyThread)                                                              \
    X(Debug, 2, DebugCall, AnyThread)                                                                                  \
    X(FullVideo, 2, FullVideo, AnyThread)

enum Kind : std::uint32_t
{
#define LUMETRA_HOST_KIND(kind, weight, function, thread) k##kind,
    LUMETRA_HOST_CALLS(LUMETRA_HOST_KIND)
#undef LUMETRA_HOST_KIND
    kKinds,
};

/// How often each kind is drawn.
inline constexpr std::uint32_t kWeights[kKinds] = {
#define LUMETRA_HOST_WEIGHT(kind, weight, function, thread) weight,
    LUMETRA_HOST_CALLS(LUMETRA_HOST_WEIGHT)
#undef LUMETRA_HOST_WEIGHT
};

/// Where each kind may be made.
inline constexpr Thread kThreads[kKinds] = {
#define LUMETRA_HOST_THREAD(kind, weight, function, thread) Thread::thread,
    LUMETRA_HOST_CALLS(LUMETRA_HOST_THREAD)
#undef LUMETRA_HOST_THREAD
};

inline constexpr const char* kTools[] = {
    "typePaintPaintClone",
    "typePaintColorBrush",
    "typePaintEdgeRemove",
    "typePaintEffectBlenderWithBrush",
    "typePaintEffectBlenderWithErase",
    "typePaintEffectBrush",
    "typePaintEffectsPackageBlendSource",
    "typePaintEffectsPackage",
    "typePaintEffectsPackageTwoInput",
    "typePaintFace",
    "typePaintEffectsPackageBrush",
    "typePaintEffectsPackageEraser",
    "typePaintEffectsPackageLasso",
    "typePaintEffectsPackagePolygon",
    "typePaintEffectsPackageStub",
    "typePaintEffectsPackageRectangle",
    "typePaintEffectsPackageWand",
    "typePaintSelBrush",
    "typePaintSelBrushBackground",
    "typePaintSelBrushForeground",
    "typePaintSelBrushRefine",
    "typePaintSelEraser",
    "typePaintSelEraserBackground",
    "typePaintSelLasso",
    "typePaintSelPolygon",
    "typePaintSelSmoothRemoveBackgroundErase",
    "typePaintSelSmoothRemoveBackgroundSelect",
    "typePaintSelWand",
};

/// What a host can see of one position in the history.
struct Snapshot
{
    std::uint32_t Step = 0;
    std::uint32_t MaskStep = 0;
    std::uint64_t Picture = 0;
    std::uint32_t Width = 0, Height = 0;
    std::uint64_t Mask = 0;
    /// The painter and blender that made the selection last, as `GetMaskInfo` gives them.
    std::string MaskMaker;
    std::string Shapes;
    /// The step whose picture it shows, `GetEffectiveIndex`.
    std::uint32_t Effective = 0;
    /// The resolution that the step's settings carry to a saved file.
    double Resolution = 0;

    bool operator==(const Snapshot&) const = default;

    std::string Describe() const
    {
        std::ostringstream out;
        out << "step " << Step << ", mask step " << MaskStep << ", " << Width << "x" << Height << " picture "
            << std::hex << Picture << ", mask " << Mask << std::dec << " made by " << MaskMaker << ", shapes " << Shapes
            << ", showing step " << Effective << " at " << Resolution << " dpi";
        return out.str();
    }
};

/// Raised by a check; it ends the run.
struct Broken
{
    std::string Check;
    std::string Details;
};

/// A mask's painter and blender in a few words, which tell apart those that the host gives.
std::string MakerOf(const MaskInfo::MaskInfoEx& info);
std::string Rect(const Proc::CropInfo& rect);
std::string Point(int value);

/// Makes `statement`, a call on `editor` written as a regular test writes it, and records the statement itself as the
/// call's text, so that the text cannot tell of another call than the one made. The values that follow, each a
/// `Written`, stand in that text for their names.
#define LUMETRA_HOST_CALL(statement, ...)                                                                              \
    Attempt(CallText(#statement, {__VA_ARGS__}), [&, &editor = m_editor] { statement; })
/// The same for a call whose result the host keeps in `result`, which the text leaves out.
#define LUMETRA_HOST_RESULT(result, call, ...)                                                                         \
    Attempt(CallText(#call, {__VA_ARGS__}), [&, &editor = m_editor] { result = call; })
/// The values of a block, a list in parentheses, as the list that CallText takes.
#define LUMETRA_HOST_VALUES(...) __VA_ARGS__
/// Makes a block of statements `{ ... }` on `editor` as one call, such as an exchange that keeps several results or
/// one that builds an argument and passes it, and records the block as written as the call's text. `values`, in
/// parentheses, are the `Written` values that stand in that text for their names.
#define LUMETRA_HOST_BLOCK(values, ...)                                                                                \
    Attempt(CallText(#__VA_ARGS__, {LUMETRA_HOST_VALUES values}), [&, &editor = m_editor ] __VA_ARGS__)
/// Makes a statement that the host makes outside of a call, such as one that builds an argument of the calls that
/// follow, and records it as written; a declaration stays in the enclosing scope. It is several statements, so that an
/// `if` takes it only in braces.
#define LUMETRA_HOST_STATEMENT(values, ...)                                                                            \
    m_declares = true;                                                                                                 \
    Say(CallText(#__VA_ARGS__ ";", {LUMETRA_HOST_VALUES values}));                                                     \
    __VA_ARGS__
/// The same for a statement that builds a value outside of a call, whose text goes into the string `code`.
#define LUMETRA_HOST_BUILD(code, values, ...)                                                                          \
    (code) += ((code).empty() ? "" : " ") + CallText(#__VA_ARGS__ ";", {LUMETRA_HOST_VALUES values});                  \
    __VA_ARGS__
/// A result that a block keeps in a variable of the host, which its text declares where it first names it.
#define LUMETRA_KEPT(name)                                                                                             \
    Written                                                                                                            \
    {                                                                                                                  \
#name, #name, true                                                                                             \
    }
/// A value of a call, written out as its text says it.
#define LUMETRA_WRITTEN(value)                                                                                         \
    Written                                                                                                            \
    {                                                                                                                  \
#value, TextOf(value)                                                                                          \
    }

class Host
{
public:
    Host(const HostOptions& options);
    std::optional<HostFailure> Run(const std::vector<HostCall>& calls);

private:
    ILumetra& Object() const { return *m_editor.Object; }

    Conf::FrameInfo Size() const { return Object().GetVideoInfo(kNoIndex); }

    void Say(const std::string& statement) { m_code << statement << "\n"; }

    /// Runs one host call, and records whether it was refused: an exception, or an error event.
    struct Outcome
    {
        bool Threw = false;
        std::string What;
        std::vector<std::string> Errors;
        /// The frame events, which a transaction holds back until it ends.
        std::vector<ChangeCode> Frames;
        /// The library's error codes: of what was thrown, and of each error event.
        std::optional<LumetraError> ThrownCode;
        bool IsLibraryError = false;
        std::vector<std::optional<LumetraError>> Codes;
        /// The usage statistics that the handler heard.
        std::vector<EventLog::Statistic> Statistics;
        bool Refused() const { return Threw || !Errors.empty(); }
    };

    /// A value that a call reads, and the C++ text that stands for it in the call's text.
    struct Written
    {
        std::string Name, Text;
        /// Whether the text declares it where it first names it: a result that a block keeps.
        bool Declared = false;
    };
    /// The host's editor, as a regular test names it.
    static Written EditorText() { return {"m_editor", "editor"}; }
    static std::string TextOf(int value) { return Point(value); }
    static std::string TextOf(std::uint32_t value) { return std::to_string(value); }
    static std::string TextOf(std::uint64_t value) { return std::to_string(value); }
    static std::string TextOf(bool value) { return value ? "true" : "false"; }
    static std::string TextOf(const Proc::CropInfo& rect) { return Rect(rect); }
    static std::string TextOf(double value)
    {
        std::ostringstream text;
        text << value;
        return text.str();
    }
    static std::string TextOf(const Conf::FrameInfo& info)
    {
        return "{" + std::to_string(info.Width) + ", " + std::to_string(info.Height) + ", " +
               std::to_string(info.AspectX) + ", " + std::to_string(info.AspectY) + "}";
    }
    /// The value `name` as the lambda that makes it by `statements`, as they were printed, in their variable `made`.
    static Written Made(const char* name, const std::string& statements, const char* made)
    {
        return {name, "[] { " + statements + " return " + std::string(made) + "; }()"};
    }
    /// A string, as the literal that a test writes for it.
    static std::string TextOf(const std::string& value)
    {
        std::string text = "\"";
        for (const char c : value)
            text += c == '"' || c == '\\' ? std::string{'\\', c} : std::string{c};
        return text + "\"";
    }
    /// The text of a statement as it was written, with each value's name replaced by its text. A name that the
    /// statement does not hold is a fault of the host, which must not go unseen.
    static std::string CallText(std::string statement, const std::vector<Written>& values);

    template <class Call>
    Outcome Attempt(const std::string& statement, Call&& call)
    {
        Say(statement);
        // What the model's own walks through the history raised is not this call's.
        m_editor.Log.Take();
        Outcome outcome;
        try {
            call();
        } catch (const std::exception& error) {
            outcome.Threw = true;
            outcome.What = error.what();
            outcome.ThrownCode = CodeOf(error);
            outcome.IsLibraryError = dynamic_cast<const LumetraException*>(&error) != nullptr;
        }
        m_editor.WaitForApply();
        const EventLog::Events events = m_editor.Log.Take();
        outcome.Frames = events.Frames;
        outcome.Statistics = events.Statistics;
        for (const auto& error : events.Errors) {
            std::string text = error.Name;
            std::optional<LumetraError> code;
            try {
                if (error.Error)
                    std::rethrow_exception(error.Error);
            } catch (const std::exception& thrown) {
                text += std::string(": ") + thrown.what();
                code = CodeOf(thrown);
            }
            outcome.Errors.push_back(text);
            outcome.Codes.push_back(code);
        }
        if (outcome.Threw)
            Say("// threw: " + OneLine(outcome.What));
        for (const std::string& error : outcome.Errors)
            Say("// error event: " + OneLine(error));
        return outcome;
    }

    static void Undo(ILumetra& object) { object.Undo(); }

    static void Redo(ILumetra& object) { object.Redo(); }

    /// The model's position as it stands, inside a transaction too.
    const Snapshot& Shown() const { return m_depth > 0 ? m_last : m_positions[m_current]; }

    /// Registers a handler through GetEventHandlerRegistrator, and unregisters it when it goes, whatever happened.
    template <class Handler>
    class Registration
    {
    public:
        Registration(ILumetraEventHandlerRegistrator& registrator, Handler& handler)
            : m_registrator(registrator), m_handler(handler)
        {
            Register();
        }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration() { Unregister(); }

        void Register()
        {
            if constexpr (std::is_base_of_v<ICoreEventHandler, Handler>)
                m_registrator.RegisterCoreEventHandler(&m_handler);
            else
                m_registrator.RegisterDrawerEventHandler(&m_handler);
        }
        void Unregister()
        {
            if constexpr (std::is_base_of_v<ICoreEventHandler, Handler>)
                m_registrator.UnregisterCoreEventHandler(&m_handler);
            else
                m_registrator.UnregisterDrawerEventHandler(&m_handler);
        }

    private:
        ILumetraEventHandlerRegistrator& m_registrator;
        Handler& m_handler;
    };

    // The model: what it predicts of the history, and how it learns what it cannot. (Model.cpp)
    /// Ends the transactions left open, by commits or rollbacks drawn from the length of the sequence, so that the
    /// final walk and session restore look at a history that is whole.
    void CloseTransactions(std::size_t length);
    /// An exception that got past the checks, from a query the model makes between calls or from its own
    /// bookkeeping: a failure like any other, so that the seed and the calls that led to it are printed.
    HostFailure Escaped(const std::exception& error, std::size_t call) const;
    /// What the object shows now. A picture that the model has not computed itself is kept as it was seen, so that
    /// later calls that the model can compute start from it.
    Snapshot Observe() const;
    /// The model's picture of a position: computed by the model where it could, else as it was seen.
    Proc::ConstFramePtr PictureOf(const Snapshot& position) const;
    static Snapshot ObserveIn(ILumetra& object, FramePtr* shown = nullptr);
    /// After a call: a refused one changes nothing; one that changed the history added steps that undo back to where
    /// it was, and redo to the same pictures.
    void Settle(const Outcome& outcome, bool mayChange = true, int steps = 1);
    /// Undoes until the history is back at `before`, then redoes to where it was, and takes the positions passed into
    /// the model. `before` is a copy, since it is often a position of the model, which the new positions move.
    void LearnNewSteps(const Snapshot before, int most);
    /// Walks the object's whole history, from its current position to the start and to the end, against the model.
    void CheckWholeHistory(ILumetra& object) const;
    /// Walks an object's whole history, from its current position to the start and to the end, against `positions`.
    static void CheckHistoryOf(ILumetra& object, const std::vector<Snapshot>& positions, std::size_t current);
    /// After a call that changed positions in place and added no step (`check`): the history is learnt afresh, or,
    /// within a transaction that may still be rolled back, only where it stands, and the rest is no longer known.
    void RelearnInPlace(const char* check);
    /// Learns the history afresh by walking it, where a call may change positions other than the current one.
    void Relearn();
    /// What a call that the model can compute must show next, from the model's picture of where the history stands;
    /// null where it cannot say. Effects act only inside a selection, which the model does not blend.
    Proc::ConstFramePtr Expected(const Prediction& predict) const;
    /// How many steps the history has, as the model knows it.
    std::uint32_t StepCount() const;
    /// The first position that shows a step: every position of a step shows its picture. A step inside an undo step
    /// that holds several, as a stroke may, is no position.
    const Snapshot* PositionOf(std::uint32_t step) const;
    /// The position whose mask a step keeps when the history stands elsewhere: the last one reached before the
    /// current position, or the first one after it, where undoing left the step.
    const Snapshot& MaskPositionOf(std::uint32_t step) const;
    /// What the current step's mask history showed at `maskIndex`, where the model knows it: the positions of the
    /// current step that lead up to the current one hold that history. State 0 selects nothing.
    std::optional<Snapshot> MaskStateOf(std::uint32_t maskIndex) const;
    void UndoAll();
    void Make(const HostCall& call);

    // The checks after a call. (Checks.cpp)
    [[noreturn]] static void Fail(const std::string& check, const std::string& details = {});
    static void Expect(bool holds, const std::string& check, const std::string& details = {});
    static std::optional<LumetraError> CodeOf(const std::exception& error);
    static std::string OneLine(std::string text);
    /// After an AddMask that was not refused: the selection is the mask given, made by the painter and blender given.
    void ExpectMask(const Outcome& outcome, const FramePtr& mask, const MaskInfo::MaskInfoEx& maker) const;
    /// After a call whose picture the model computed: it ran, and shows exactly that picture, which the model now
    /// holds for the new step, so that every later undo, redo, reset or rollback to it is checked against it.
    void ExpectPicture(const Outcome& outcome, const Proc::ConstFramePtr& expected);
    /// A call refused by an exception of `code`, whose description names `name`, and no error event.
    static void ExpectNamedRefusal(const Outcome& outcome, LumetraError code, const std::string& name,
                                   const std::string& check);
    /// A call refused, not thrown, by one error event of this name.
    static void ExpectEvent(const Outcome& outcome, const std::string& name, const std::string& check);
    /// A call refused as the headers say: thrown, with LumetraError::InvalidInput, and no error event.
    static void ExpectInvalidInput(const Outcome& outcome, const std::string& check);
    /// After a Reset outside a transaction: a step that does not exist is refused with a "RESET" event; another adds a
    /// step that shows the picture of the step gone back to; the current step gets none, and keeps its selection where
    /// `keepsMask`.
    void ExpectReset(const Outcome& outcome, std::uint32_t index, bool keepsMask);
    /// After a step was recorded with settings of this resolution, now the current step's. Where its effects are the
    /// opened image's, a new step with them takes everything back, to the opened image's resolution too, unless they
    /// name a later step to show; a step replaced in place keeps what it is given.
    void ExpectResolution(double resolution, bool replace) const;
    /// After an effect run that made a step: the step has the resolution of the one that it was applied to, and a
    /// selection that it keeps is described as before, with the painter that made it and the blender that shows it.
    void ExpectEffectKeeps(const Outcome& outcome, const Snapshot& before) const;
    /// After a ReplaceCurrent, with the positions before it: a reset that could be redone and showed the replaced
    /// step's picture either shows the new one or names a step that shows its own.
    void ExpectResetsShowTheirSteps(const std::vector<Snapshot>& before, std::size_t beforeCurrent) const;
    void ExpectDrawable(const Conf::FrameInfo& expected, const char* check) const;
    /// Once a session is saved, the session folder holds no record that it does not name: the records of frames that
    /// went, with a redo cut, a rollback or a replaced step, are deleted, whatever earlier session named them.
    void CheckSessionRecords() const;
    /// A session saved within a transaction holds what is open as the step that the commit would make: a new object
    /// on a copy of it walks back over that step to the positions before the transaction. Where the transaction moved
    /// over steps or changed them in place, the model does not know the steps before the commit.
    void CheckSessionInTransaction();
    /// Asks for the pixels of every state of every shape, as a host that draws them all does. After a restore they are
    /// read from their records, and then stay in memory until the history holds far more than this host makes, so
    /// that, like the pictures of the steps that the walk through the history read, they outlive the session folder.
    void LoadShapePixels();
    /// The file getters against the model: the opened file and what it was encoded with, the settings of the last save
    /// that wrote an image, whether they name a format that can be read but not written, and the opened file's
    /// metadata, which nothing that the host does afterwards changes.
    void CheckFileInfo() const;
    /// The picture of a background file shows the file's greys; it is kept once decoded, even when the file has gone.
    void ExpectBackground(const ioPath& file, const std::string& check);
    void CheckBackgrounds(const std::string& check);
    /// Whether the host's settings hold what it wrote into them.
    void CheckUISettings(ILumetra& object, const std::string& check) const;

    // The arguments that the calls draw from their numbers, with their C++ text. (Arguments.cpp)
    /// A painter and blender for a new mask: none, a tool's, or a tool's with a coloured frame blender.
    static std::pair<MaskInfo::MaskInfoEx, std::string> MakerFor(std::uint32_t value);
    static Proc::CropInfo RectIn(const Conf::FrameInfo& size, const HostCall& call);
    int Coordinate(std::uint32_t side, std::uint32_t value) const;
    /// The effects of a request: several kinds, some with settings that their effect refuses.
    /// `predict`, where given, gets what the effects make of a picture when the model can compute it.
    std::pair<EffectsSettings, std::string> EffectsFor(std::uint32_t choice, std::uint32_t value,
                                                       Prediction* predict = nullptr) const;
    /// An effect whose every pixel the model computes: a negative, a grey, or a flip.
    static std::pair<EffectsSettings, std::string> SimpleEffect(std::uint32_t value, Prediction& prediction);
    /// The mask of a rectangle, sometimes of another size than the picture.
    std::pair<FramePtr, std::string> MaskFor(const HostCall& call, Proc::CropInfo& rect) const;
    ShapeInfo NewShape(std::uint32_t choice, std::uint32_t value, std::string& code) const;
    static ShapeType KindsOf(std::uint32_t value);
    static std::string KindsCode(std::uint32_t value);
    /// Chooses a tool, and the effects that its stroke is given.
    std::pair<EffectsSettings, std::string> ChooseTool(std::uint32_t choice);
    /// A grey picture of noise, as the host writes a background file by hand.
    static std::string GreyNoise(std::uint32_t width, std::uint32_t height, std::uint32_t seed);
    static Proc::Color PaletteColour(std::uint32_t index);

    // The calls, by the groups of the README: history. (calls/History.cpp)
    void UndoRedoCall(const HostCall& call);
    void UndoAllCall(const HostCall& call);
    void ResetCall(const HostCall& call);
    /// Now and then, after a reset that made a step, the host goes back to the step that it showed and replaces that:
    /// the reset, which can then be redone, must still show the step that it names.
    void ReplaceResetSource(std::uint32_t index);
    void BeginCall(const HostCall& call);
    void EndTransactionCall(const HostCall& call);
    void AddSettingsCall(const HostCall& call);
    void TrialCall(const HostCall& call);

    // Steps and pictures. (calls/Steps.cpp)
    /// Asks about a step, or one past the last, which does not exist: its mask, the mask's painter and blender, the
    /// step whose picture it shows, and a preview of it at its own size, which is its picture.
    void AskSteps(const HostCall& call);
    /// The getters of the current position that the model can answer: its size, whether anything is selected, the
    /// selected pixels, the opened image, and a package that no step has.
    void AskCurrent();
    /// Getters whose answers follow from what the host set or from the headers alone, each with a valid and an invalid
    /// argument where it takes one.
    void AskMore(const HostCall& call);
    /// A polygon inside the picture selects something; one wholly outside it gives null.
    void AskPolygons(const Snapshot& model, const HostCall& call);
    /// Whether every pixel is opaque, so that dropping alpha changes no colour.
    static bool Opaque(const Proc::ConstFramePtr& frame);
    /// Pictures handed out in another format show the same colours, and the display format comes back as it was.
    void Colorspace(const HostCall& call);
    /// The range of a frame's alpha values, as the model works it out: empty without an alpha channel.
    static AlphaStatistics AlphaRangeOf(const Proc::ConstFramePtr& frame);
    static std::string Describe(const AlphaStatistics& range);
    /// Whether an answer of GetAlphaHelperResult gives the range of the frame, or, for a frame without an alpha
    /// channel or one whose alpha may have been left out on the way into the history, the empty range.
    static bool SameAlphaRange(const AlphaStatistics& got, const AlphaStatistics& expected, bool mayLackAlpha);
    /// Previews of a host's frame, the alpha range of frames, the picture that the current step's package was applied
    /// to, and whether there is a mask or a background: none of it changes the history.
    void Previews(const HostCall& call);
    static bool SameBackground(const Ptr<const BackgroundSettings>& a, const Ptr<const BackgroundSettings>& b);
    /// The settings of a step that follows another: the request's effects, and its resolution and background where
    /// it has them, the current step's where not.
    void PrepareFrame(const HostCall& call);
    /// The host's renderer of the finished picture: GetVideoFull gives what it renders, for the margins asked, and an
    /// image save writes it; when it renders none, both fail. Without it GetVideoFull is the whole current picture.
    void FullVideo(const HostCall& call);
    /// An image save through the host's provider writes what it renders, which a new object opens; a provider that
    /// renders nothing makes it fail with a "SAVE" event.
    void SaveFull(const FramePtr& rendered, PixFmt format);
    void GettersCall(const HostCall& call);

    // Selection. (calls/Selection.cpp)
    /// What PaintLassoShapes must answer for a lasso that is one axis-aligned rectangle of points: whether a pixel
    /// lies inside it, or one that is not transparent. Unknown where the rectangle meets the picture only along its
    /// outline, which the model does not say whether it encloses.
    static std::optional<bool> LassoEncloses(const ShapeInfo& lasso, bool visibleOnly,
                                             const Proc::ConstFramePtr& picture);
    /// A lasso, a rectangle of points that may reach out of the picture; then whether the first visible lasso encloses
    /// a pixel, or one that is not transparent.
    void LassoCall(const HostCall& call);
    /// The debug menu: the hooks do nothing, SetDebugValue sets the value that GetSettingsDebugInfo gives, and
    /// DebugResetMask brings back the state of the selection that it names. Nothing throws; a failure is an error event
    /// without a name.
    void DebugCall(const HostCall& call);
    void AddMaskCall(const HostCall& call);
    void AddEmptyMaskCall(const HostCall& call);
    void ResetMaskCall(const HostCall& call);
    void InvertMaskCall(const HostCall& call);
    void ResizePaintedAreaCall(const HostCall& call);
    void LoadMaskCall(const HostCall& call);

    // Effects and strokes. (calls/Effects.cpp)
    /// The effects run on the host's own frames, on the calling thread: the first frame becomes the result, and the
    /// history does not change. A null effect is thrown at once and leaves the frame.
    void RunOnFrames(const HostCall& call);
    /// An effect that does not wait, and a second request right behind it. The second either finds the first still
    /// running, and is dropped with one Busy error event, or runs after it: one step or two, each of which the model
    /// computes. The object's own wait for a running effect, in the next call, bounds the wait.
    void NoWait(const HostCall& call);
    /// A progress controller that hears an effect run begin and end, and may ask it to stop as it begins: it then
    /// either stops, with a Stopped event and no step, or ends as it would have.
    void Progress(const HostCall& call);
    /// The largest value of a mask.
    static std::uint8_t Brightest(const Proc::ConstFramePtr& mask);
    /// The brush: a round one of a size, whose stamp holds its index and is rewritten in place for a new index; one
    /// that stamps a host's mask; and none, with which a tool that needs a brush refuses to start.
    void BrushCall(const HostCall& call);
    /// An effect whose statistics event the library sends itself, or leaves to the host: GetApplyStatistics is then
    /// empty, or that event, and only a sent event reaches the statistics handler.
    void ApplyStatisticsCall(const HostCall& call);
    void ApplyEffectCall(const HostCall& call);
    void StrokeCall(const HostCall& call);
    void StrayStrokeCall(const HostCall& call);
    void RecipeCall(const HostCall& call);

    // Shapes. (calls/Shapes.cpp)
    /// A background file, decoded and then removed, or one decoded before; or a cut-out merged into the picture.
    void BackgroundCall(const HostCall& call);
    /// The area that shapes are drawn on follows the picture of each new step, and is what the host sets.
    void Drawable(const HostCall& call);
    /// The catalogue of tools, by value and by name.
    static const std::vector<std::pair<IToolsId::Value, std::string>>& ToolCatalogue();
    static bool IsTiltShift(IToolsId::Value tool);
    /// The current tool in its three ways of being set, the catalogue's names, and a shape made after it, which
    /// carries it.
    void Tools(const HostCall& call);
    /// Sometimes a text, measured or not; then RefreshShapeItems asks the host to measure every text shape that has
    /// no measured size, and changes nothing.
    void RefreshShapes(const HostCall& call);
    void AddShapeCall(const HostCall& call);
    void ChangeShapeCall(const HostCall& call);
    void AddShapesCall(const HostCall& call);
    void RemoveShapesCall(const HostCall& call);
    void PasteCall(const HostCall& call);
    void ApplyShapesCall(const HostCall& call);
    void CopyPasteCall(const HostCall& call);

    // Files. (calls/Files.cpp)
    /// Saves the picture in a format, to a file or in memory, or to a folder that is not there, which fails.
    void SaveImage(const HostCall& call);
    static std::string MetadataOf(const MetadataSettings& metadata);
    /// After a save that wrote an image: it is the last save.
    void SavedAs(const ioPath& file, const std::string& extension);
    /// A second core handler, registered once or twice, hears each error once, and nothing after it is unregistered;
    /// a null handler is ignored. The error is that of reading a mask that is not there, which changes nothing.
    void CoreHandlers(const HostCall& call);
    void UISettings(const HostCall& call);
    /// The tracker: entries that exist stay, the error parameters give the picture's size, an event of the host's
    /// reaches the statistics handler once, and a shape's parameters replace what was there.
    void Tracker(const HostCall& call);
    /// A new object on `file` in a session folder of its own within `folder`, as a second window would open it.
    Ptr<ILumetra> OpenElsewhere(const TempDir& folder, const ioPath& file, const char* session) const;
    void SaveSessionCall(const HostCall& call);
    void SaveProjectCall(const HostCall& call);
    void SaveImageCall(const HostCall& call);
    void SetSavedCall(const HostCall& call);
    void FileInfoCall(const HostCall& call);

    // Threads. (calls/Threads.cpp)
    /// A handler that asks the getters when a run is applied and may start the next effect, which is then not waited
    /// for: it sees the new step and its picture, and the effect it starts runs on that picture as a step of its own.
    void FromHandler(const HostCall& call);
    void OtherThreadCall(const HostCall& call);

    HostOptions m_options;
    Editor m_editor;
    /// The model's pictures by their hash: those it computed, and those it could not, as the object showed them.
    mutable std::map<std::uint64_t, Proc::ConstFramePtr> m_pictures;
    /// What the host gave the tools last, which their getters must give back.
    Ptr<ISettingsPainter> m_painter;
    /// Steps whose last mask state the model did not see.
    std::set<std::uint32_t> m_unknownMasks;
    std::uint32_t m_brushSize = 0;
    std::ostringstream m_code;
    /// Whether the call being made has printed a statement of its own, such as a declaration of an argument.
    bool m_declares = false;
    /// The model: what every position of the history shows, and where the object is.
    std::vector<Snapshot> m_positions;
    std::size_t m_current = 0;
    Snapshot m_last;
    /// Transactions that are open, with what was shown when each began.
    int m_depth = 0;
    std::vector<Snapshot> m_begun;
    std::vector<Conf::FrameInfo> m_begunDrawable; ///< What GetDrawableFrameInfo gave at each begin.
    std::vector<Snapshot> m_outerPositions;
    std::size_t m_outerCurrent = 0;
    /// Whether an open transaction has moved the history in a way that the model does not follow step by step.
    bool m_tainted = false;
    /// Whether it has also changed a position in place, by a change that makes no undo step.
    bool m_inPlace = false;
    /// The lowest step that the open transactions went back to by an undo.
    std::uint32_t m_lowestInTransaction = 0;

    /// Where and how an image save writes.
    struct SaveTarget
    {
        std::string Name, Ext, Codec;
        std::string Describe() const { return Name + " as " + Ext + " with codec " + Codec; }
    };
    /// The files: what the opened one was encoded with, the settings of the last save that wrote an image, and the
    /// opened file's metadata as they were at the open.
    std::string m_openedCodec;
    SaveTarget m_saveAs;
    std::string m_metadata;
    /// The background files that have been decoded, by name, with their greys: the files themselves are gone.
    struct Background
    {
        std::uint32_t Width = 0, Height = 0;
        std::string Greys;
    };
    std::map<std::string, Background> m_backgrounds;
    /// What the host wrote into its own settings.
    std::map<std::string, std::string> m_uiSettings;
    /// The area that shapes are drawn on, where the model knows it.
    std::optional<Conf::FrameInfo> m_drawable;
};

} // namespace Dravik::Test::Random
