#pragma once

#include <Dravik/Core/Blob.h>
#include <Dravik/Core/Path.h>
#include <Dravik/Core/RefCount.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Dravik::Core {

/// A source of bytes. Failures throw IOException.
class DRAVIK_API IDataInput : public virtual IRefCountable
{
public:
    /// Returns the number of bytes read, which is less than `size` only at the end of the data.
    virtual std::size_t Read(void* buffer, std::size_t size) = 0;
    virtual std::uint64_t GetSize() const = 0;
    virtual std::uint64_t GetPosition() const = 0;
    /// A position past the end is allowed; reading there gives nothing.
    virtual void Seek(std::uint64_t position) = 0;
};

/// A sink for bytes. Failures throw IOException.
class DRAVIK_API IDataOutput : public virtual IRefCountable
{
public:
    /// Returns the number of bytes taken. Less than `size` means that the output is full.
    virtual std::size_t Write(const void* data, std::size_t size) = 0;
    /// Ends the output and reports what could not be reported sooner. Data counts as written only after this returns:
    /// releasing an output closes it too, but has to keep quiet.
    virtual void Close() {}
};

struct DRAVIK_API DataInputFile
{
    /// Opens regular files only, so that a path from a stored file cannot block on a pipe or a device.
    static Ptr<IDataInput> Create(const ioPath& path);
};

struct DRAVIK_API DataInputMemory
{
    static Ptr<IDataInput> Create(Ptr<const IBlob> blob);
};

struct DRAVIK_API DataInputString
{
    static Ptr<IDataInput> Create(std::string_view text);
};

struct DRAVIK_API DataOutputFile
{
    /// Creates or truncates the file. Where its old content matters, use ReplaceFile. A write takes all of its data or
    /// throws ShortWriteException.
    static Ptr<IDataOutput> Create(const ioPath& path);
};

struct DRAVIK_API DataOutputString
{
    /// Appends to `text`, which must outlive the output.
    static Ptr<IDataOutput> Create(std::string& text);
};

} // namespace Dravik::Core
