// Opens any file as a project, which unpacks into an empty session folder.
//
// An archive's entries are encrypted and authenticated, so changed bytes inside one only test the check. The input is
// therefore either a whole file (after a first byte 'R') or a list of entries that are packed with the right password:
// then the names, the set of entries and their content reach the code that unpacks and restores them.
//     entry: name length (1 byte), name, content length (2 bytes, little-endian), content

#include "Session.h"

#include <Dravik/Core/Blob.h>
#include <Dravik/Core/Streams.h>
#include <Dravik/Tavrin/Archive.h>

using namespace Dravik;

namespace {

constexpr std::uint8_t kRawArchive = 'R';
constexpr std::uint8_t kEntries = 'E'; ///< Or any other byte.

std::string PackEntries(std::span<const std::uint8_t> data)
{
    const Ptr<Tavrin::IBlobSerializer> archive =
        Tavrin::BlobSerializerZip::Create(Tavrin::SaltPassword(Fuzz::kProduct));
    std::size_t at = 0;
    const auto take = [&](std::size_t count) {
        const std::size_t begin = std::min(at, data.size());
        at = std::min(at + count, data.size());
        return std::string(reinterpret_cast<const char*>(data.data()) + begin, at - begin);
    };
    bool any = false;
    while (at < data.size()) {
        const std::string name = take(static_cast<std::uint8_t>(take(1)[0]));
        const std::string length = take(2) + std::string(2, '\0');
        const std::string content = take(static_cast<std::uint8_t>(length[0]) |
                                         static_cast<std::size_t>(static_cast<std::uint8_t>(length[1])) << 8);
        const Ptr<Core::IDataOutput> entry = archive->CreateEntry(name);
        entry->Write(content.data(), content.size());
        entry->Close();
        any = true;
    }
    if (!any)
        return {};
    const Ptr<IBlob> packed = archive->Finish();
    return {reinterpret_cast<const char*>(packed->GetBytes().data()), packed->GetSize()};
}

/// The template's project as a list of entries.
std::string EntriesSeed()
{
    const std::filesystem::path file = Fuzz::WorkFolder() / "seed-entries.lumetra";
    Fuzz::WriteFile(file, Fuzz::GetTemplate().Project);
    const auto archive = Tavrin::BlobDeserializerZip::Create(file.string(), Tavrin::SaltPassword(Fuzz::kProduct));
    std::string seed(1, static_cast<char>(kEntries));
    for (const std::string& name : archive->GetEntryNames()) {
        std::string content;
        archive->ReadEntry(name, Core::DataOutputString::Create(content));
        seed += static_cast<char>(name.size()) + name;
        seed += static_cast<char>(content.size() & 0xff);
        seed += static_cast<char>(content.size() >> 8);
        seed += content;
    }
    return seed;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    Fuzz::Silence((*argv)[0]);
    Fuzz::WriteSeed(static_cast<char>(kRawArchive) + Fuzz::GetTemplate().Project, EntriesSeed());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    std::string archive;
    try {
        archive = data[0] == kRawArchive ? std::string(reinterpret_cast<const char*>(rest.data()), rest.size())
                                         : PackEntries(rest);
    } catch (const Exception&) {
        return 0; // Names that no archive can hold: this is the harness failing, not the library.
    }

    const std::filesystem::path folder = Fuzz::WorkFolder() / "project";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    const std::filesystem::path file = folder / "input.lumetra";
    Fuzz::WriteFile(file, archive);
    Fuzz::Exercise(Fuzz::Setup(folder / "session", file));
    return 0;
}
