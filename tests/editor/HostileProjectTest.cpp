// Projects that were made to harm: what opening them may unpack.

#include "editor/SaveSupport.h"

namespace Dravik::Lumetra {
namespace {

using namespace Saving;
using namespace Test;
using namespace Proc;
using testing::ElementsAre;
using testing::IsEmpty;
using Status = ILumetraIO::SaveStatus;

using Entries = std::vector<std::pair<std::string, std::string>>;

/// A project saved from a picture: its entries, decrypted and in order, and the picture.
std::pair<Entries, FramePtr> MakeProject()
{
    Editor editor(Picture(3));
    editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
    const ioPath project = editor.Folder / "made.lumetra";
    EXPECT_EQ(editor->GetIO().Save(SaveTo(project)), Status::Saved);
    // The password comes from the ProductID that the editor saved with; Pack uses "test", which
    // has to match the ProductID of the editor that opens its result.
    const auto archive = Tavrin::BlobDeserializerZip::Create(project, Tavrin::SaltPassword(editor.Setup.ProductID));
    Entries entries;
    for (const std::string& name : archive->GetEntryNames())
        archive->ReadEntry(name, Core::DataOutputString::Create(entries.emplace_back(name, "").second));
    return {entries, editor->GetVideo()};
}

void Pack(const ioPath& project, const Entries& entries)
{
    const auto archive = Tavrin::BlobSerializerZip::Create(Tavrin::SaltPassword("test"));
    for (const auto& [name, content] : entries)
        archive->CreateEntry(name)->Write(content.data(), content.size());
    Core::ReplaceFile(project, archive->Finish()->GetBytes());
}

std::uint32_t Crc32(std::string_view data)
{
    constexpr std::uint32_t kPolynomial = 0xEDB88320;
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : data) {
        // Without the cast a char of 0x80 or more could be sign-extended and flip the upper 24
        // bits too.
        crc ^= static_cast<std::uint8_t>(c);
        // 0U - 1U is all ones and 0U - 0U is zero, so the polynomial is mixed in just when the bit
        // shifted out is 1. For empty data no round runs and the result is ~0xFFFFFFFF, which is
        // 0.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (kPolynomial & (0U - (crc & 1U)));
    }
    return ~crc;
}

/// The zip archive that a common tool writes by default: stored, and not encrypted.
void PackPlain(const ioPath& project, const Entries& entries)
{
    // Appends the low bytes of the value, lowest first, as zip wants them: put(out, 0x800, 2)
    // appends 00 and 08. The value has 64 bits because the six attribute bytes below shift it by
    // up to 40.
    const auto put = [](std::string& out, std::uint64_t value, int bytes) {
        for (int byte = 0; byte < bytes; ++byte)
            out += static_cast<char>(value >> (8 * byte) & 0xFF);
    };
    std::string files;
    std::string directory;
    for (const auto& [name, content] : entries) {
        // Version 2.0, UTF-8 name, stored, 1980-01-01, CRC, both sizes, name length, no extra field.
        std::string header;
        put(header, 20, 2);
        put(header, 0x800, 2);
        put(header, 0, 2);
        // The time is the low half, zero for midnight; in the date, 0x21 is month 1 shifted by
        // five bits plus day 1, and the year counts from 1980.
        put(header, std::uint64_t{0x21} << 16, 4);
        put(header, Crc32(content), 4);
        put(header, content.size(), 4);
        put(header, content.size(), 4);
        put(header, name.size(), 2);
        put(header, 0, 2);
        put(directory, 0x02014b50, 4);
        put(directory, 20, 2);
        directory += header;
        put(directory, 0, 2); // No comment,
        put(directory, 0, 2); // the first disk,
        put(directory, 0, 6); // no attributes.
        // The offset of this entry's local header is the size of what came before it, so this must
        // run before the entry is added to files.
        put(directory, files.size(), 4);
        directory += name;
        put(files, 0x04034b50, 4);
        files += header + name + content;
    }
    std::string end;
    put(end, 0x06054b50, 4);
    put(end, 0, 4);
    put(end, entries.size(), 2);
    put(end, entries.size(), 2);
    put(end, directory.size(), 4);
    put(end, files.size(), 4);
    put(end, 0, 2);
    WriteText(project, files + directory + end);
}

/// Every file of a folder with its content.
TEST(Project, UnpacksItsRecordsUnderNewNamesAndNothingElse)
{
    auto [entries, picture] = MakeProject();
    ASSERT_EQ(entries.size(), 2U);
    // Its record is named like another session's dump, and it holds a host's file too.
    const std::string record = entries[0].first;
    std::string& dump = entries[1].second;
    dump.replace(dump.find(record), record.size(), "other.json");
    entries[0].first = "other.json";
    // Inserting invalidates the reference dump, so this has to come after the edits above.
    entries.insert(entries.begin(), {"notes.txt", "the project's"});

    Editor editor;
    editor.Setup.SessionFolder.create_directory();
    WriteText(editor.Setup.SessionFolder / "other.json", "another session");
    WriteText(editor.Setup.SessionFolder / "notes.txt", "the host's");
    editor.Setup.File = editor.Folder / "hostile.lumetra";
    Pack(editor.Setup.File, entries);
    editor.Open();
    EXPECT_TRUE(SameFrame(editor->GetVideo(), picture));
    EXPECT_EQ(ReadText(editor.Setup.SessionFolder / "other.json"), "another session");
    EXPECT_EQ(ReadText(editor.Setup.SessionFolder / "notes.txt"), "the host's");
    // Two of the five were written by the test itself. A sixth would be the project's notes.txt,
    // unpacked under some other name.
    EXPECT_EQ(ListFolder(editor.Setup.SessionFolder).size(), 5U) << "the dump, its ledger and one record beside them";
}

TEST(Project, AHostileOneIsRefusedAndTheSessionStaysAsItWas)
{
    struct Hostile
    {
        // Edits the copy in place; the third case leaves it alone, so there just the missing
        // encryption can cause the refusal.
        std::function<void(Entries&)> Spoil;
        void (*Write)(const ioPath&, const Entries&) = Pack;
    };
    const Hostile hostiles[] = {
        {[](Entries& entries) {
            // Unlike the extra "notes.txt" in the test above, which is passed over, a name that
            // climbs out of the folder refuses the whole project.
            entries.insert(entries.begin(), {"../evil", "x"});
        }},
        {[](Entries& entries) { entries.erase(entries.begin()); }}, // It lacks a record that its dump names.
        {[](Entries&) {}, PackPlain},
    };
    const Entries genuine = MakeProject().first;
    for (std::size_t index = 0; index < std::size(hostiles); ++index) {
        SCOPED_TRACE(index);
        Editor editor(Picture());
        editor->ApplyEffect(EffectsOf(SettingsEffectNegateVideo()));
        // Leaves a real session in the folder before the editor is released, so that there is
        // something to lose; the snapshot is taken after the host's file is added.
        editor->GetIO().SaveSession();
        editor.Object = nullptr;
        editor.Setup.InitialFrame = nullptr;
        WriteText(editor.Setup.SessionFolder / "notes.txt", "the host's");
        const auto before = ContentOf(editor.Setup.SessionFolder);

        Entries entries = genuine;
        hostiles[index].Spoil(entries);
        editor.Setup.File = editor.Folder / "hostile.lumetra";
        hostiles[index].Write(editor.Setup.File, entries);
        EXPECT_THROW(editor.Open(), Tavrin::ImageLoaderException);
        EXPECT_TRUE(ContentOf(editor.Setup.SessionFolder) == before);
    }
}

} // namespace
} // namespace Dravik::Lumetra
