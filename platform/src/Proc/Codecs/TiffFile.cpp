/*
 * Presents bytes in memory to libtiff as a file, through callbacks that receive the TiffFile
 * itself as their handle. Both constructors go through Open, which registers the callbacks and
 * message handlers. Read, Write and Seek share one position, and Content supplies the bytes of
 * whichever side is in use. OnError only stores its message; Check raises it once the library call
 * has returned.
 */
#include "Proc/Codecs/TiffFile.h"

#include "Proc/Codecs/Codec.h"

#include <array>
#include <cstdio>
#include <new>

namespace Dravik::Proc::Codecs {
namespace {

constexpr int kHandled = 1; // Keeps a message from the process-wide handlers, which print.

TiffFile& Self(thandle_t handle)
{
    return *static_cast<TiffFile*>(handle);
}

} // namespace

TiffFile::TiffFile(Bytes file) : m_input(file)
{
    Open("r");
}

TiffFile::TiffFile(Buffer* file) : m_output(file)
{
    // Mode "w" starts a new TIFF, while "r+" keeps the directories already in the buffer.
    Open(file->GetSize() == 0 ? "w" : "r+");
}

void TiffFile::Open(const char* mode)
{
    const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                               TIFFOpenOptionsFree);
    if (!options)
        throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(
        options.get(), [](TIFF*, void*, const char*, const char*, va_list) { return kHandled; }, nullptr);

    // The bytes belong to the caller, so closing and unmapping release nothing.
    const auto close = [](thandle_t) { return 0; };
    const auto size = [](thandle_t self) -> toff_t { return Self(self).Content().size(); };
    const auto unmap = [](thandle_t, void*, toff_t) {};
    m_handle.reset(TIFFClientOpenExt("TIFF", mode, this, Read, Write, Seek, close, size, Map, unmap, options.get()));
    Check(m_handle != nullptr);
}

void TiffFile::Check(bool succeeded) const
{
    if (!succeeded)
        Fail(m_error);
}

tmsize_t TiffFile::Read(thandle_t self, void* buffer, tmsize_t size)
{
    TiffFile& file = Self(self);
    // Seek may leave the position beyond the end; reading there gives 0 bytes.
    if (file.m_position >= file.Content().size())
        return 0;
    // The copy stops at the end: with 100 bytes and position 90, a request for 20 yields 10.
    const std::size_t count =
        file.Content().copy(static_cast<char*>(buffer), static_cast<std::size_t>(size), file.m_position);
    file.m_position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t TiffFile::Write(thandle_t self, void* buffer, tmsize_t size)
{
    TiffFile& file = Self(self);
    const Bytes bytes = AsBytes(buffer, static_cast<std::size_t>(size));
    if (!file.m_output || !file.m_output->Write(file.m_position, bytes))
        return -1;
    file.m_position += bytes.size();
    return size;
}

toff_t TiffFile::Seek(thandle_t self, toff_t offset, int origin)
{
    TiffFile& file = Self(self);
    // A backward move arrives as a wrapped unsigned offset, and the sum wraps back: 10 plus 2^64 -
    // 4 gives 6.
    file.m_position = offset + (origin == SEEK_CUR ? file.m_position : origin == SEEK_END ? file.Content().size() : 0);
    return file.m_position;
}

int TiffFile::Map(thandle_t self, void** base, toff_t* size)
{
    // The library only reads a mapped file, and only maps one that it opened for reading.
    const TiffFile& file = Self(self);
    *base = const_cast<char*>(file.m_input.data());
    *size = file.m_input.size();
    // Returning 0 declines the mapping, so libtiff goes through Read for an output buffer.
    return file.m_output ? 0 : 1;
}

int TiffFile::OnError(TIFF* /*handle*/, void* self, const char* /*module*/, const char* format, va_list arguments)
{
    std::array<char, 256> message{};
    // Longer messages are cut to 255 characters; an empty or failed one leaves the earlier text.
    if (std::vsnprintf(message.data(), message.size(), format, arguments) > 0) {
        TiffFile& file = Self(self);
        // What goes wrong in reading is the file's fault; in writing, it is not.
        file.m_error = file.m_output ? std::string(message.data()) : Damaged("TIFF", message.data());
    }
    return kHandled;
}

} // namespace Dravik::Proc::Codecs
