/*
 * Applies effects where the brush is, either to the whole picture under the mask or just to a
 * window around the last point. SetEffect does the work: it builds the step settings, runs the
 * effect, and keeps both the result and the settings for Stop to record. Window handles the brush
 * sticking out of the picture by padding what it cuts out, and by telling which part of the result
 * to copy back.
 */
#include "Painters/LumetraPainterEffectBrush.h"

#include "Painters/EffectRuns.h"

#include <Dravik/Core/CoreManager.h>
#include <Dravik/Proc/Settings/Geometry.h>

namespace Dravik::Lumetra::Painters {
namespace {

using Proc::CropInfo;
using Proc::FramePtr;

/// The square under the brush, which may stick out of the picture.
struct Window
{
    Window(Point centre, const Conf::FrameInfo& size, const Conf::FrameInfo& picture)
    {
        // A 40 by 40 window centred on (10, 50) in a 100 by 100 picture has its left at -10 and
        // its top at 30. InPicture is then columns 0 to 30 and rows 30 to 70, InWindow is columns
        // 10 to 40 and rows 0 to 40, and the left margin is 10.
        const std::int64_t left = std::int64_t{centre.X} - size.Width / 2;
        const std::int64_t top = std::int64_t{centre.Y} - size.Height / 2;
        InPicture = CropInfo::Clipped(left, left + size.Width, top, top + size.Height, picture);
        InWindow = CropInfo::Clipped(-left, picture.Width - left, -top, picture.Height - top, size);
        Margins = {InWindow.Left, size.Width - InWindow.Right, InWindow.Top, size.Height - InWindow.Bottom};
    }

    /// Always of the window's full size, so that an effect about its centre stays under the brush.
    FramePtr CutFrom(const Proc::IDataVideo& frame) const
    {
        return Proc::RunEffect(Proc::SettingsEffectPad(Margins), frame.View(InPicture));
    }

    CropInfo InPicture; ///< The overlap, in the coordinates of the picture...
    CropInfo InWindow;  ///< ...and in those of the window.
    // Not a rectangle but the widths of padding on the four sides.
    CropInfo Margins;
};

} // namespace

LumetraPainterEffectBrush::LumetraPainterEffectBrush(const Initializer& initializer)
    : LumetraPainterImpl(initializer),
      LumetraPainterSelBrush(initializer),
      m_brushSettings(&dynamic_cast<const SettingsPainterEffectBrush&>(*m_settings))
{}

void LumetraPainterEffectBrush::SetEffect(const EffectsSettings& effects, ResultCallback onResult, bool)
{
    // An empty mask over a picture with alpha counts as transparent here, and ends the call. The
    // check for an empty list guards Apply, which takes the first effect without looking.
    if (IsMaskOnTransparentPixels(false) || (m_brushSettings->GetSingleEffect() && effects.Effects().empty()))
        return;

    SettingsCore step = MakeStep(effects);
    if (m_brushSettings->GetApplyLocal())
        ApplyUnderBrush(step);
    else
        m_effectFrame = InFormatOf(*m_sourceFrame, Apply(step, GetPicture(), m_mask));
    // Kept only after the effect has run, so a failure leaves the earlier step and frame together
    // for Stop.
    m_stepSettings = std::move(step);

    if (onResult)
        onResult(m_effectFrame);
}

SettingsCore LumetraPainterEffectBrush::MakeStep(const EffectsSettings& effects) const
{
    SettingsCore step = MakeStepSettings();
    // Replaces the package settings as well, so the fields of the package have to be filled in
    // afterwards.
    step.SettingsEffects() = effects;

    EffectsSettingsPackage& package = step.SettingsEffects().PackageSettings();
    package.SetPackageName(m_brushSettings->GetPackageName());
    package.SetPresetName(m_brushSettings->GetPresetName());
    package.SetDrawingToolName(m_brushSettings->GetDrawingToolName());
    package.SetPackageIndex(m_brushSettings->GetPackageIndex());
    package.SetCurrentTool(m_brushSettings->GetCurrentTool());
    return step;
}

// A single effect is run directly on the frame and takes no notice of the mark; otherwise the
// whole list is applied with it.
FramePtr LumetraPainterEffectBrush::Apply(SettingsCore& step, FramePtr frame, const FramePtr& mark)
{
    if (!m_brushSettings->GetSingleEffect())
        return ApplyNow(m_drawer, step, std::move(frame), mark);

    const Proc::Settings& parameters = step.SettingsEffects().Effects().front()->GetEffectSettings();
    // The effect object is kept from one dab to the next, and made anew only when the class of the
    // effect changes.
    if (!m_effect || m_effect->GetSettings().GetClassId() != parameters.GetClassId())
        m_effect = Core::CoreManager::Instance().GetEffectFactory()->CreateOneInputEffect(parameters.GetClassId());
    m_effect->SetSettings(parameters);
    m_effect->Process(frame);
    return frame;
}

void LumetraPainterEffectBrush::ApplyUnderBrush(SettingsCore& step)
{
    const FramePtr stamp = GetStamp();
    const Window window(m_lastPoint, stamp ? stamp->GetFrameInfo() : Conf::FrameInfo(), GetPicture()->GetFrameInfo());
    // With the window wholly outside the picture there is nothing to run, and the result is the
    // picture itself.
    if (window.InPicture.IsEmpty()) {
        m_effectFrame = GetPicture();
        return;
    }

    FramePtr part = InFormatOf(*m_sourceFrame, Apply(step, window.CutFrom(*GetPicture()), window.CutFrom(*m_mask)));
    // Cuts the padding off again. What remains is as large as InPicture, so it fits exactly where
    // it was taken from.
    part = part->View(window.InWindow);
    // The picture is copied once, not at every dab; again only if the host has kept the last result.
    if (!m_effectFrame || !m_effectFrame->IsExclusive())
        m_effectFrame = GetPicture()->Copy(Proc::CopyMode::Deep);
    Proc::CopyDataVideo(*part, *m_effectFrame, window.InPicture.Left, window.InPicture.Top);
}

void LumetraPainterEffectBrush::Stop(bool)
{
    // Null until SetEffect has produced a result; without one, no step is recorded, whatever the
    // caller asked for.
    if (m_effectFrame)
        m_undo->AddSettings(m_stepSettings, m_effectFrame, nullptr, {});
}

} // namespace Dravik::Lumetra::Painters
