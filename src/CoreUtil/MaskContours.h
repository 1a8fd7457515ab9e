#pragma once

#include <Lumetra/IDrawerEventHandler.h>
#include <Lumetra/ILumetraVideoInfoProvider.h>
#include <Lumetra/IMaskContours.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace Dravik::Lumetra::CoreUtil {

/// What contours need of the editing object, which implements this. They call it with no lock held.
class IContourSource : public virtual ILumetraVideoInfoProvider
{
public:
    /// The mask of a step, or null.
    virtual Proc::FramePtr GetMaskVideo(std::uint32_t step) const = 0;

    /// The current picture, either less the margins or whole; null when there is none.
    virtual Proc::FramePtr GetVideoFull(const Proc::CropInfo& margins) = 0;

    /// The picture in `rect`, transparent where `mask`, which has the rectangle's size, is zero.
    virtual Proc::FramePtr ComposeRegion(const Proc::FramePtr& mask, const Proc::CropInfo& rect) = 0;
};

class MaskContours final : public IMaskContours, public RefCountImpl
{
public:
    /// An object without contours or mask. It does not own the source.
    static Ptr<IMaskContours> CreateEmpty(IContourSource& source);

    /// Traces the pixels of `mask` that have one of the values; a null mask has none. The mask is not kept.
    static Ptr<IMaskContours> Create(IContourSource& source, const Proc::FramePtr& mask,
                                     const std::vector<std::uint8_t>& values);

    MaskContours(IContourSource& source, Contours contours) : m_source(source), m_contours(std::move(contours)) {}

    void SetMask(const Proc::FramePtr& mask, const Proc::CropInfo& rect) override;
    void Shift(const Proc::Geometry::Point<int>& offset) override;
    const Contours& GetContours(int level, std::uint8_t insideValue, std::uint8_t outsideValue) override;
    Proc::FramePtr GetMaskedFrame() override;
    bool HasVisiblePixels() override;
    bool Contains(const Proc::Geometry::Point<int>& point) const override;
    Proc::Geometry::Point<int> ClampShift(const Proc::Geometry::Point<int>& offset) const override;
    Proc::FramePtr Cut(const Proc::FramePtr& frame) const override;

private:
    /// What a smoothing was made for. It reads the marks only when the two values differ.
    struct Smoothing
    {
        int Level = 0; ///< 0 while none is kept.
        std::uint8_t InsideValue = 0;
        std::uint8_t OutsideValue = 0;
        const std::uint8_t* Marks = nullptr; ///< The pixels of the marks, which `m_marks` holds.

        bool operator==(const Smoothing&) const = default;
    };

    void RequireMask() const;
    void KeepToMarks(const Proc::FramePtr& mask, std::uint8_t insideValue, std::uint8_t outsideValue);
    std::optional<bool> FindVisiblePixels() const;

    IContourSource& m_source;
    Contours m_contours;
    Proc::FramePtr m_mask;
    Proc::CropInfo m_rect{0, 0, 0, 0}; ///< Lies inside the mask, if there is one.
    std::optional<bool> m_visible;

    /// The last smoothing, kept for as long as a request names the same level, values and marks: whatever came before,
    /// the result is that of a fresh object.
    Contours m_smoothed;
    Smoothing m_smoothing;
    Proc::FramePtr m_marks; ///< Held so that no other marks can come to lie at the address that identifies them.
};

/// Keeps the contours of the last request until the picture changes. Any thread may call. The owner registers it for
/// the history's drawer events.
class MaskContoursCache final : public DrawerEventHandler
{
public:
    explicit MaskContoursCache(IContourSource& source) : m_source(source) {}

    Ptr<IMaskContours> GetMaskContours(const Proc::FramePtr& mask, const std::vector<std::uint8_t>& values);

private:
    void HandleFrame(const DrawerEventFrame& event) override;

    IContourSource& m_source;
    std::mutex m_mutex; ///< Guards the rest. Events take it under the history's lock, so never the other way round.
    Ptr<IMaskContours> m_contours;
    Proc::FramePtr m_mask; ///< Held so that no other mask can come to lie at the address that identifies it.
    std::vector<std::uint8_t> m_values;
};

} // namespace Dravik::Lumetra::CoreUtil
