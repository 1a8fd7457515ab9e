#pragma once

#include "Painters/LumetraPainterEffectsPackageBase.h"

namespace Dravik::Lumetra::Painters {

/// A package that is committed like any other request for effects: the editing object runs it once more.
class LumetraPainterEffectsPackage : public LumetraPainterEffectsPackageBase
{
protected:
    explicit LumetraPainterEffectsPackage(const Initializer& initializer)
        : LumetraPainterImpl(initializer), LumetraPainterEffectsPackageBase(initializer)
    {}

    void ApplyOnSave(const SettingsCore& step) override;
    Proc::FramePtr ProcessEffect(Proc::FramePtr frame, const Ptr<const IEffectSettings>& effect,
                                 const Region& region) override;

    Proc::FramePtr m_secondInput; ///< Of every effect; may be null. Not changed after Start.
};

class LumetraPainterEffectsPackageOneInput : public LumetraPainterEffectsPackage
{
public:
    explicit LumetraPainterEffectsPackageOneInput(const Initializer& initializer)
        : LumetraPainterImpl(initializer), LumetraPainterEffectsPackage(initializer)
    {}
    ~LumetraPainterEffectsPackageOneInput() override { JoinWorker(); }
};

/// Gives the effects the base step's selection as their second input.
class LumetraPainterEffectsPackageTwoInput final : public LumetraPainterEffectsPackage
{
public:
    explicit LumetraPainterEffectsPackageTwoInput(const Initializer& initializer)
        : LumetraPainterImpl(initializer), LumetraPainterEffectsPackage(initializer)
    {}
    ~LumetraPainterEffectsPackageTwoInput() override { JoinWorker(); }

    void Start(int x, int y) override;
};

/// Gives the effects the picture of another step, the source, as their second input. A step of this package names the
/// source by its package index and the base by its effect index, so the next stroke works on the same two pictures.
class LumetraPainterEffectsPackageBaseSource : public LumetraPainterEffectsPackage
{
public:
    void Start(int x, int y) override;

protected:
    explicit LumetraPainterEffectsPackageBaseSource(const Initializer& initializer)
        : LumetraPainterImpl(initializer), LumetraPainterEffectsPackage(initializer)
    {}

    std::uint32_t m_sourceIndex = m_baseIndex;
};

/// Lays the source over the result of the effects, as strongly as the package's blend source says.
class LumetraPainterEffectsPackageBlendSource : public LumetraPainterEffectsPackageBaseSource
{
public:
    explicit LumetraPainterEffectsPackageBlendSource(const Initializer& initializer);
    ~LumetraPainterEffectsPackageBlendSource() override { JoinWorker(); }

    void Start(int x, int y) override;
    void SetEffect(const EffectsSettings& effects, ResultCallback onResult, bool storeOnly) override;

protected:
    static Ptr<const IEffectSettings> MakeBlend(std::int32_t blendSource);

    void ApplyOnSave(const SettingsCore& step) override;
    SettingsCore MakeSettingsCore() const override;
    Proc::FramePtr RunPackage(const ConstEffectList& effects, const Region& region) override;

private:
    using MaskMode = SettingsPainterEffectsPackageBlendSource::MaskMode;

    /// The selection to blend through, or null. Throws when one is required and there is none.
    Proc::FramePtr GetSelection() const;

    const MaskMode m_maskMode;
    /// The last run that was completed, and the very effect objects that it ran. The worker's until it is joined.
    Proc::FramePtr m_lastResult;
    ConstEffectList m_lastEffects;
};

} // namespace Dravik::Lumetra::Painters
