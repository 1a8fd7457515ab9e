/*
 * Creates painter settings from a class id by scanning a constant table of ids and creator
 * functions. The table is filled from the classes themselves, so an id is never typed here a
 * second time. A class that is not in the table cannot be created by CreatePainterSettings,
 * whatever else it defines.
 */
#include <Lumetra/Exceptions.h>
#include <Lumetra/Settings/EffectPainterSettings.h>

#include <string_view>

namespace Dravik::Lumetra {
namespace {

struct Creator
{
    std::string_view ClassId;
    Ptr<ISettingsPainter> (*Create)();
};

// One constant for each class. A class without CLASS_ID or a CreateBase of the right signature
// fails to compile when it is added to the table.
template <class Settings>
constexpr Creator kCreatorOf{Settings::CLASS_ID, &Settings::CreateBase};

// The order matters only if two classes had the same id: the first would win.
constexpr Creator kCreators[] = {
    kCreatorOf<SettingsPainterSelBrush>,
    kCreatorOf<SettingsPainterSelEraser>,
    kCreatorOf<SettingsPainterSelLasso>,
    kCreatorOf<SettingsPainterSelPolygon>,
    kCreatorOf<SettingsPainterSelWand>,
    kCreatorOf<SettingsPainterClone>,
    kCreatorOf<SettingsPainterEffectBrush>,
    kCreatorOf<SettingsPainterEffectsPackageOneInput>,
    kCreatorOf<SettingsPainterEffectsPackageTwoInput>,
    kCreatorOf<SettingsPainterEffectsPackageBlendSource>,
    kCreatorOf<SettingsPainterSelBrushForegroundRemoveBackground>,
    kCreatorOf<SettingsPainterSelBrushBackgroundRemoveBackground>,
    kCreatorOf<SettingsPainterSelBrushRefineRemoveBackground>,
    kCreatorOf<SettingsPainterSelEraserRemoveBackground>,
    kCreatorOf<SettingsPainterOneInputEffectBrush>,
    kCreatorOf<SettingsPainterOneInputEffectEraser>,
    kCreatorOf<SettingsPainterOneInputEffectLasso>,
    kCreatorOf<SettingsPainterOneInputEffectPolygon>,
    kCreatorOf<SettingsPainterOneInputEffectRectangle>,
    kCreatorOf<SettingsPainterOneInputEffectStub>,
    kCreatorOf<SettingsPainterOneInputEffectWand>,
    kCreatorOf<SettingsPainterEffectBlenderWithBrush>,
    kCreatorOf<SettingsPainterEffectBlenderWithErase>,
    kCreatorOf<SettingsPainterEdgeRemove>,
    kCreatorOf<SettingsPainterColorBrush>,
    kCreatorOf<SettingsPainterFace>,
    kCreatorOf<SettingsPainterSelSmoothRemoveBackgroundSelect>,
    kCreatorOf<SettingsPainterSelSmoothRemoveBackgroundErase>,
};

} // namespace

Ptr<ISettingsPainter> ISettingsPainter::CreatePainterSettings(const std::string& classId)
{
    for (const Creator& creator : kCreators) {
        // Compares the whole text, case included.
        if (creator.ClassId == classId)
            return creator.Create();
    }
    // There is no null result: an unknown id always throws, with the id in the description.
    DRAVIK_THROW(LumetraException() << TagDescription("Unknown Painter Setting type (" + classId + ")!"));
}

} // namespace Dravik::Lumetra
