#pragma once

// What the child process of the crash tests does to one folder, shared by the child and the tests that check it.

#include "support/Editor.h"

#include <Lumetra/ILumetra.h>

#include <string>

namespace Dravik::Test::Crash {

/// What the child saves after its edit. The folder holds, from an earlier child, an image, a project and a session,
/// which it changes: it undoes the one step of the session and blurs the picture instead.
enum class Target
{
    Image,
    Project,
    Session,
    FirstSession, ///< The session, but its dump has been deleted: the child starts a new one.
    OpenProject,  ///< Not a save: the child opens the project, which unpacks into the session folder and replaces it.
};

inline constexpr Target kTargets[] = {Target::Image, Target::Project, Target::Session, Target::FirstSession,
                                      Target::OpenProject};

/// The child's arguments: the folder, then this stage or the name of a target.
inline constexpr char kPrepare[] = "prepare";

/// The child prints this line just before it saves.
inline constexpr char kSaving[] = "saving";

/// Stages that save nothing of their own. This one prints kSaving, creates the object as a host starts, and reports an
/// OpenOutcome; the two below print kSaving once they hold the session.
inline constexpr char kOpen[] = "open";
/// Saves the session and holds it until its input ends.
inline constexpr char kHold[] = "hold";
/// Under a file-size limit, with SIGXFSZ at its default, saves the session and then adds steps until the history swaps
/// frames out; reports a SessionOutcome and the error events.
inline constexpr char kLimited[] = "limited";
/// Followed by the name of a ChildMaker: saves the session, makes a child in that way that does not exec and waits for
/// the end of its input, prints that child's process id after kSaving, and waits for the end of its own input.
inline constexpr char kForkHolder[] = "fork-";
/// Followed by the name of a ChildMaker: as kForkHolder, but releases the object once it has made the child, before
/// it prints kSaving.
inline constexpr char kForkReleaser[] = "release-";

/// Creates the object as "open" does, and keeps it until its input ends. Prints kSaving once it has been created, then
/// what "open" prints and, before the report, a kStep line with the object's step. Its report's error names are those
/// of the events that FinishSessionRestore gave.
inline constexpr char kLook[] = "look";
/// As kLook, as the user nobody, who cannot write what the test, as root, has made.
inline constexpr char kLookAsNobody[] = "look-nobody";
/// Of "look": begins the line that gives the object's step.
inline constexpr char kStep[] = "step";
/// Saves the session after ReplaceCurrent has put a blurred picture in place of its current one.
inline constexpr char kReplace[] = "replace";

/// Of "open": begins a line that names a file that a "RESTORE" event named, printed before the report.
inline constexpr char kTold[] = "told";

enum class OpenOutcome
{
    Opened = 0,
    InUse = 1, ///< Another object holds the session.
};

/// What the child reports for a session save or a project's opening.
enum class SessionOutcome
{
    Saved = 0,
    Threw = 1,
    Fatal = 2, ///< It returned, and the next call reported the fatal error.
};

inline const char* NameOf(Target target)
{
    constexpr const char* kNames[] = {"image", "project", "session", "first_session", "open_project"};
    return kNames[static_cast<int>(target)];
}

/// Whether the child changes the session rather than a file; it then reports a SessionOutcome.
inline bool ChangesSession(Target target)
{
    return target == Target::Session || target == Target::FirstSession || target == Target::OpenProject;
}

inline constexpr char kSessionName[] = "session";

inline ioPath SessionFolder(const ioPath& folder)
{
    return folder / "work";
}

inline ioPath DumpPath(const ioPath& folder)
{
    return SessionFolder(folder) / (std::string(kSessionName) + ".json");
}

inline ioPath ImagePath(const ioPath& folder)
{
    return folder / "out.png";
}

inline ioPath ProjectPath(const ioPath& folder)
{
    return folder / "out.lumetra";
}

/// Large enough that a save takes a while, which gives a kill at a random moment something to hit.
inline Lumetra::ILumetra::Initializer SetupFor(const ioPath& folder, const std::string& sessionName = kSessionName)
{
    constexpr std::uint32_t kWidth = 900;
    constexpr std::uint32_t kHeight = 600;
    Lumetra::ILumetra::Initializer setup;
    setup.ProductID = "test";
    setup.SessionName = sessionName;
    setup.SessionFolder = SessionFolder(folder);
    setup.File = folder / "photo.png";
    setup.InitialFrame = NoiseFrame(PixFmt::Rgb, kWidth, kHeight);
    return setup;
}

} // namespace Dravik::Test::Crash
