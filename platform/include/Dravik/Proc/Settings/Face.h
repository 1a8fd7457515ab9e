#pragma once

#include <Dravik/Proc/Face.h>
#include <Dravik/Proc/Settings.h>

namespace Dravik::Proc {

/// Takes the shine off the skin of `Face`: that within its frame or, without one, within its outline. Eyes and mouth
/// keep theirs.
class DRAVIK_API SettingsEffectAutoGlareRemove final : public SettingsOf<SettingsEffectAutoGlareRemove>
{
    DRAVIK_SETTINGS(SettingsEffectAutoGlareRemove)
    DRAVIK_FIELD(Face, Face)
};

/// Enlarges `Eyes` about their middles. An eye without a contour stays as it is.
class DRAVIK_API SettingsEffectEyeExtending final : public SettingsOf<SettingsEffectEyeExtending>
{
public:
    SettingsEffectEyeExtending() = default;
    explicit SettingsEffectEyeExtending(const Face::Eyes& eyes) : m_Eyes(eyes) {}

    DRAVIK_SETTINGS(SettingsEffectEyeExtending,
        (double, Strength, 0.5, Between(-1, 1), "1 enlarges by about a half; below 0 shrinks"))
    DRAVIK_FIELD(Face::Eyes, Eyes)
};

/// Finds faces with the model at `ModelPath`, and returns them in `Faces`. The host supplies the implementation.
class DRAVIK_API SettingsEffectFaceDetection final : public SettingsOf<SettingsEffectFaceDetection>
{
public:
    SettingsEffectFaceDetection() = default;
    explicit SettingsEffectFaceDetection(const std::string& modelPath) : m_ModelPath(modelPath) {}

    DRAVIK_SETTINGS(SettingsEffectFaceDetection)
    DRAVIK_FIELD(std::string, ModelPath)
    DRAVIK_FIELD(std::vector<Face>, Faces)
};

/// Draws the cheeks of the outline `FaceContour` towards the middle of the face. Without an outline it changes nothing.
class DRAVIK_API SettingsEffectFaceThinning final : public SettingsOf<SettingsEffectFaceThinning>
{
public:
    SettingsEffectFaceThinning() = default;
    explicit SettingsEffectFaceThinning(const Face::Outline& outline) : m_FaceContour(outline) {}

    DRAVIK_SETTINGS(SettingsEffectFaceThinning,
        (double, Strength, 0.5, Between(-1, 1), "1 narrows the face by about a seventh; below 0 widens"))
    DRAVIK_FIELD(Face::Outline, FaceContour)
};

} // namespace Dravik::Proc
