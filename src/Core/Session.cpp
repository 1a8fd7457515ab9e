#include "Core/Session.h"

#include "Core/Diagnostics.h"
#include "CoreUtil/SessionKeys.h"
#include "Helpers/ImageChecks.h"
#include "Undo/LumetraUndo.h"

#include <Lumetra/Exceptions.h>

#include <Dravik/Core/Files.h>
#include <Dravik/Proc/Effect.h>
#include <Dravik/Tavrin/Archive.h>
#include <Dravik/Tavrin/FormatHelper.h>
#include <Dravik/Tavrin/ImageLoader.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <span>
#include <string_view>

namespace Dravik::Lumetra {
namespace {

using Core::PropertySerializer;

constexpr const char* kDumpExtension = Settings::DUMP_EXTENSION;
constexpr const char* kLedgerExtension = Settings::LEDGER_EXTENSION;
/// Added to a session's name for the dump and ledger of its last session, which could not be restored.
constexpr char kAsideName[] = ".unrestorable";
/// A session's name leaves room for the files of this many sessions kept aside; past it, they are kept while the
/// folder takes their names.
constexpr int kMostKeptAside = 99;
constexpr char kDumpRoot[] = "LumetraDump";
constexpr char kVersionNumber[] = "VersionNumber";
constexpr char kFile[] = "File";
constexpr char kFormatCodec[] = "FormatCodec";
constexpr char kImageMetaData[] = "ImageMetaData";
constexpr char kSaveSettings[] = "SaveSettings";
constexpr char kBrushSettings[] = "BrushSettings";
constexpr char kPainterSettings[] = "PainterSettings";
constexpr char kUISettings[] = "UISettings";

/// Of a still picture, in microseconds.
constexpr std::int64_t kFrameDuration = 40000;

/// Random, because a counter would start again after a restore and name files that the session still needs.
std::string RandomFileName()
{
    std::random_device random;
    return "frame-" + std::to_string(std::uint64_t{random()} << 32 | random());
}

/// The name of the dump or the ledger of a session that is kept aside, numbered from 1.
ioPath AsidePath(const ioPath& folder, const std::string& session, int number, const char* extension)
{
    std::string name = session + kAsideName;
    if (number > 1)
        name.append(1, '-').append(std::to_string(number));
    return folder / name.append(extension);
}

/// What tells the dump's content from another's: empty for no dump.
std::string IdentityOf(std::span<const std::uint8_t> content)
{
    constexpr std::uint64_t kFnvOffset = 14695981039346656037ULL;
    constexpr std::uint64_t kFnvPrime = 1099511628211ULL;
    std::uint64_t hash = kFnvOffset;
    for (const std::uint8_t byte : content)
        hash = (hash ^ byte) * kFnvPrime;
    return std::to_string(content.size()) + ':' + std::to_string(hash);
}

/// A dump that cannot be read is none that this object knows.
std::string IdentityOfDump(const ioPath& dump)
{
    if (!dump.exists())
        return {};
    try {
        return IdentityOf(Core::ReadFile(dump)->GetBytes());
    } catch (const Core::IOException& error) {
        return "unreadable: " + GetDescription(error);
    }
}

/// The number of a session kept aside whose dump or ledger has this name, as AsidePath gives it; 0 for another name.
int AsideNumber(const std::string& session, const std::string& name, const char* extension)
{
    const std::string prefix = session + kAsideName;
    if (!name.starts_with(prefix) || !name.ends_with(extension))
        return 0;
    const std::string_view rest =
        std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - std::strlen(extension));
    if (rest.empty())
        return 1;
    constexpr std::size_t kMostDigits = 9;
    const std::string_view digits = rest.substr(1);
    if (rest[0] != '-' || digits.empty() || digits.size() > kMostDigits || digits[0] == '0' ||
        !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const int number = std::stoi(std::string(digits));
    return number > 1 ? number : 0;
}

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

bool SameContent(const ioPath& a, const ioPath& b)
{
    const Ptr<IBlob> first = Core::ReadFile(a);
    const Ptr<IBlob> second = Core::ReadFile(b);
    return std::ranges::equal(first->GetBytes(), second->GetBytes());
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

[[noreturn]] void Refuse(const std::string& description)
{
    DRAVIK_THROW(LumetraException() << TagDescription(description));
}

[[noreturn]] void RefuseProject(const ioPath& file, const std::string& cause)
{
    const std::string& name = file.utf8string();
    // The archive's own errors name the file already.
    const std::string description =
        cause.find(name) == std::string::npos ? "Cannot open " + name + ": " + cause : cause;
    DRAVIK_THROW(Tavrin::ImageLoaderException() << TagDescription(description) << TagFilename(name));
}

bool IsProject(const ioPath& file)
{
    using Tavrin::FormatHelper;
    return file.exists() &&
           FormatHelper::GetFormatDescriptionForExtension(file.extension().utf8string(), true).CodecID ==
               FormatHelper::FORMAT_PROJECT;
}

/// A document that has only the name to be saved under.
Document DocumentFor(const ioPath& file)
{
    Document document;
    document.SaveSettings.SetFileName(file.utf8string());
    if (const ioPath extension = file.extension(); !extension.empty())
        document.SaveSettings.SetFileExt(extension.utf8string().substr(1));
    return document;
}

/// Makes a decoded picture fit for the history, and returns the settings of the step that will hold it.
SettingsCore PrepareImage(Proc::FramePtr& frame, Document& document, const ILumetra::Initializer& initializer)
{
    const Ptr<Proc::IImageMetadata> metadata = document.Metadata.GetMetadata();
    frame = ToHistoryFormat(std::move(frame));

    SettingsCore step;
    step.SettingsEffects().PackageSettings().SetPackageName(EffectPackageNames::VAL_EFFECT_SETTINGS_PACKAGE_NAME_RESET);
    VLOG(30) << "Trying to check resolution";
    Helpers::CheckResolution(step, initializer.File, document.Codec->GetCodecID(), metadata);
    VLOG(30) << "Trying to check aspect";
    Helpers::CheckAspect(frame, step, frame, metadata);
    VLOG(30) << "Trying to check compression";
    Helpers::CheckCompression(document.Metadata);
    VLOG(30) << "Trying to check image size";
    Helpers::CheckImageSize(frame, frame, initializer.Width, initializer.Height);
    return step;
}

} // namespace

Proc::FramePtr DecodeImage(const Proc::FramePtr& initial, const ioPath& path, Ptr<const Conf::IFormatCodecVideo>& codec,
                           const Ptr<Proc::IImageMetadata>& metadata)
{
    // Asking for the history's own order of channels spares a second pass over a freshly opened picture.
    Core::PerformanceTimer timer;
    const Tavrin::ImageLoader loader(timer, Proc::SettingsColorspaceConverter({PixFmt::Rgb, PixFmt::Bgra}, true));
    return loader.LoadFrame(initial, path, codec, metadata);
}

Proc::FramePtr ToHistoryFormat(Proc::FramePtr frame)
{
    const Proc::SettingsColorspaceConverter formats({PixFmt::Rgb, PixFmt::Bgra, PixFmt::Bgrx}, true);
    return Proc::RunEffect(formats, std::move(frame));
}

Session::Session(const ILumetra::Initializer& initializer)
    : m_productId(initializer.ProductID),
      m_version(initializer.VersionNumber),
      m_name(initializer.SessionName),
      m_folder(initializer.SessionFolder),
      m_nameGenerator(initializer.NameGenerator ? initializer.NameGenerator : RandomFileName)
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
                         << TagDescription("The session folder cannot be made. " + GetDescription(error))
                         << TagFilename(m_folder.utf8string()));
        }
    }
    if (!IsEnabled())
        return;
    try {
        m_nameLock = LockName();
    } catch (const Core::FileLockedException&) {
        DRAVIK_THROW(OpenExceptionSorvane() << TagDescription("The session " + m_name + " in " + m_folder.utf8string() +
                                                              " is in use by another editing object")
                                            << TagFilename(GetDumpPath().utf8string()));
    }
    if (m_nameLock)
        RemoveAbandonedTemporaries();
}

/// Another object on the session would take the records that this one needs for the leftovers of a crash. Null where
/// the ledger cannot be opened: a holder keeps the ledger, so nobody holds a session whose ledger cannot be created.
/// Throws Core::FileLockedException while another object holds it.
std::unique_ptr<Core::FileLock> Session::LockName(std::string* failure) const
{
    try {
        return std::make_unique<Core::FileLock>(GetLedgerPath());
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

void Session::WriteDump(const std::string& text)
{
    Core::ReplaceFile(GetDumpPath(), text);
    m_knownDump = IdentityOf({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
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
    // Where the folder has no locks nobody can tell, and the history writes as it would without a session.
    const auto held = [shared = m_sharedHold] {
        const std::scoped_lock lock(shared->Mutex);
        return !shared->Lock || !shared->Lock->Locks() || shared->Lock->StillHolds();
    };
    return MakeRef<LumetraUndo>(m_folder, m_nameGenerator, LumetraUndo::kSwapThreshold, GetLedgerPath(), held);
}

Document Session::LoadSession(const ILumetra::Initializer& initializer, bool& restoring)
{
    // A project is no image: when it cannot be restored, opening it as one would only hide why.
    const bool project = IsProject(initializer.File);
    if (project && !IsEnabled())
        RefuseProject(initializer.File, "a project opens only with a session folder and a session name");
    try {
        if (project)
            DeserializeProject(initializer.File);

        if (IsEnabled() && GetDumpPath().exists()) {
            LOG(INFO) << "Trying to load last session";
            Core::Property dump;
            PropertySerializer::Deserialize(dump, Core::DataInputFile::Create(GetDumpPath()));
            if (dump.Name() != kDumpRoot)
                Refuse("Cannot load last session info");

            restoring = true;
            Document document =
                LoadSessionImpl(Tavrin::SerializerProperty::Create(dump), DocumentFor(initializer.File));
            if (dump.ChildExists(kUISettings))
                document.UISettings->CopyDataFrom(dump[kUISettings]);
            LOG(INFO) << "Last session loaded";
            m_knownDump = IdentityOfDump(GetDumpPath());
            ForgetDeletedAsides();
            return document;
        }
    } catch (const Tavrin::WrongPasswordException&) {
        RefuseProject(initializer.File, "it was saved under another ProductID");
    } catch (const std::exception&) {
        // Without a description, the exception's own words are still more than "unknown".
        const std::string reason = ReasonOf(std::current_exception());
        LOG(WARNING) << GetDumpPath() << ": " << reason;
        if (project)
            RefuseProject(initializer.File, reason);
        KeepAside(reason);
    }

    LOG(INFO) << "Trying to create new session";
    Document document = OpenImage(initializer);
    LOG(INFO) << "New session created";
    ForgetDeletedAsides();
    return document;
}

void Session::DeserializeProject(const ioPath& file) const
{
    const auto archive = Tavrin::BlobDeserializerZip::Create(file, Tavrin::SaltPassword(m_productId));
    const std::vector<std::string>& names = archive->GetEntryNames();
    if (!std::ranges::all_of(names, IsPlainFileName))
        Refuse("The project has an entry that would lie outside the session folder");
    if (std::ranges::count(names, Settings::SESSION) == 0)
        Refuse("The project has no session");
    std::string text;
    archive->ReadEntry(Settings::SESSION, Core::DataOutputString::Create(text));
    Core::Property dump = PropertySerializer::FromJson(text);

    // Only the records that the dump lists come out, each under a name that no file of the folder has: an entry
    // cannot stand in for another session's file or the host's.
    RecordFolder folder(m_folder, GetLedgerPath());
    folder.Reserve(GetDumpPath().filename().utf8string()); // Should the dump not be there yet.
    std::map<std::string, std::string> records;
    if (const std::shared_ptr<Core::Property> history = dump.FindChild(Settings::UNDO))
        LumetraUndo::RenameRecords(*history, [&](const std::string& entry) {
            if (entry == Settings::SESSION || std::ranges::count(names, entry) == 0)
                Refuse("The project lacks its record " + entry);
            const auto [record, added] = records.try_emplace(entry);
            if (added)
                record->second = folder.Reserve(m_nameGenerator());
            return record->second;
        });

    // The dump comes last: until all that it names is there, the folder still holds the session that it had.
    const RecordFolder::Names replaced = LumetraUndo::RecordsOfDump(GetDumpPath());
    try {
        // Written in place, as the history writes its records: what a crash leaves under a fresh name that the ledger
        // claims goes at the next start, where a temporary file beside it would stay for good.
        RecordFolder::Names unpackedNames;
        for (const auto& unpacked : records) {
            folder.Claim(unpacked.second);
            const Ptr<Core::IDataOutput> output = Core::DataOutputFile::Create(m_folder / unpacked.second);
            archive->ReadEntry(unpacked.first, output);
            output->Close();
            unpackedNames.insert(unpacked.second);
        }
        folder.Sync(unpackedNames);
        Core::ReplaceFile(GetDumpPath(), PropertySerializer::ToJson(dump));
    } catch (...) {
        for (const auto& [entry, record] : records)
            folder.Discard(record);
        throw;
    }
    // The session that the project replaces has gone, and its records with it.
    for (const std::string& record : replaced)
        if (std::ranges::none_of(records, [&](const auto& unpacked) { return unpacked.second == record; }))
            folder.Discard(record);
}

/// Copies the dump to a name that tells the host what it is, and lists its records in a ledger of its own, which spares
/// them: they stay until the host deletes them. The ledger comes first, so that from then on no start of the session
/// can tidy them away. The dump itself stays until the host has been told (see LetKeptDumpGo): a start that dies before
/// then leaves it for the next, which finds the copy made and tells of that one, so that no copy is left that the host
/// has not heard of.
void Session::KeepAside(const std::string& reason)
{
    const ioPath dump = GetDumpPath();
    const auto aside = [&](int number, const char* extension) {
        return AsidePath(m_folder, m_name, number, extension);
    };
    int number = 0;
    try {
        for (const std::string& name : Core::ListFiles(m_folder))
            if (const int kept = AsideNumber(m_name, name, kDumpExtension);
                kept > 0 && (number == 0 || kept < number) && SameContent(m_folder / name, dump))
                number = kept;
    } catch (const Core::IOException& error) {
        LOG(WARNING) << GetDescription(error); // Then it is kept again.
        number = 0;
    }
    if (number == 0) {
        number = 1;
        while (aside(number, kDumpExtension).exists() || aside(number, kLedgerExtension).exists())
            ++number;
    }
    const ioPath asideDump = aside(number, kDumpExtension);
    try {
        RecordFolder(m_folder, GetLedgerPath())
            .ListElsewhere(aside(number, kLedgerExtension), LumetraUndo::RecordsOfDump(dump));
        if (!asideDump.exists() || !SameContent(asideDump, dump))
            Core::ReplaceFile(asideDump, Core::ReadFile(dump)->GetBytes());
    } catch (const Core::IOException& error) {
        DRAVIK_THROW(IOExceptionSorvane(LumetraError::StorageFailed)
                     << TagDescription("The last session in " + dump.utf8string() + " cannot be restored (" + reason +
                                       "), nor kept aside: " + GetDescription(error)));
    }
    LOG(WARNING) << "The last session is kept as " << asideDump;
    m_keptDump = asideDump;
    m_restoreFailure = std::make_exception_ptr(
        OpenExceptionSorvane() << TagDescription("The last session cannot be restored: " + reason + ". It is kept as " +
                                                 asideDump.utf8string() + ", with its records, until it is deleted")
                               << TagFilename(asideDump.utf8string()));
}

void Session::LetKeptDumpGo()
{
    const ioPath kept = std::exchange(m_keptDump, {});
    const ioPath dump = GetDumpPath();
    try {
        // Unless a save of the new session has replaced it meanwhile.
        if (!kept.empty() && dump.exists() && SameContent(dump, kept) && !dump.remove())
            LOG(WARNING) << "Cannot remove " << dump;
    } catch (const Core::IOException& error) {
        LOG(WARNING) << GetDescription(error);
    }
}

/// A session kept aside lasts as long as its dump: once the host has deleted that, its records and its ledger go.
void Session::ForgetDeletedAsides() const
{
    const std::string prefix = m_name + kAsideName;
    for (const std::string& name : Core::ListFiles(m_folder)) {
        const ioPath ledger = m_folder / name;
        const std::string stem = ledger.stem().utf8string();
        const std::string_view number = std::string_view(stem).substr(std::min(stem.size(), prefix.size() + 1));
        const bool aside =
            stem.starts_with(prefix) && ledger.extension().utf8string() == kLedgerExtension &&
            (stem == prefix || (stem[prefix.size()] == '-' && !number.empty() &&
                                std::ranges::all_of(number, [](char c) { return c >= '0' && c <= '9'; })));
        if (!aside || (m_folder / (stem + kDumpExtension)).exists())
            continue;
        try {
            const Core::FileLock held(ledger); // Not while a session of that name is in use.
            RecordFolder(m_folder, ledger).Tidy();
        } catch (const Core::IOException& error) {
            LOG(WARNING) << GetDescription(error);
        }
    }
}

Document Session::LoadSessionImpl(const Tavrin::ReaderPtr& dump, Document document) const
{
    if (dump->Get(Settings::PRODUCT_ID, m_productId) != m_productId)
        Refuse("Cannot load another product session");
    if (dump->Get(kVersionNumber, "") != m_version)
        LOG(WARNING) << "Version was changed from last session";

    document.File = dump->Get(kFile, "");
    const auto codec = Conf::IFormatCodecVideo::Create();
    codec->SetProperties(PropertySerializer::FromJson(dump->Get(kFormatCodec, "")));
    document.Codec = codec;

    // Loading the current frames now makes a session whose files are gone fail here, where there is still a way out.
    const Ptr<LumetraUndo> history = CreateSessionHistory();
    document.History = history;
    dump->Get(Settings::UNDO, *history);
    document.History->GetVideo(kNoIndex);
    document.History->GetMaskVideo(kNoIndex);

    dump->Get(kImageMetaData, document.Metadata);
    dump->Get(kSaveSettings, document.SaveSettings);
    // A session that has been saved in another format goes on in that one, which its file name is for.
    if (document.SaveSettings.GetCodecID().empty())
        document.SaveSettings.SetCodecID(codec->GetCodecID());

    if (const Tavrin::ReaderPtr node = dump->GetChild(kBrushSettings)) {
        document.BrushSettings = MakeRef<SettingsBrush>();
        document.BrushSettings->Deserialize(node);
    }
    if (const Tavrin::ReaderPtr node = dump->GetChild(kPainterSettings)) {
        document.PainterSettings = ISettingsPainter::CreatePainterSettings(node->GetNodeClassId());
        document.PainterSettings->Deserialize(node);
    }
    // The session is restored, and all that its dump names is known, so what else it has left can go. Not before: a
    // session that cannot be restored is kept whole.
    history->TidyFolder();
    return document;
}

Document Session::OpenImage(const ILumetra::Initializer& initializer) const
{
    Document document = DocumentFor(initializer.File);
    document.File = initializer.File;
    VLOG(30) << "Trying to create image metadata";
    document.Metadata.CreateMetadata(initializer.File, nullptr);

    VLOG(30) << "Trying to decode image";
    Proc::FramePtr frame =
        DecodeImage(initializer.InitialFrame, initializer.File, document.Codec, document.Metadata.GetMetadata());
    frame->SetTimestamp(0);
    frame->SetDuration(kFrameDuration);
    document.Metadata.SetFormatCodecParameters(document.Codec);
    document.SaveSettings.SetCodecID(document.Codec->GetCodecID());

    VLOG(30) << "Trying to prepare image";
    const SettingsCore step = PrepareImage(frame, document, initializer);

    VLOG(30) << "Trying to create undo storage";
    const Ptr<LumetraUndo> history = CreateSessionHistory();
    // A dump that could not be used may yet name records; without one, none that the session has left is needed. One
    // that is kept aside lists its records elsewhere.
    if (!GetDumpPath().exists() || !m_keptDump.empty())
        history->TidyFolder();
    document.History = history;
    document.History->AddSettings(step, frame, nullptr, {});
    document.History->SetSaved(initializer.InitialSaveState != ILumetra::SaveState::Unsaved);
    return document;
}

std::string Session::WriteSessionDump(const Document& document, std::string* reason) const
try {
    Core::Property tree(kDumpRoot);
    const Tavrin::WriterPtr dump = Tavrin::SerializerProperty::Create(tree);
    dump->Set(Settings::PRODUCT_ID, m_productId);
    dump->Set(kVersionNumber, m_version);
    dump->Set(kFile, document.File.utf8string());
    dump->Set(kFormatCodec, PropertySerializer::ToJson(document.Codec->GetProperties()));
    if (document.History)
        dump->Set(Settings::UNDO, *document.History);
    dump->Set(kImageMetaData, document.Metadata);
    dump->Set(kSaveSettings, document.SaveSettings);
    if (document.BrushSettings)
        dump->Set(kBrushSettings, *document.BrushSettings);
    if (document.PainterSettings && document.PainterSettings->GetClassId() != SettingsPainter::CLASS_ID)
        dump->Set(kPainterSettings, *document.PainterSettings);
    tree.SetChild(kUISettings).CopyDataFrom(*document.UISettings);
    return PropertySerializer::ToJson(tree);
} catch (...) {
    LOG(ERROR) << DescribeCurrentException();
    if (reason)
        *reason = ReasonOf(std::current_exception());
    return {};
}

} // namespace Dravik::Lumetra
