// The session object: its name and folder, the hold on its name through the ledger, and the tidying of temporaries.
#include "Core/Session.h"

#include "Core/Diagnostics.h"
#include "Core/SessionDetail.h"
#include "Undo/LumetraUndo.h"

#include <Lumetra/Exceptions.h>

#include <Dravik/Core/Files.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace Dravik::Lumetra {
namespace {

using detail::AsidePath;
using detail::IdentityOfDump;
using detail::kAsideName;
using detail::kDumpExtension;
using detail::kLedgerExtension;

/// A session's name leaves room for the files of this many sessions kept aside; past it, they are kept while the
/// folder takes their names.
constexpr int kMostKeptAside = 99;

/// Whether the files of a session of this name would be those that the library makes for another: the dump or the
/// ledger of a session kept aside, or a save's temporary file, which that session's start removes.
bool IsTakenByTheLibrary(const std::string& name)
{
    if (Core::IsTemporaryFileName(name))
        return true;
    const std::size_t aside = name.rfind(kAsideName);
    if (aside == std::string::npos)
        return false;
    const std::string_view rest = std::string_view(name).substr(aside + std::strlen(kAsideName));
    return rest.empty() || (rest.size() > 1 && rest[0] == '-' &&
                            std::ranges::all_of(rest.substr(1), [](char c) { return c >= '0' && c <= '9'; }));
}

/// The longest name of a file that a session makes, its own name left out.
std::string LongestSuffix()
{
    return std::string(kAsideName) + '-' + std::to_string(kMostKeptAside) +
           std::max(std::string(kDumpExtension), std::string(kLedgerExtension),
                    [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
}

/// "Cannot create temp folder", as the library has always said it, then the folder and the system's reason. The
/// platform's text names the folder and gives the reason after it; a text of another form is given whole.
std::string FolderFailure(const ioPath& folder, const std::exception& error)
{
    const std::string named = folder.utf8string() + ": ";
    const std::string description = GetDescription(error);
    const std::size_t at = description.find(named);
    const std::string reason = at == std::string::npos ? description : description.substr(at + named.size());
    return "Cannot create temp folder " + named + reason;
}

/// A name as a message can show it, with no NUL to cut it short.
std::string Shown(const std::string& name)
{
    std::string shown;
    for (const char c : name) {
        if (c == '\0')
            shown.append("\\0");
        else
            shown.push_back(c);
    }
    return shown;
}

/// The folder as the working folder of the moment places it, which a host may change later. Empty stays empty: no
/// session.
ioPath AbsoluteFolder(const ioPath& folder)
{
    if (folder.empty())
        return folder;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder.utf8string(), error);
    if (error)
        DRAVIK_THROW(IOExceptionSorvane(LumetraError::StorageFailed)
                     << TagDescription("The session folder " + folder.utf8string() +
                                       " cannot be placed in the working folder: " + error.message())
                     << TagFilename(folder.utf8string()));
    return absolute.string();
}

} // namespace

Session::Session(const ILumetra::Initializer& initializer)
    : m_productId(initializer.ProductID),
      m_version(initializer.VersionNumber),
      m_name(initializer.SessionName),
      m_folder(AbsoluteFolder(initializer.SessionFolder)),
      m_nameGenerator(initializer.NameGenerator ? initializer.NameGenerator : RecordFolder::RandomName)
{
    // The name is the stem of the session's files, which a path would put elsewhere.
    if (!m_name.empty() && !IsPlainFileName(m_name))
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput)
                     << TagDescription("The session name \"" + Shown(m_name) +
                                       "\" is not a file name: it may not be \".\" or \"..\", nor hold a separator, "
                                       "a drive or NUL"));
    if (!m_name.empty() && IsTakenByTheLibrary(m_name))
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput)
                     << TagDescription("The session name \"" + m_name + "\" is one that the library gives its own " +
                                       "files: it may not end in \"" + kAsideName + "\", nor in that and a number, " +
                                       "nor begin with \".saving-\""));
    // Each of its files must fit, or the session could not be held, saved or kept aside.
    if (const std::size_t longest = IsEnabled() ? Core::GetLongestFileName(m_folder) : SIZE_MAX;
        m_name.size() + LongestSuffix().size() > longest)
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput)
                     << TagDescription("The session name \"" + m_name + "\" is too long: with \"" + LongestSuffix() +
                                       "\" it names a file, and the folder takes names of up to " +
                                       std::to_string(longest) + " bytes"));
    if (!m_folder.empty()) {
        try {
            Core::CreateFolder(m_folder);
        } catch (const Core::IOException& error) {
            DRAVIK_THROW(IOExceptionSorvane(LumetraError::StorageFailed)
                         << TagDescription(FolderFailure(m_folder, error)) << TagFilename(m_folder.utf8string()));
        }
    }
    if (!IsEnabled())
        return;
    try {
        m_nameLock = LockName(&m_holdFailure);
    } catch (const Core::FileLockedException&) {
        DRAVIK_THROW(OpenExceptionSorvane() << TagDescription("The session " + m_name + " in " + m_folder.utf8string() +
                                                              " is in use by another editing object")
                                            << TagFilename(GetDumpPath().utf8string()));
    }
    if (m_nameLock)
        RemoveAbandonedTemporaries();
}

/// Another object on the session would take the records that this one needs for the leftovers of a crash. Null where
/// the ledger cannot be opened for writing: a holder keeps the ledger, so nobody holds a session whose ledger cannot be
/// created or written. Throws Core::FileLockedException while another object holds it.
std::unique_ptr<Core::FileLock> Session::LockName(std::string* failure) const
{
    try {
        auto lock = std::make_unique<Core::FileLock>(GetLedgerPath());
        // A ledger that can only be read is not held either, though the file system may have locks.
        const int unwritable =
            lock->Locks() || ::faccessat(AT_FDCWD, GetLedgerPath().c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
        if (unwritable == EACCES || unwritable == EROFS || unwritable == EPERM)
            DRAVIK_THROW(Core::IOException() << TagDescription("Cannot open " + GetLedgerPath().utf8string() + ": " +
                                                               std::generic_category().message(unwritable)));
        return lock;
    } catch (const Core::FileLockedException&) {
        throw;
    } catch (const Core::IOException& error) {
        LOG(WARNING) << GetDescription(error);
        if (failure)
            *failure = GetDescription(error);
        return nullptr;
    }
}

std::string Session::HoldAgain()
{
    if (!IsEnabled() || (m_nameLock && m_nameLock->StillHolds()))
        return {};
    std::shared_ptr<Core::FileLock> taken;
    std::string failure;
    try {
        taken = LockName(&failure);
    } catch (const Core::FileLockedException&) {
        return "the session " + m_name + " is in use by another editing object";
    }
    // Unheld, a save could replace the session of an object that holds it.
    if (!taken)
        return "the session " + m_name + " cannot be held: " + failure;
    // Free now is not free all along: another object may have taken the session, saved and let go meanwhile. The new
    // hold then goes again, and the lost one stays, so that the histories go on writing nothing. A dump that has gone
    // has nothing left to lose.
    if (const std::string found = IdentityOfDump(GetDumpPath()); !found.empty() && found != m_knownDump)
        return "the session " + m_name + " has been saved by another editing object since this one last saved it";
    m_nameLock = std::move(taken);
    ShareHold();
    return {};
}

void Session::ShareHold() const
{
    const std::scoped_lock lock(m_sharedHold->Mutex);
    m_sharedHold->Lock = m_nameLock;
}

/// A save that died leaves a temporary file beside its target, which a later save of that target removes. A start that
/// died keeping a session aside left one beside a name that no later save has: the next start keeps the session under
/// the next number. While this object holds the session no other saves these files, so that a temporary of theirs that
/// no save claims is a dead one's.
void Session::RemoveAbandonedTemporaries() const
{
    Core::RemoveAbandonedTemporaries(GetDumpPath());
    Core::RemoveAbandonedTemporaries(GetLedgerPath());
    // Up to the first number that is free, which is the one that a start that died at once would have used.
    for (int number = 1;; ++number) {
        const ioPath dump = AsidePath(m_folder, m_name, number, kDumpExtension);
        const ioPath ledger = AsidePath(m_folder, m_name, number, kLedgerExtension);
        Core::RemoveAbandonedTemporaries(dump);
        Core::RemoveAbandonedTemporaries(ledger);
        if (!dump.exists() && !ledger.exists())
            break;
    }
}

ioPath Session::GetDumpPath() const
{
    return m_folder / (m_name + kDumpExtension);
}

ioPath Session::GetLedgerPath() const
{
    return IsEnabled() ? m_folder / (m_name + kLedgerExtension) : ioPath();
}

Ptr<ILumetraUndo> Session::CreateHistory() const
{
    return CreateSessionHistory();
}

Ptr<LumetraUndo> Session::CreateSessionHistory() const
{
    ShareHold();
    // Where the folder has no locks nobody can tell, and the history writes as it would without a session. A session
    // that could not be held writes nothing until it is.
    const auto held = [shared = m_sharedHold, session = IsEnabled()] {
        const std::scoped_lock lock(shared->Mutex);
        if (!shared->Lock)
            return !session;
        return !shared->Lock->Locks() || shared->Lock->StillHolds();
    };
    return MakeRef<LumetraUndo>(m_folder, m_nameGenerator, LumetraUndo::kSwapThreshold, GetLedgerPath(), held);
}

} // namespace Dravik::Lumetra
