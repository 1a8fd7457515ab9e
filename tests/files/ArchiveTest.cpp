/*
 * Packs entries into encrypted zip archives, writes them to a temporary folder and reads them back
 * to check order, compression, encryption and the discovery of damage. Packing uses the salted
 * empty password, and opening does too unless a test names a product, so a plain round trip needs
 * no argument. The damage tests alter the packed string before it goes to disk.
 */
#include "ImageFiles.h"

#include <Dravik/Core/Exception.h>
#include <Dravik/Tavrin/Archive.h>

namespace Dravik::Test {
namespace {

using namespace Tavrin;
using Entries = std::vector<std::pair<std::string, std::string>>;

class Archive : public ImageFiles
{
protected:
    static std::string Pack(const Entries& entries)
    {
        const Ptr<IBlobSerializer> archive = BlobSerializerZip::Create(SaltPassword(""));
        for (const auto& [name, content] : entries)
            archive->CreateEntry(name)->Write(content.data(), content.size());
        return ToText(archive->Finish());
    }

    Ptr<IBlobDeserializer> Open(const std::string& file, const std::string& productId = "") const
    {
        Write("project", file);
        return BlobDeserializerZip::Create(m_folder / "project", SaltPassword(productId));
    }

    Entries Unpack(const std::string& file) const
    {
        const Ptr<IBlobDeserializer> archive = Open(file);
        Entries entries;
        // Each read ends before the next emplace_back, which may move the strings and leave the
        // output's reference dangling.
        for (const std::string& name : archive->GetEntryNames())
            archive->ReadEntry(name, Core::DataOutputString::Create(entries.emplace_back(name, "").second));
        return entries;
    }

    const Entries m_small{{"frame", std::string(300, 'f') + "and its tail"}, {"Session", "{}"}};
};

TEST_F(Archive, KeepsEntriesInOrderCompressedAndEncrypted)
{
    const std::string noise = ToText(Encode(NoiseFrame(PixFmt::Rgb, 400, 300), Codec::CODEC_ID_BMP));
    const Entries entries{{"z", noise}, {"bløt", std::string(1000000, 'x')}, {"empty", ""}, {"Session", "{}"}};
    const std::string file = Pack(entries);
    EXPECT_TRUE(Unpack(file) == entries);
    // The noise hardly shrinks, so the million x must fit in these 20000 spare bytes, which only
    // compression achieves.
    EXPECT_LT(file.size(), noise.size() + 20000);
    EXPECT_EQ(file.find(noise.substr(100000, 16)), std::string::npos);

    // A repeated name keeps its first place but takes its last content.
    EXPECT_EQ(Unpack(Pack({{"a", "old"}, {"b", "2"}, {"a", "1"}})), (Entries{{"a", "1"}, {"b", "2"}}));
}

TEST_F(Archive, RefusesAWrongPasswordAMissingEntryAndAFileThatIsCutOff)
{
    const std::string file = Pack(m_small);
    std::string text;
    EXPECT_THROW(Open(file, "another product")->ReadEntry("frame", Core::DataOutputString::Create(text)),
                 Core::IOException);
    // Names are matched with their case: the entry is called "Session".
    EXPECT_THROW(Open(file)->ReadEntry("session", Core::DataOutputString::Create(text)), Core::IOException);
    EXPECT_THROW(BlobDeserializerZip::Create(m_folder / "missing", SaltPassword("")), Core::IOException);
    for (std::size_t size = 0; size < file.size(); ++size)
        EXPECT_THROW(Unpack(file.substr(0, size)), Core::IOException) << size;
}

TEST_F(Archive, NoChangedByteChangesAnEntryUnnoticed)
{
    const std::string file = Pack(m_small);
    // A zip local header has 30 fixed bytes, then the name and an extra field. Byte 28 is the low
    // byte of the extra field's length, enough while that stays below 128.
    const std::size_t dataBegin = 30 + m_small[0].first.size() + static_cast<std::size_t>(file[28]);
    const std::size_t dataEnd = file.find("PK\3\4", dataBegin);
    for (std::size_t at = 0; at < file.size(); ++at) {
        std::string changed = file;
        changed[at] = static_cast<char>(changed[at] ^ 1);
        try {
            EXPECT_EQ(Unpack(changed), m_small) << "byte " << at;
            // Reached only if unpacking did not throw. Some header bytes may change without
            // effect, but no byte of the first entry's data may.
            EXPECT_FALSE(at >= dataBegin && at < dataEnd) << "byte " << at;
        } catch (const Core::IOException&) { // NOLINT(bugprone-empty-catch): noticed.
        }
    }
}

} // namespace
} // namespace Dravik::Test
