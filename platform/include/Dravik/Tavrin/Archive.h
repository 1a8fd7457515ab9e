#pragma once

#include <Dravik/Core/Blob.h>
#include <Dravik/Core/Exception.h>
#include <Dravik/Core/Path.h>
#include <Dravik/Core/RefCount.h>
#include <Dravik/Core/Streams.h>

#include <string>
#include <vector>

namespace Dravik::Tavrin {

/// Builds an archive in memory. Different entries may be created and written on different threads.
class DRAVIK_API IBlobSerializer : public virtual IRefCountable
{
public:
    /// Adds an entry after the others; a name that is already there starts that entry afresh. Names are UTF-8.
    virtual Ptr<Core::IDataOutput> CreateEntry(const std::string& name) = 0;

    /// Packs what has been written to the entries, of which there must be at least one. Throws Core::IOException.
    virtual Ptr<IBlob> Finish() = 0;
};

/// Reads an archive, on one thread at a time.
class DRAVIK_API IBlobDeserializer : public virtual IRefCountable
{
public:
    /// In archive order. The names come from the file: check them before using them as paths.
    virtual const std::vector<std::string>& GetEntryNames() const = 0;

    /// Throws Core::IOException for a missing or damaged entry. Its data is authenticated before any reaches `output`.
    virtual void ReadEntry(const std::string& name, const Ptr<Core::IDataOutput>& output) = 0;
};

/// The archive was written with another password.
class DRAVIK_API WrongPasswordException : public virtual Core::IOException
{};

/// Zip archives whose entries are deflated and encrypted with AES-256.
struct DRAVIK_API BlobSerializerZip
{
    static Ptr<IBlobSerializer> Create(const std::string& password);
};

struct DRAVIK_API BlobDeserializerZip
{
    /// Throws Core::IOException for a file that is no such archive, and WrongPasswordException.
    static Ptr<IBlobDeserializer> Create(const ioPath& path, const std::string& password);
};

/// The archive password of a product; never empty. It keeps products from opening each other's projects by mistake.
/// It is part of the file format and no secret: whoever knows the identifier can derive it.
DRAVIK_API std::string SaltPassword(const std::string& productId);

} // namespace Dravik::Tavrin
