/*
 * Gives blobs and strings the stream interfaces, and reads or replaces whole files through the
 * file streams. A string to be read is first copied into a blob, so text and binary input share
 * one reader that keeps a position over a blob it holds by reference. Output to a string appends
 * straight to the caller's object. Both ReplaceFile overloads here pass a callback to one that
 * takes a writer.
 */
#include <Dravik/Core/Streams.h>

#include <Dravik/Core/Files.h>

#include <algorithm>

// The streams over files are in Linux/Files.cpp.

namespace Dravik {
namespace {

class Blob final : public IBlob, public RefCountImpl
{
public:
    explicit Blob(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    std::span<const std::uint8_t> GetBytes() const override { return m_bytes; }
    std::span<std::uint8_t> GetWritableBytes() override { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

class MemoryInput final : public Core::IDataInput, public RefCountImpl
{
public:
    explicit MemoryInput(Ptr<const IBlob> blob) : m_blob(std::move(blob)) {}

    std::size_t Read(void* buffer, std::size_t size) override
    {
        // Seek accepts a position past the end, so it is clamped here: at position 10 of a 4-byte
        // blob the rest is empty, the read returns 0 and the position stays 10.
        const auto rest = m_blob->GetBytes().subspan(std::min(m_position, GetSize()));
        const std::size_t count = std::min(size, rest.size());
        std::copy_n(rest.begin(), count, static_cast<std::uint8_t*>(buffer));
        m_position += count;
        return count;
    }

    std::uint64_t GetSize() const override { return m_blob->GetSize(); }
    std::uint64_t GetPosition() const override { return m_position; }
    void Seek(std::uint64_t position) override { m_position = position; }

private:
    Ptr<const IBlob> m_blob;
    std::uint64_t m_position = 0;
};

class StringOutput final : public Core::IDataOutput, public RefCountImpl
{
public:
    // Holds a reference, not a copy, so the string must outlive the stream.
    explicit StringOutput(std::string& text) : m_text(text) {}

    std::size_t Write(const void* data, std::size_t size) override
    {
        m_text.append(static_cast<const char*>(data), size);
        return size;
    }

private:
    std::string& m_text;
};

} // namespace

Ptr<IBlob> CreateBlob(std::vector<std::uint8_t> bytes)
{
    return MakeRef<Blob>(std::move(bytes));
}

namespace Core {

Ptr<IDataInput> DataInputMemory::Create(Ptr<const IBlob> blob)
{
    // A null blob reads as an empty one, because MemoryInput uses its blob without a check.
    return MakeRef<MemoryInput>(blob ? std::move(blob) : CreateBlob({}));
}

Ptr<IDataInput> DataInputString::Create(std::string_view text)
{
    return DataInputMemory::Create(CreateBlob({text.begin(), text.end()}));
}

Ptr<IDataOutput> DataOutputString::Create(std::string& text)
{
    return MakeRef<StringOutput>(text);
}

void ReplaceFile(const ioPath& path, std::span<const std::uint8_t> content)
{
    ReplaceFile(path, [&](const Ptr<IDataOutput>& output) { output->Write(content.data(), content.size()); });
}

void ReplaceFile(const ioPath& path, std::string_view content)
{
    ReplaceFile(path, [&](const Ptr<IDataOutput>& output) { output->Write(content.data(), content.size()); });
}

Ptr<IBlob> ReadFile(const ioPath& path)
{
    const Ptr<IDataInput> input = DataInputFile::Create(path);
    std::vector<std::uint8_t> bytes(input->GetSize());
    // Read may return fewer bytes than GetSize announced; the blob then holds just those that
    // came.
    bytes.resize(input->Read(bytes.data(), bytes.size()));
    return CreateBlob(std::move(bytes));
}

} // namespace Core
} // namespace Dravik
