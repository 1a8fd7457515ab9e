#pragma once

#include "Painters/ILumetraPainter.h"

#include <cstdint>

namespace Dravik::Lumetra::Painters {

/// What all painters share. It is a virtual base, so every concrete painter constructs it itself.
class LumetraPainterImpl : public virtual ILumetraPainter
{
public:
    void Start(int /*x*/, int /*y*/) override {}
    void SetEffect(const EffectsSettings& /*effects*/, ResultCallback /*onResult*/, bool /*storeOnly*/) override {}
    void InvertMask() override { m_inverted = true; }
    void ClearMask() override {}
    bool IsEffectPainter() const override { return false; }

    Core::Property GetStatistic() const override;
    const StatisticSettings& GetStatisticSettings() const override { return m_statisticSettings; }

protected:
    explicit LumetraPainterImpl(const Initializer& initializer);

    /// A mask of the picture's size to paint in: a copy of the selection, unless an `empty` one is asked for.
    Proc::FramePtr GetMask(bool empty) const;

    /// `info` with its rectangle grown over every byte in which `mask` differs from the history's, as Undo needs it.
    /// Throws LumetraError::MaskSizeMismatch when the history has gone on to a picture of another size.
    MaskInfo CoverChanges(const Proc::FramePtr& mask, MaskInfo info) const;
    /// Makes `mask` the selection. The history keeps it, so it must not be written to afterwards.
    void CommitMask(const Proc::FramePtr& mask, const MaskInfo& info) const;

    /// The settings for a step that follows the current one, without effects.
    SettingsCore MakeStepSettings() const;
    /// Adds a step without effects or selection.
    void CommitPicture(const Proc::FramePtr& picture, IToolsId::Value tool) const;

    ILumetraDrawer& m_drawer;
    IPainterHost& m_host;
    const Ptr<ILumetraUndo> m_undo;
    StatisticSettings m_statisticSettings; ///< Without a name, the stroke is not reported.
    Proc::FramePtr m_sourceFrame;          ///< The picture painted over. It is the history's own: never write to it.
    bool m_inverted = false;

    std::uint64_t m_totalCount = 0;
    std::int64_t m_paintedCount = 0;
    std::int64_t m_patchedCount = 0;
    std::int64_t m_paintingTime = 0; ///< In microseconds, as is the next.
    std::int64_t m_patchingTime = 0;
};

} // namespace Dravik::Lumetra::Painters
