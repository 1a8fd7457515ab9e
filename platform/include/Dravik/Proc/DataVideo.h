#pragma once

#include <Dravik/Conf/FrameInfo.h>
#include <Dravik/Conf/PixFmt.h>
#include <Dravik/Core/RefCount.h>
#include <Dravik/Proc/Color.h>
#include <Dravik/Proc/Geometry.h>

#include <cstddef>
#include <cstdint>

namespace Dravik::Proc {

/// The bytes of a frame. Valid while the frame lives.
template <class Byte>
struct PlaneTemplate
{
    Byte* Data = nullptr;
    std::size_t Stride = 0;  ///< Bytes from one row to the next.
    std::uint32_t Width = 0; ///< Bytes in a row.
    std::uint32_t Height = 0;

    Byte* Row(std::size_t y) const { return Data + y * Stride; }
    Byte* GetOffsetPtr(std::size_t byteInRow, std::size_t y) const { return Row(y) + byteInRow; }
    bool IsContiguous() const { return Stride == Width; }
};

using Plane = PlaneTemplate<std::uint8_t>;
using ConstPlane = PlaneTemplate<const std::uint8_t>;

enum class CopyMode : std::int32_t
{
    View = 0,         ///< A new frame over the same pixels: writes show in the source, cropping does not.
    WritableView = 1, ///< The same, for a caller that means to write.
    Deep = 2,         ///< Pixels and side masks of its own.
};

class IDataVideo;
using FramePtr = Ptr<IDataVideo>;
using ConstFramePtr = Ptr<const IDataVideo>;

/// A frame: a picture or a mask of at least one pixel, in one plane. It takes no locks: any number of threads may read
/// a frame that nobody changes.
class DRAVIK_API IDataVideo : public virtual IRefCountable
{
public:
    static constexpr std::size_t kExtraPlaneCount = 2;

    virtual const PixFmtDescription& GetFormatDescription() const = 0;
    virtual const Conf::FrameInfo& GetFrameInfo() const = 0;
    virtual void SetAspect(std::uint32_t x, std::uint32_t y) = 0;

    virtual ConstPlane GetPlane() const = 0;
    virtual Plane GetWritablePlane() = 0;

    /// Side masks ride along with the picture, and are cropped and copied with it. Each is null or a grey frame of
    /// this frame's size (else Exception). The image blender weighs a layer without alpha by mask 0.
    virtual FramePtr GetExtraPlane(std::size_t index) const = 0;
    virtual void SetExtraPlane(std::size_t index, const ConstFramePtr& mask) = 0;

    /// When and for how long an encoder shows the frame, in microseconds.
    virtual std::int64_t GetTimestamp() const = 0;
    virtual void SetTimestamp(std::int64_t timestamp) = 0;
    virtual std::int64_t GetDuration() const = 0;
    virtual void SetDuration(std::int64_t duration) = 0;

    virtual FramePtr Copy(CopyMode mode) const = 0;
    /// Narrows this frame to the rectangle without touching a pixel. Throws Exception if that is empty or sticks out.
    virtual void Crop(const CropInfo& rect) = 0;
    /// Whether one pointer holds this frame and no other frame shares its pixels, so that nobody would see a change.
    virtual bool IsExclusive() const = 0;

    PixFmt GetPixelFormat() const { return GetFormatDescription().Format; }
    bool HasAlpha() const { return GetFormatDescription().HasAlpha(); }
    std::uint32_t GetWidth() const { return GetFrameInfo().Width; }
    std::uint32_t GetHeight() const { return GetFrameInfo().Height; }
    CropInfo GetRect() const { return CropInfo::Whole(GetFrameInfo()); }
    /// The bytes of the pixels, without row padding.
    std::uint64_t GetDataSize() const;

    void Crop(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
    /// A view of the rectangle, checked as Crop checks it.
    FramePtr View(const CropInfo& rect) const;

    /// A grey frame gets the colour's luma, an unused byte 255.
    void Fill(const Color& color);
    /// Fills what of the rectangle lies in the frame.
    void Fill(const Color& color, const CropInfo& rect);
    void FillMargins(std::uint32_t top, std::uint32_t bottom, std::uint32_t left, std::uint32_t right,
                     const Color& color);

    /// Opaque for a format without alpha. Throws Exception outside the frame. For single pixels, not for loops.
    Color GetPixel(std::uint32_t x, std::uint32_t y) const;
};

struct DRAVIK_API DataVideoFF
{
    static constexpr std::uint32_t kMaxSide = 1U << 24;
    static constexpr std::uint64_t kMaxPixels = 1U << 30;

    /// Whether Create takes this size: it is neither empty nor beyond the limits.
    static bool IsValidSize(const Conf::FrameInfo& info);

    /// A frame of contiguous, uninitialised pixels. Throws Exception for an unknown format or an invalid size.
    static FramePtr Create(PixFmt format, const Conf::FrameInfo& info);
    static FramePtr Create(PixFmt format, const Conf::FrameInfo& info, const Color& fill);
};

class DRAVIK_API IFactoryDataVideo : public virtual IRefCountable
{
public:
    /// See DataVideoFF::Create.
    virtual FramePtr Create(PixFmt format, const Conf::FrameInfo& info) const = 0;
};

/// Writes `source` into `target` at (x, y). The two must not overlap. Throws Exception, before writing anything, when
/// their formats differ or the source does not fit.
DRAVIK_API void CopyDataVideo(const IDataVideo& source, IDataVideo& target, std::uint32_t x, std::uint32_t y);

/// The smallest rectangle around the non-zero bytes of a grey frame; CropInfo::Empty() when there are none.
DRAVIK_API CropInfo FindNonZeroRect(const IDataVideo& mask);

} // namespace Dravik::Proc
