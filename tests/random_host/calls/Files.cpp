// The calls of files and sessions, and of the host's handlers and settings.

#include "random_host/Host.h"

namespace Dravik::Test::Random {

// The fields of the call pick the variant: B the format, C whether the folder exists, D whether
// the bytes stay in memory. With B = 6, C = 10 and D = 1, 6 % 4 gives "bmp", 10 % 5 is 0, and the
// save goes to "absent/picture.bmp", which has to fail.
void Host::SaveImage(const HostCall& call)
{
    constexpr const char* kFormats[] = {"png", "jpg", "bmp", "tif"};
    const char* format = kFormats[call.B % std::size(kFormats)];
    const bool missing = call.C % 5 == 0;
    const std::string name = missing ? "absent/picture." + std::string(format) : "picture." + std::string(format);
    LUMETRA_HOST_STATEMENT((EditorText(), LUMETRA_WRITTEN(name)), const ioPath file = m_editor.Folder / ioPath(name));
    LUMETRA_HOST_STATEMENT((), const SettingsSave settings = SaveTo(file));
    // This branch comes before any use of missing, so an in-memory save has to succeed even when
    // the path names a folder that does not exist. It leaves m_saveAs alone, since no file was
    // written.
    if (call.D % 3 == 0) {
        // In memory: the encoded bytes come back, and nothing about the document changes.
        LUMETRA_HOST_STATEMENT((), ICoreEventHandler::SavedEvent result);
        const Outcome outcome = LUMETRA_HOST_CALL(editor->GetIO().SaveToFile(result, editor->GetVideo(), settings));
        Expect(!outcome.Refused() && result.Blob && result.Blob->GetSize() > 0,
               "SaveToFile encodes the picture in memory", outcome.What);
        CheckFileInfo();
        Settle({}, false);
        return;
    }
    // Read before the save, because a failed save must leave the flag as it was, and the document
    // may be in either state here.
    const bool wasSaved = Object().GetIO().IsSaved();
    // Starts as Failed, so a call that throws before it gives a status cannot pass for Saved or
    // FileError.
    ILumetraIO::SaveStatus status = ILumetraIO::SaveStatus::Failed;
    const Outcome outcome = LUMETRA_HOST_RESULT(status, editor->GetIO().Save(settings));
    if (missing) {
        Expect(status == ILumetraIO::SaveStatus::FileError && outcome.Errors.size() == 1 &&
                   outcome.Errors[0].starts_with("SAVE") && Object().GetIO().IsSaved() == wasSaved,
               "a save to a folder that is not there gives FileError and one \"SAVE\" event, and leaves IsSaved",
               outcome.What);
    } else {
        Expect(status == ILumetraIO::SaveStatus::Saved && !outcome.Refused() && file.exists(),
               "an image saves to its file", outcome.What);
        Expect(Object().GetIO().IsSaved(), "after an image save the document is saved");
        // Only a save that reached its file is recorded, and before CheckFileInfo below. After a
        // failed save m_saveAs still describes the one before it.
        SavedAs(file, format);
    }
    CheckFileInfo();
    Settle({}, false);
}

std::string Host::MetadataOf(const MetadataSettings& metadata)
{
    return Core::PropertySerializer::ToJson(Save(metadata));
}

// The codec is looked up from the extension, so the three values of m_saveAs belong together and
// are replaced together.
void Host::SavedAs(const ioPath& file, const std::string& extension)
{
    m_saveAs = {file.utf8string(), extension,
                Tavrin::FormatHelper::GetFormatDescriptionForExtension(extension, false).CodecID};
}

// Provokes the same error twice, once with the extra handler registered and once after it is
// unregistered, and compares what that handler heard with the errors in the outcome.
void Host::CoreHandlers(const HostCall& call)
{
    struct Handler final : ICoreEventHandler
    {
        // Guards Names, so that an event raised on another thread cannot collide with Take.
        std::mutex Mutex;
        std::vector<std::string> Names;
        void OnThrow(const ThrowEvent& event) override
        {
            const std::lock_guard lock(Mutex);
            Names.push_back(event.Name);
        }
        void OnSaved(const SavedEvent&) override {}
        std::vector<std::string> Take()
        {
            const std::lock_guard lock(Mutex);
            // Leaves Names empty, so each Take returns only the events since the one before. The
            // last check relies on this: the error heard earlier must not be counted again.
            return std::exchange(Names, {});
        }
    } extra;
    const bool twice = call.A % 2 == 0;
    ILumetraEventHandlerRegistrator& registrator = Object().GetEventHandlerRegistrator();
    Say(std::string("// A second core handler, registered through editor->GetEventHandlerRegistrator()") +
        (twice ? " twice" : "") + ", and a null one.");
    // Constructing it registers the handler, so the call below is a second registration of the
    // same object. It is declared after extra and therefore destroyed before the handler it refers
    // to.
    Registration<Handler> registration(registrator, extra);
    if (twice)
        registration.Register();
    // The null handler stays part of the test for both reads below: neither may be disturbed by
    // it.
    registrator.RegisterCoreEventHandler(nullptr);
    // Reading a mask file that does not exist is a cheap way to raise exactly one error, named
    // "READ_MASK".
    const auto readAbsent = [&] { return LUMETRA_HOST_CALL(editor->GetIO().ReadMask(editor.Folder / "absent.pgm")); };
    const Outcome heard = readAbsent();
    const std::vector<std::string> first = extra.Take();
    Expect(heard.Errors.size() == 1 && first.size() == 1 && first[0] == "READ_MASK",
           "every core handler hears an error once, however often it was registered",
           std::to_string(heard.Errors.size()) + " and " + std::to_string(first.size()) + " events");
    Say("editor->GetEventHandlerRegistrator().UnregisterCoreEventHandler(&extra);");
    // A single call has to be enough even when the handler was registered twice, as the empty Take
    // below demands.
    registration.Unregister();
    const Outcome after = readAbsent();
    Expect(after.Errors.size() == 1 && extra.Take().empty(),
           "an unregistered core handler hears no later event, and the others still do");
    Settle({}, false);
}

void Host::UISettings(const HostCall& call)
{
    // Six keys only, so later calls overwrite earlier values as well as add new ones: A = 13
    // writes "host1" again after A = 1 or 7.
    const std::string key = "host" + std::to_string(call.A % 6), value = std::to_string(call.B);
    LUMETRA_HOST_CALL(editor->GetUISettings()->Set(key, value), Written{"key", "\"" + key + "\""},
                      Written{"value", "std::string(\"" + value + "\")"});
    // The model keeps the value for longer than this call: the checks after a restored session and
    // a reopened project compare the settings again.
    m_uiSettings[key] = value;
    CheckUISettings(Object(), "GetUISettings keeps what the host wrote into it");
    Settle({}, false);
}

void Host::Tracker(const HostCall& call)
{
    LUMETRA_HOST_STATEMENT((EditorText()), ILumetraTracker& tracker = m_editor->GetTracker());
    const Snapshot& model = Shown();
    // One value goes under a key of the host's own and under one that the tracker knows, to show
    // that TrackFileSaved overwrites neither.
    const std::string kept = "host " + std::to_string(call.A);
    LUMETRA_HOST_STATEMENT((LUMETRA_WRITTEN(kept)),
                           ILumetraTracker::Parameters facts{
                               {"HOST_ENTRY", kept}, {StatisticsVocabulary::KEY_SAVING_IMAGE_ADDED_EDITED, kept}});
    ILumetraTracker::Parameters errors;
    const std::string hostValue = std::to_string(call.B);
    LUMETRA_HOST_STATEMENT((LUMETRA_WRITTEN(hostValue)),
                           const ILumetraTracker::Parameters own{{"HOST_KEY", hostValue}});
    const std::string event = "HOST_EVENT_" + std::to_string(call.C % 7);
    const Outcome outcome = LUMETRA_HOST_BLOCK((LUMETRA_WRITTEN(event), LUMETRA_KEPT(errors)), {
        tracker.TrackFileSaved(facts);
        errors = tracker.GetErrorParameters();
        tracker.SendStatistics(event, own);
    });
    Expect(!outcome.Refused(), "the tracker answers", outcome.What);
    Expect(facts.at("HOST_ENTRY") == kept && facts.at(StatisticsVocabulary::KEY_SAVING_IMAGE_ADDED_EDITED) == kept,
           "TrackFileSaved leaves the entries that exist");
    // A missing key becomes the text "absent", which fails the comparison with a size and shows in
    // the message, where at() of the map would throw.
    const auto at = [&](const char* key) {
        const auto found = errors.find(key);
        return found == errors.end() ? std::string("absent") : found->second;
    };
    // Either answer is accepted: an error entry, or the file name together with the width and
    // height of the snapshot taken before the call.
    Expect(errors.contains(StatisticsVocabulary::KEY_ERROR) ||
               (errors.contains(StatisticsVocabulary::KEY_FILE_NAME) &&
                at(StatisticsVocabulary::KEY_WIDTH) == std::to_string(model.Width) &&
                at(StatisticsVocabulary::KEY_HEIGHT) == std::to_string(model.Height)),
           "GetErrorParameters gives the file name and size of the picture, or the reason why not",
           at(StatisticsVocabulary::KEY_WIDTH) + "x" + at(StatisticsVocabulary::KEY_HEIGHT));
    // The values must equal own exactly, so an entry that the tracker added or dropped would fail
    // here too.
    Expect(outcome.Statistics.size() == 1 && outcome.Statistics[0].Name == event &&
               outcome.Statistics[0].Values == own && outcome.Statistics[0].Once,
           "SendStatistics passes a host's event to OnStatisticsOnce",
           std::to_string(outcome.Statistics.size()) + " events");

    // A shape of the history, or one that is not in it, which is refused.
    const std::uint64_t count = Object().GetShapeCount(ShapeType::All);
    // The range goes one past the last shape. With 3 shapes, D = 6 gives 2, the last one, and D =
    // 7 gives 3, the refused case; with no shapes every call is the refused case.
    const std::uint32_t index = static_cast<std::uint32_t>(call.D % (count + 1));
    // GetShapeInfo is asked only for an index that exists; otherwise a new rectangle stands in as
    // the shape that the history does not hold.
    LUMETRA_HOST_STATEMENT((EditorText(), LUMETRA_WRITTEN(index), LUMETRA_WRITTEN(count)),
                           const ShapeInfo shape = index < count
                                                       ? ShapeInfo(m_editor->GetShapeInfo(index, kNoIndex).GetImpl())
                                                       : RectangleInfo::Create(IToolsId::Value::NONE));
    // Filled beforehand to tell replacing from merging: here the entry has to disappear, while
    // TrackFileSaved above had to keep it.
    LUMETRA_HOST_STATEMENT((LUMETRA_WRITTEN(kept)), ILumetraTracker::Parameters parameters{{"HOST_ENTRY", kept}});
    std::string kind;
    const Outcome preset = LUMETRA_HOST_RESULT(kind, tracker.GetPresetParameters(shape, parameters));
    if (index >= count) {
        ExpectInvalidInput(preset, "GetPresetParameters refuses a shape that is not in the history with InvalidInput");
    } else {
        Expect(!preset.Refused(), "GetPresetParameters answers for a shape of the history", preset.What);
        Expect(!parameters.contains("HOST_ENTRY"), "GetPresetParameters replaces the parameters by the shape's",
               "for a shape of kind \"" + kind + "\"");
        const ShapeType type = shape->GetShapeType();
        // Checks both directions: a lasso or a cut-out must give an empty kind, and every other
        // shape a name.
        Expect(kind.empty() == (type == ShapeType::Lasso || type == ShapeType::Foreground),
               "GetPresetParameters names the shape's kind, and only a cut-out's and a lasso's not", kind);
    }
    Settle({}, false);
}

// Opens the file in a second object, apart from the one under test. Its session lives inside the
// given folder, so the caller must keep that TempDir for as long as the returned object.
Ptr<ILumetra> Host::OpenElsewhere(const TempDir& folder, const ioPath& file, const char* session) const
{
    ILumetra::Initializer setup;
    setup.ProductID = m_editor.Setup.ProductID;
    setup.SessionFolder = folder / "work";
    setup.SessionName = session;
    setup.File = file;
    const Ptr<ILumetra> opened = ILumetra::Create(setup);
    opened->GetIO().FinishSessionRestore();
    return opened;
}

void Host::SaveSessionCall(const HostCall& call)
{
    // Now and then the session folder has gone, as when a cleaner of temporary files took it: the save makes
    // it again, and the pictures it needs are still in memory, since none is large enough to swap.
    // Only the background in use stays in memory, so the folder goes only while there is no other.
    if (call.A % 4 == 1 && m_backgrounds.size() <= 1) {
        LUMETRA_HOST_STATEMENT((EditorText()),
                               std::filesystem::remove_all(m_editor->GetIO().GetSessionFolder().c_str()));
    }
    const Outcome outcome = LUMETRA_HOST_CALL(editor->GetIO().SaveSession());
    Expect(!outcome.Refused(), "a session saves", outcome.What);
    Settle(outcome, false);
    if (m_depth > 0 && m_options.CheckSessions)
        CheckSessionInTransaction();
    // Runs even when CheckSessions is off; that option governs only the check inside a transaction
    // and the restore below.
    if (m_depth == 0)
        CheckSessionRecords();
    if (m_depth > 0 || !m_options.CheckSessions)
        return;
    // A new object restores the session at the same step, with the same pictures, selection, shapes and steps
    // to redo; the host goes on with it.
    Say("editor.Open(); // Releases the object and restores the session in a new one.");
    // Released first, because assigning the new object directly would run Create while the old one
    // still held the same session.
    m_editor.Object = nullptr;
    m_editor.Object = ILumetra::Create(m_editor.Setup);
    Object().GetIO().FinishSessionRestore();
    // The log was registered with the released object, so the new one needs it again. Take then
    // drops whatever was logged up to here, so that it is not counted towards the next call.
    Object().RegisterCoreEventHandler(&m_editor.Log);
    Object().RegisterDrawerEventHandler(&m_editor.Log);
    m_editor.Log.Take();
    // The restored tool is a new object, with the settings of the one saved.
    m_painter = nullptr;
    CheckWholeHistory(Object());
    LoadShapePixels();
    // Cleared because the value was learned from the object that is gone.
    m_drawable.reset();
    CheckFileInfo();
    CheckUISettings(Object(), "the host's settings are saved and restored with the session");
    CheckBackgrounds("a background is saved with the history");
}

void Host::SaveProjectCall(const HostCall&)
{
    LUMETRA_HOST_STATEMENT((EditorText()), const ioPath project = m_editor.Folder / "work.lumetra");
    LUMETRA_HOST_STATEMENT((), const SettingsSave settings = SaveTo(project));
    ILumetraIO::SaveStatus status = ILumetraIO::SaveStatus::Failed;
    const Outcome outcome = LUMETRA_HOST_RESULT(status, editor->GetIO().Save(settings));
    Expect(status == ILumetraIO::SaveStatus::Saved && !outcome.Refused(), "a project saves", outcome.What);
    Settle(outcome, false);
    // A new object on the project, in a session folder of its own, gives the same picture.
    TempDir other;
    Say("// A new object opens the project, in another session folder, and shows the same picture.");
    const Ptr<ILumetra> opened = OpenElsewhere(other, project, "project");
    const FramePtr shown = opened->GetVideo();
    Expect(shown != nullptr, "GetVideo is null outside the fatal state");
    // An undo, redo or reset inside an open transaction sets m_tainted, and then the pictures are
    // not required to match.
    Expect(HashOf(shown) == m_last.Picture || (m_depth > 0 && m_tainted), "a reopened project gives the same picture");
    CheckUISettings(*opened, "a project holds the host's settings");
    CheckFileInfo();
}

// Two calls in three go to SaveImage, with its own variants; A = 3 saves a copy and A = 4 does
// not.
void Host::SaveImageCall(const HostCall& call)
{
    if (call.A % 3 != 0) {
        SaveImage(call);
        return;
    }
    // Filled by SaveCopy, which chooses the name itself. Only the name in m_saveAs changes
    // afterwards; extension and codec stay those of the last save.
    LUMETRA_HOST_STATEMENT((), ioPath copy);
    ILumetraIO::SaveStatus status = ILumetraIO::SaveStatus::Failed;
    const Outcome outcome = LUMETRA_HOST_RESULT(status, editor->GetIO().SaveCopy(copy));
    Expect(status == ILumetraIO::SaveStatus::Saved && !outcome.Refused(), "a copy of the picture saves", outcome.What);
    Expect(Object().GetIO().IsSaved(), "after an image save the document is saved");
    // The copy goes through Save, under a free name beside the last one: it is the last save.
    m_saveAs.Name = copy.utf8string();
    CheckFileInfo();
    Settle(outcome, false);
}

void Host::SetSavedCall(const HostCall& call)
{
    // Whether the document is saved is not a change that a transaction takes back: asked outside one.
    if (m_depth > 0)
        return;
    // Sets the flag either way, so a document with changes can be declared saved and a saved one
    // unsaved.
    const bool saved = call.A % 2 == 0;
    LUMETRA_HOST_CALL(editor->GetIO().SetSaved(saved), LUMETRA_WRITTEN(saved));
    Expect(Object().GetIO().IsSaved() == saved, "IsSaved answers what SetSaved set");
    Settle({}, false);
}

void Host::FileInfoCall(const HostCall&)
{
    Say("// The file getters.");
    CheckFileInfo();
    Settle({}, false);
}

} // namespace Dravik::Test::Random
