#pragma once

#include "Painters/LumetraPainterBrush.h"

#include <mutex>

namespace Dravik::Lumetra::Painters {

/// A brush painter whose mask a worker reads, and whose base frame it replaces, while the user paints.
template <class Brush>
class SharedWithWorker : public Brush
{
public:
    void InvertMask() override
    {
        const std::lock_guard lock(m_brushMutex);
        Brush::InvertMask();
    }

    void ClearMask() override
    {
        const std::lock_guard lock(m_brushMutex);
        Brush::ClearMask();
    }

    Proc::FramePtr GetVideo() override
    {
        const std::lock_guard lock(m_brushMutex);
        return Brush::GetVideo();
    }

protected:
    struct Snapshot
    {
        Proc::CropInfo PaintedRect; ///< Empty when no pixel is painted.
        Proc::FramePtr Mask;        ///< The part of that rectangle which was asked for; null if there is none.
    };

    template <class... Arguments>
    explicit SharedWithWorker(const ILumetraPainter::Initializer& initializer, const Arguments&... arguments)
        : LumetraPainterImpl(initializer), Brush(initializer, arguments...)
    {}

    Snapshot TakeSnapshot(const Proc::CropInfo& within) const
    {
        const std::lock_guard lock(m_brushMutex);
        if (!this->HasPaintedPixels())
            return {};
        const Proc::CropInfo part = this->m_paintedRect.Intersected(within);
        return {this->m_paintedRect, part.IsEmpty() ? nullptr : this->m_mask->View(part)->Copy(Proc::CopyMode::Deep)};
    }

    void PublishBaseFrame(Proc::FramePtr frame)
    {
        const std::lock_guard lock(m_brushMutex);
        this->m_baseFrame.swap(frame);
    }

    /// Guards the mask, the painted rectangle and the base frame. Never held while an effect runs or the history is
    /// called, so painting does not wait for a preview.
    mutable std::mutex m_brushMutex;
};

} // namespace Dravik::Lumetra::Painters
