/*
 * Packs named entries into an encrypted zip held in memory, and reads such an archive back from
 * disk. When writing, callers fill memory buffers and libzip is not involved until Finish, which
 * adds, compresses and encrypts them and returns the archive as a blob. When reading, the
 * constructor refuses an unsuitable archive or a wrong password, so a reader that exists already
 * has its names. Each entry is then read twice, first to authenticate it and then to deliver it.
 */
#include <Dravik/Tavrin/Archive.h>

#include "Proc/Codecs/Bytes.h"

#include <Dravik/Core/Files.h>

#include <zip.h>

#include <algorithm>
#include <mutex>

namespace Dravik::Tavrin {
namespace {

using Proc::Codecs::Buffer;

// The release function is a template argument, so a handle stays as small as a pointer. unique_ptr
// skips the call for null.
template <auto Release>
struct Releaser
{
    void operator()(auto* handle) const { Release(handle); }
};

using ArchiveHandle = std::unique_ptr<zip_t, Releaser<zip_discard>>;
using SourceHandle = std::unique_ptr<zip_source_t, Releaser<zip_source_free>>;
using EntryHandle = std::unique_ptr<zip_file_t, Releaser<zip_fclose>>;

[[noreturn]] void Fail(const std::string& description)
{
    DRAVIK_THROW(Core::IOException() << TagDescription(description));
}

class Entry final : public Core::IDataOutput, public RefCountImpl
{
public:
    explicit Entry(std::string name) : Name(std::move(name)) {}

    std::size_t Write(const void* data, std::size_t size) override
    {
        if (!Content.Append(Proc::Codecs::AsBytes(data, size)))
            Fail("There is not enough memory for the archive entry " + Name);
        return size;
    }

    const std::string Name;
    Buffer Content;
};

class ZipWriter final : public IBlobSerializer, public RefCountImpl
{
public:
    explicit ZipWriter(std::string password) : m_password(std::move(password)) {}

    Ptr<Core::IDataOutput> CreateEntry(const std::string& name) override
    {
        const std::lock_guard lock(m_mutex);
        // A name occurs once in the list. Creating a, b and then a again leaves two slots with the
        // new a still first. The old a can still be written to, but its content no longer reaches
        // Finish.
        const auto same = std::ranges::find(m_entries, name, [](const Ptr<Entry>& entry) { return entry->Name; });
        Ptr<Entry>& slot = same == m_entries.end() ? m_entries.emplace_back() : *same;
        slot = MakeRef<Entry>(name);
        return slot;
    }

    Ptr<IBlob> Finish() override
    {
        const std::lock_guard lock(m_mutex);
        const SourceHandle file(zip_source_buffer_create(nullptr, 0, 0, nullptr));
        ArchiveHandle archive(file ? zip_open_from_source(file.get(), ZIP_TRUNCATE, nullptr) : nullptr);
        if (!archive || m_entries.empty())
            Fail("Cannot create the archive");
        // The second reference keeps the finished bytes alive after zip_close has dropped the
        // archive's own, so that ReadBack can reach them.
        zip_source_keep(file.get()); // The archive has taken over the first reference.

        for (const Ptr<Entry>& entry : m_entries)
            if (!Add(archive.get(), *entry))
                Fail("Cannot add " + entry->Name + " to the archive: " + zip_strerror(archive.get()));
        // The entries are compressed and encrypted here, not in Add, and libzip has no copy of
        // them, so their buffers must stay unchanged until now. After a failure the archive is
        // still open and the handle discards it.
        if (zip_close(archive.get()) != 0)
            Fail(std::string("Cannot write the archive: ") + zip_strerror(archive.get()));
        std::ignore = archive.release(); // Closing has freed it.
        return ReadBack(file.get());
    }

private:
    bool Add(zip_t* archive, const Entry& entry) const
    {
        constexpr zip_uint32_t kFastestDeflate = 1;
        zip_source_t* source = zip_source_buffer(archive, entry.Content.GetBytes().data(), entry.Content.GetSize(), 0);
        const zip_int64_t added = source ? zip_file_add(archive, entry.Name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        // Only a successful zip_file_add takes over the source, so it is freed here otherwise.
        // zip_source_free accepts null.
        if (added < 0) {
            zip_source_free(source);
            return false;
        }
        const auto index = static_cast<zip_uint64_t>(added);
        return zip_set_file_compression(archive, index, ZIP_CM_DEFLATE, kFastestDeflate) == 0 &&
               zip_file_set_encryption(archive, index, ZIP_EM_AES_256, m_password.c_str()) == 0;
    }

    static Ptr<IBlob> ReadBack(zip_source_t* file)
    {
        zip_stat_t status;
        if (zip_source_stat(file, &status) == 0 && zip_source_open(file) == 0) {
            Ptr<IBlob> blob = MakeRef<Buffer>(status.size);
            // zip_source_read returns -1 on failure. std::cmp_equal compares signed with unsigned
            // by value, so neither an error nor a short read passes for the full size.
            if (std::cmp_equal(zip_source_read(file, blob->GetWritableBytes().data(), status.size), status.size))
                return blob;
        }
        Fail("Cannot read the finished archive");
    }

    const std::string m_password;
    std::mutex m_mutex; ///< Guards the list. An entry's content belongs to whoever writes it, until Finish.
    std::vector<Ptr<Entry>> m_entries;
};

class ZipReader final : public IBlobDeserializer, public RefCountImpl
{
public:
    ZipReader(const ioPath& path, std::string password) : m_path(path), m_password(std::move(password))
    {
        // A path that is no regular file, such as a folder, does not reach zip_open and is
        // reported with this code.
        int code = ZIP_ER_NOENT;
        if (path.is_regular_file())
            m_archive.reset(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
        if (!m_archive)
            Refuse(Describe(code));

        const zip_int64_t count = zip_get_num_entries(m_archive.get(), 0);
        for (zip_uint64_t index = 0; std::cmp_less(index, count); ++index) {
            // Only encryption authenticates an entry. Without it, any password would do and damage could go unseen.
            zip_stat_t status;
            if (zip_stat_index(m_archive.get(), index, 0, &status) != 0 || status.encryption_method != ZIP_EM_AES_256)
                Refuse("an entry is not encrypted");
            m_names.emplace_back(status.name);
        }
        if (m_names.empty())
            Refuse("it has no entries");
        Open(m_names.front(), 0); // Tries the password.
    }

    const std::vector<std::string>& GetEntryNames() const override { return m_names; }

    // The first pass discards what it reads and throws if authentication fails, so the output gets
    // no byte of an entry that does not pass.
    void ReadEntry(const std::string& name, const Ptr<Core::IDataOutput>& output) override
    {
        // libzip authenticates an entry only when the decrypted data is read past its end, which inflating never does.
        ReadToEnd(name, ZIP_FL_COMPRESSED, nullptr);
        ReadToEnd(name, 0, output.get());
    }

private:
    void ReadToEnd(const std::string& name, zip_flags_t flags, Core::IDataOutput* output) const
    {
        // This is 262144 bytes. An entry of 600000 can arrive as 262144, 262144 and 75712, then a
        // read that returns 0 ends the loop. A negative count is an error.
        constexpr std::size_t kBufferSize = std::size_t{1} << 18;
        const EntryHandle entry = Open(name, flags);
        std::vector<std::uint8_t> buffer(kBufferSize);
        while (const zip_int64_t count = zip_fread(entry.get(), buffer.data(), buffer.size())) {
            if (count < 0)
                Refuse(name + ": " + zip_file_strerror(entry.get()));
            if (output && std::cmp_not_equal(output->Write(buffer.data(), static_cast<std::size_t>(count)), count))
                DRAVIK_THROW(Core::ShortWriteException() << TagDescription("Cannot unpack all of " + name));
        }
    }

    static std::string Describe(int code)
    {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // Frees only what the error holds inside, since the object itself is on the stack. The
        // returned string is built before this runs.
        const std::unique_ptr<zip_error_t, Releaser<zip_error_fini>> release(&error);
        return zip_error_strerror(&error);
    }

    EntryHandle Open(const std::string& name, zip_flags_t flags) const
    {
        EntryHandle entry(zip_fopen_encrypted(m_archive.get(), name.c_str(), flags, m_password.c_str()));
        if (!entry && zip_error_code_zip(zip_get_error(m_archive.get())) == ZIP_ER_WRONGPASSWD)
            Refuse<WrongPasswordException>("it was written with another password");
        if (!entry)
            Refuse(name + ": " + zip_strerror(m_archive.get()));
        return entry;
    }

    template <class Error = Core::IOException>
    [[noreturn]] void Refuse(const std::string& cause) const
    {
        DRAVIK_THROW(Error() << TagDescription("Cannot read the archive " + m_path.utf8string() + ": " + cause));
    }

    const ioPath m_path;
    const std::string m_password;
    ArchiveHandle m_archive;
    std::vector<std::string> m_names;
};

} // namespace

Ptr<IBlobSerializer> BlobSerializerZip::Create(const std::string& password)
{
    return MakeRef<ZipWriter>(password);
}

Ptr<IBlobDeserializer> BlobDeserializerZip::Create(const ioPath& path, const std::string& password)
{
    return MakeRef<ZipReader>(path, password);
}

// The bytes 61 00 62 give project:610062, where a raw zero would have cut the password short. Any
// change here gives another password, and archives written with the former one no longer open.
std::string SaltPassword(const std::string& productId)
{
    // Hexadecimal, because libzip takes a C string and the identifier may hold any byte. The format stretches it.
    return "project:" + Proc::Codecs::ToHex(productId);
}

} // namespace Dravik::Tavrin
