// The session's dump: reading and writing it, unpacking projects, and keeping aside a session that cannot be restored.
#include "Core/Session.h"

#include "Core/Diagnostics.h"
#include "Core/SessionDetail.h"
#include "CoreUtil/SessionKeys.h"
#include "Undo/LumetraUndo.h"

#include <Lumetra/Exceptions.h>

#include <Dravik/Core/Files.h>
#include <Dravik/Tavrin/Archive.h>
#include <Dravik/Tavrin/FormatHelper.h>
#include <Dravik/Tavrin/ImageLoader.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <string_view>

namespace Dravik::Lumetra {
namespace detail {

ioPath AsidePath(const ioPath& folder, const std::string& session, int number, const char* extension)
{
    std::string name = session + kAsideName;
    if (number > 1)
        name.append(1, '-').append(std::to_string(number));
    return folder / name.append(extension);
}

std::string IdentityOf(std::span<const std::uint8_t> content)
{
    constexpr std::uint64_t kFnvOffset = 14695981039346656037ULL;
    constexpr std::uint64_t kFnvPrime = 1099511628211ULL;
    std::uint64_t hash = kFnvOffset;
    for (const std::uint8_t byte : content)
        hash = (hash ^ byte) * kFnvPrime;
    return std::to_string(content.size()) + ':' + std::to_string(hash);
}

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

} // namespace detail

namespace {

using Core::PropertySerializer;
using detail::AsidePath;
using detail::DocumentFor;
using detail::IdentityOf;
using detail::IdentityOfDump;
using detail::kAsideName;
using detail::kDumpExtension;
using detail::kLedgerExtension;

constexpr char kDumpRoot[] = "LumetraDump";
constexpr char kVersionNumber[] = "VersionNumber";
constexpr char kFile[] = "File";
constexpr char kFormatCodec[] = "FormatCodec";
constexpr char kImageMetaData[] = "ImageMetaData";
constexpr char kSaveSettings[] = "SaveSettings";
constexpr char kBrushSettings[] = "BrushSettings";
constexpr char kPainterSettings[] = "PainterSettings";
constexpr char kUISettings[] = "UISettings";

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

bool SameContent(const ioPath& a, const ioPath& b)
{
    const Ptr<IBlob> first = Core::ReadFile(a);
    const Ptr<IBlob> second = Core::ReadFile(b);
    return std::ranges::equal(first->GetBytes(), second->GetBytes());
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

} // namespace

void Session::WriteDump(const std::string& text)
{
    Core::ReplaceFile(GetDumpPath(), text);
    m_knownDump = IdentityOf({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

Document Session::LoadSession(const ILumetra::Initializer& initializer, bool& restoring)
{
    // A project is no image: when it cannot be restored, opening it as one would only hide why.
    const bool project = IsProject(initializer.File);
    if (project && !IsEnabled())
        RefuseProject(initializer.File, "a project opens only with a session folder and a session name");
    // Restoring would take the session on without its hold, as another object that cannot hold it may do at the same
    // time: the object starts afresh, and the folder stays as it is.
    if (IsUnheld()) {
        if (project)
            RefuseProject(initializer.File, "the session " + m_name + " cannot be held: " + m_holdFailure);
        m_restoreFailure = std::make_exception_ptr(
            OpenExceptionSorvane() << TagDescription("The session " + m_name + " in " + m_folder.utf8string() +
                                                     " cannot be held, and is not restored: " + m_holdFailure)
                                   << TagFilename(GetLedgerPath().utf8string()));
        return OpenImage(initializer);
    }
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
