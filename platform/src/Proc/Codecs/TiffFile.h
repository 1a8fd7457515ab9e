#pragma once

#include "Proc/Codecs/Bytes.h"

#include <tiffio.h>

#include <cstdarg>
#include <memory>

namespace Dravik::Proc::Codecs {

/// A libtiff handle on a file in memory. The library's messages become exceptions and are never printed.
class TiffFile
{
public:
    /// For reading. The bytes must outlive the object.
    explicit TiffFile(Bytes file);

    /// For writing a new file into `file` if that is empty, else for changing it. Call Flush before using the result.
    explicit TiffFile(Buffer* file);

    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;
    ~TiffFile() = default;

    TIFF* Handle() const { return m_handle.get(); }

    /// Fails with the library's last error unless `succeeded`.
    void Check(bool succeeded) const;

    /// A tag of one value, of exactly the type that libtiff gives it; `fallback` when the file lacks the tag.
    template <class T>
    T Get(std::uint32_t tag, T fallback) const
    {
        TIFFGetField(Handle(), tag, &fallback);
        return fallback;
    }

    template <class... Values>
    void Set(std::uint32_t tag, Values... values)
    {
        Check(TIFFSetField(Handle(), tag, values...) == 1);
    }

    void Flush() { Check(TIFFFlush(Handle()) == 1); }

private:
    void Open(const char* mode);
    Bytes Content() const { return m_output ? AsBytes(*m_output) : m_input; }

    static tmsize_t Read(thandle_t self, void* buffer, tmsize_t size);
    static tmsize_t Write(thandle_t self, void* buffer, tmsize_t size);
    static toff_t Seek(thandle_t self, toff_t offset, int origin);
    static int Map(thandle_t self, void** base, toff_t* size);
    static int OnError(TIFF* handle, void* self, const char* module, const char* format, va_list arguments);

    Bytes m_input;
    Buffer* m_output = nullptr;
    std::uint64_t m_position = 0;
    std::string m_error = "the TIFF file is damaged";
    std::unique_ptr<TIFF, void (*)(TIFF*)> m_handle{nullptr, TIFFClose}; // Last: closing uses the members above.
};

} // namespace Dravik::Proc::Codecs
