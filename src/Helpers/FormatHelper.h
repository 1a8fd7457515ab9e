#pragma once

#include <Dravik/Core/Blob.h>
#include <Dravik/Core/Path.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace Dravik::Lumetra::Helpers {

/// The resolution in an image's header. A helper made from a file reads it, one made from encoded bytes writes it.
/// This class stands for the formats whose header the library leaves alone.
class FormatHelper
{
public:
    /// Horizontal and vertical dots per inch.
    using Resolution = std::pair<std::int32_t, std::int32_t>;

    virtual ~FormatHelper() = default;

    /// (96, 1) when the header states none.
    const Resolution& GetResolution() const { return m_resolution; }
    virtual void SetResolution(const Resolution& resolution) { m_resolution = resolution; }

private:
    Resolution m_resolution{96, 1};
};

/// The constructors throw `LumetraError::InvalidInput` for what is not a bitmap.
class FormatHelperBmp final : public FormatHelper
{
public:
    explicit FormatHelperBmp(const Ptr<IBlob>& data);
    explicit FormatHelperBmp(const ioPath& path);

    void SetResolution(const Resolution& resolution) override;

private:
    Ptr<IBlob> m_data; ///< Null unless there is a header with room for a resolution.
};

class FormatHelperJpeg final : public FormatHelper
{
public:
    explicit FormatHelperJpeg(const Ptr<IBlob>& data) : m_data(data) {}
    explicit FormatHelperJpeg(const ioPath& path);

    /// Writes only into data that begins with a JFIF segment. Throws `std::runtime_error` if that is cut off.
    void SetResolution(const Resolution& resolution) override;

private:
    Ptr<IBlob> m_data;
};

/// Neither fails: what cannot be read is logged, and gets the plain helper.
std::unique_ptr<FormatHelper> CreateFormatHelperFromBlob(const std::string& codecId, const Ptr<IBlob>& data);
std::unique_ptr<FormatHelper> CreateFormatHelperFromFile(const std::string& codecId, const ioPath& path);

} // namespace Dravik::Lumetra::Helpers
