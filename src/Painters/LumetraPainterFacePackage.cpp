/*
 * Retouches the current face on a picture that shows this face as it was before the package and
 * the others as they are now. Start builds that picture, the inherited previews run on it, and
 * ApplyOnSave commits the result with a list in which only the current face's effect is new.
 */
#include "Painters/LumetraPainterFacePackage.h"

#include <Lumetra/Exceptions.h>

namespace Dravik::Lumetra::Painters {
namespace {

template <class Faces>
auto& FaceAt(Faces& faces, std::uint64_t index)
{
    if (index >= faces.size())
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput)
                     << TagDescription("There is no face " + std::to_string(index)));
    return faces[index];
}

} // namespace

LumetraPainterFacePackage::LumetraPainterFacePackage(const Initializer& initializer)
    : LumetraPainterImpl(initializer),
      LumetraPainterEffectsPackageOneInput(initializer),
      m_faceSettings(MakeRef<SettingsPainterFace>(dynamic_cast<const SettingsPainterFace&>(*m_packageSettings)))
{}

void LumetraPainterFacePackage::Start(int, int)
{
    AdoptCurrentStep();
    // The adoption is wanted for m_baseIndex alone: the effect that it takes over describes all
    // the faces, not this one.
    m_effects.clear();
    // ContinuesStep compares m_baseIndex, so it can be asked only after the adoption.
    SetBasePicture(ContinuesStep() ? RestoreCurrentFace() : m_sourceFrame);
}

Proc::FramePtr LumetraPainterFacePackage::RestoreCurrentFace() const
{
    const auto& [from, to] = FaceAt(m_faceSettings->GetFaces(), m_faceSettings->GetCurrentFace()).GetFullFramePoints();
    const Proc::FramePtr untouched = m_undo->GetVideo(m_baseIndex);
    // Clipped to both pictures, as the rectangle is read from one and set into the other.
    const Proc::CropInfo rect = Proc::CropInfo::Clipped(from.X, to.X, from.Y, to.Y, untouched->GetFrameInfo())
                                    .Intersected(m_sourceFrame->GetRect());
    return rect.IsEmpty() ? m_sourceFrame : WithPart(m_sourceFrame, rect, untouched->View(rect));
}

void LumetraPainterFacePackage::Stop(bool apply)
{
    // A preview may still be reading m_basePicture, which a reset replaces.
    JoinWorker();
    if (m_resetRequested)
        m_basePicture = m_undo->GetVideo(m_baseIndex); // A reset takes back every face.
    LumetraPainterEffectsPackageOneInput::Stop(apply);
}

LumetraPainterFacePackage::FaceItems LumetraPainterFacePackage::GetFaceItems() const
{
    const auto stored = m_drawer.FindEffectSettings(SettingsEffectFacePackage::CLASS_ID);
    // Stored effects count only if the stroke carries on with a step; otherwise each face starts
    // with the default effect.
    if (stored && ContinuesStep())
        return dynamic_cast<const SettingsEffectFacePackage&>(stored->GetEffectSettings()).GetFaces();

    FaceItems items;
    for (const Proc::Face& face : m_faceSettings->GetFaces())
        items.emplace_back(face, m_faceSettings->GetDefaultEffect());
    return items;
}

void LumetraPainterFacePackage::ApplyOnSave(const SettingsCore& step)
{
    const ConstEffectList effects = GetEffects();
    if (effects.empty())
        return;

    const std::uint64_t current = m_faceSettings->GetCurrentFace();
    FaceItems items = GetFaceItems();
    // For face 1 of faces 0 to 2, items 0 and 2 stay as they are. An index past the list throws
    // before anything is added.
    FaceAt(items, current).Effect = effects.front();

    SettingsCore faceStep = step;
    faceStep.SettingsEffects().Effects() = {FacePackageSettings::Create(SettingsEffectFacePackage(current, items))};
    m_undo->AddSettings(faceStep, RunPackage(effects, std::nullopt), nullptr, {});
}

} // namespace Dravik::Lumetra::Painters
