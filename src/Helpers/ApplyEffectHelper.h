#pragma once

#include "Helpers/IApplyEffectHelper.h"

#include <Lumetra/AlphaStatistics.h>
#include <Lumetra/Settings/HelperSettings.h>

#include <optional>

namespace Dravik::Lumetra::Helpers {

/// Replaces the frame by one of exactly this size and pixel aspect.
void ResizeFrameTo(Proc::FramePtr& frame, const Conf::FrameInfo& target);

/// Does nothing, and lets every failure through.
class ApplyEffectHelperBase : public IApplyEffectHelper, public RefCountImpl
{
public:
    /// The helper must not outlive the pointer, to which it refers.
    explicit ApplyEffectHelperBase(const Ptr<ILumetraUndo>& history) : m_history(history) {}

    void PrepareEffect(const Frames&, const Ptr<IEffectSettings>&, SettingsCore&) override {}
    void PrepareFrames(Frames&, const Ptr<const IEffectSettings>&, const SettingsCore&) override {}
    void UpdateStoredSettings(SettingsCore&, const Ptr<Proc::IEffect>&) override {}
    void CheckException(const std::exception&) const override { throw; }
    void CheckException(const Exception&) const override { throw; }
    void FinishFrames(Proc::FramePtr&) override {}
    void SetShapeCanvas(const Conf::FrameInfo& canvas) override { m_shapeCanvas = canvas; }
    void ProcessShape(ILumetraShape&, const Proc::ConstFramePtr&, const Ptr<const IEffectSettings>&) override {}

protected:
    ILumetraUndo& History() const { return *m_history.get(); }
    const std::optional<Conf::FrameInfo>& ShapeCanvas() const { return m_shapeCanvas; }

private:
    const Ptr<ILumetraUndo>& m_history;
    std::optional<Conf::FrameInfo> m_shapeCanvas;
};

/// Keeps the alpha channel of a picture aside while its colours are worked on.
class AlphaHelper : public ApplyEffectHelperBase
{
public:
    using AlphaStatistics = Lumetra::AlphaStatistics;
    using ApplyEffectHelperBase::ApplyEffectHelperBase;

    /// The alpha channel as a grey frame; null when there is none.
    static Proc::FramePtr ExtractAlpha(const Proc::FramePtr& frame);

    /// Replaces the frame by one with this alpha channel, if it has room for one and the descriptions agree.
    static void InsertAlpha(Proc::FramePtr& frame, const Proc::FramePtr& alpha);

    /// Keeps the frame's alpha channel, or its having none, in place of what was kept. Null changes nothing.
    void StoreAlpha(const Proc::FramePtr& frame);

    /// Replaces the frame by a BGRA one with the kept alpha channel, if there is one and the descriptions agree.
    void RestoreAlpha(Proc::FramePtr& frame) const;

    /// Null stands for the picture of the current step.
    AlphaStatistics GetAlphaStatistics(const Proc::FramePtr& frame) const;

private:
    Proc::FramePtr m_alpha;
};

/// The general helper: hides alpha from the effect, and halves a picture that exceeds the effect's limits.
class ApplyEffectHelper : public AlphaHelper
{
public:
    /// `flags` are added to the effect's apply mode.
    ApplyEffectHelper(const Ptr<ILumetraUndo>& history, HelperSettings::ApplySettings flags)
        : AlphaHelper(history), m_flags(flags)
    {}

    void PrepareEffect(const Frames& frames, const Ptr<IEffectSettings>& effect, SettingsCore& step) override;
    void PrepareFrames(Frames& frames, const Ptr<const IEffectSettings>& effect, const SettingsCore& step) override;
    void FinishFrames(Proc::FramePtr& result) override;

private:
    HelperSettings::ApplySettings m_flags;
    bool m_prepared = false;
    std::optional<Conf::FrameInfo> m_fullSize; ///< Set once the picture has been reduced.
};

} // namespace Dravik::Lumetra::Helpers
