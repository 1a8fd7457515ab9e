/*
 * Chooses the helper that accompanies an effect by looking up the effect's class ID in a table of
 * creator functions. Each creator is an instance of the Create template, with the helper's type
 * and flags fixed at compile time. An ID without a row gets the general ApplyEffectHelper.
 */
#include "Helpers/ApplyEffectHelperFactory.h"

#include "Helpers/EffectCheckHelpers.h"
#include "Helpers/GeometryHelpers.h"
#include "Helpers/SegmentationHelper.h"
#include "Helpers/TwoInputHelpers.h"

#include <Dravik/Proc/Settings/Artistic.h>
#include <Dravik/Proc/Settings/Blur.h>
#include <Dravik/Proc/Settings/Face.h>
#include <Dravik/Proc/Settings/Frame.h>
#include <Dravik/Proc/Settings/Geometry.h>
#include <Dravik/Proc/Settings/Noise.h>
#include <Dravik/Proc/Settings/Selection.h>

#include <string_view>

namespace Dravik::Lumetra::Helpers {

namespace {

using Mode = HelperSettings::ApplySettings;

// KeepAlpha makes ApplyEffectHelper leave the alpha in the picture, so that a flip moves it along
// with the colours; a channel set aside would come back unflipped.
constexpr auto kGeometry = Mode::KeepAlpha | Mode::ProcessMask;

// The history is passed on by reference because AlphaHelper and ApplyEffectHelper refer to the
// pointer itself; a copy made here would be gone while they still used it.
template <class Helper, auto... Flags>
Ptr<IApplyEffectHelper> Create(const Ptr<ILumetraUndo>& history)
{
    return MakeRef<Helper>(history, Flags...);
}

struct Row
{
    std::string_view Key;
    Ptr<IApplyEffectHelper> (*Create)(const Ptr<ILumetraUndo>&);
};

// Keys must be unique, since the lookup stops at the first match. AlphaHelper stands without flags
// because its constructor takes only the history.
constexpr Row kHelpers[] = {
    {ApplyEffectHelperFactory::ALPHA_HELPER, Create<AlphaHelper>},
    {Proc::SettingsEffectBlurBokeh::CLASS_ID, Create<BlurBokeHelper, Mode::None>},
    {Proc::SettingsEffectCrop::CLASS_ID, Create<CropHelper, kGeometry>},
    {Proc::SettingsEffectDenoiseOvercompleteWavelet::CLASS_ID, Create<DenoiseOvercompleteWaveletHelper, kGeometry>},
    {Proc::SettingsEffectEmpty::CLASS_ID, Create<AlphaHelper>},
    {Proc::SettingsEffectFaceDetection::CLASS_ID, Create<FaceDetectionHelper, Mode::KeepAlpha>},
    {Proc::SettingsEffectImageBlender::CLASS_ID, Create<BlendHelper, Mode::None>},
    {Proc::SettingsEffectInpaint::CLASS_ID, Create<InpaintHelper, Mode::None>},
    {Proc::SettingsEffectPopArt::CLASS_ID, Create<PopArtHelper, kGeometry>},
    {Proc::SettingsEffectRemoveBackground::CLASS_ID, Create<RemoveBackgroundHelper, Mode::KeepAlpha>},
    {Proc::SettingsEffectSegmentation::CLASS_ID, Create<SegmentationHelper, Mode::None>},
    {Proc::SettingsEffectTranspose::CLASS_ID, Create<TransposeHelper, kGeometry>},
    {Proc::SettingsResizer::CLASS_ID, Create<ResizeHelper, kGeometry>},
    {Proc::SettingsColorspaceConverter::CLASS_ID, Create<ApplyEffectHelper, Mode::KeepAlpha | Mode::KeepMask>},
    {Proc::SettingsEffectAlphaExtractor::CLASS_ID, Create<ApplyEffectHelper, Mode::KeepAlpha>},
    {Proc::SettingsEffectFlip::CLASS_ID, Create<ApplyEffectHelper, kGeometry>},
    {Proc::SettingsEffectRotate::CLASS_ID, Create<ShapeCropHelper, kGeometry>},
};

} // namespace

Ptr<IApplyEffectHelper> ApplyEffectHelperFactory::CreateApplyEffectHelper(const std::string& classId) const
{
    for (const Row& row : kHelpers) {
        if (row.Key == classId)
            return row.Create(m_history);
    }
    // Without KeepAlpha, the alpha is hidden from any effect that the table does not list.
    return Create<ApplyEffectHelper, Mode::KeepMask>(m_history);
}

} // namespace Dravik::Lumetra::Helpers
