/*
 * Picks the painter for a tool by the class id of its settings. A constant table pairs each id
 * with a function that constructs the matching painter, and CreatePainter walks it until an id
 * fits. An id without a row ends in a LumetraException, so the caller does not get a null painter
 * for an unknown tool.
 */
#include "Painters/ILumetraPainter.h"

#include "Painters/LumetraPainterClone.h"
#include "Painters/LumetraPainterColorBrush.h"
#include "Painters/LumetraPainterEdgeRemove.h"
#include "Painters/LumetraPainterEffectBlender.h"
#include "Painters/LumetraPainterEffectBrush.h"
#include "Painters/LumetraPainterEffectsPackageWithBrush.h"
#include "Painters/LumetraPainterFacePackage.h"
#include "Painters/RemoveBackgroundMarks.h"
#include "Painters/RemoveBackgroundTouchUp.h"

#include <Lumetra/Exceptions.h>

namespace Dravik::Lumetra::Painters {
namespace {

// A row of the table. A plain function pointer, unlike std::function, lets the whole table be a
// compile-time constant.
struct Creator
{
    const char* ClassId;
    std::unique_ptr<ILumetraPainter> (*Create)(const ILumetraPainter::Initializer&);
};

// Builds the row for one pair of types. The painter must derive from ILumetraPainter and be
// constructible from an Initializer alone, and the settings' CLASS_ID must be usable at compile
// time.
template <class Settings, class Painter>
constexpr Creator Tool()
{
    // The lambda captures nothing, which is what allows it to turn into the function pointer of
    // the row. It knows the painter through the template parameter.
    return {Settings::CLASS_ID,
            [](const ILumetraPainter::Initializer& initializer) -> std::unique_ptr<ILumetraPainter> {
                return std::make_unique<Painter>(initializer);
            }};
}

// Several settings may lead to one painter: lasso and polygon selections both get
// LumetraPainterSelLasso, which has to tell them apart, where it must, by the initializer. The
// first fitting row wins, so a second row with the same id would never be reached; otherwise the
// order does not matter. A new tool needs a row here, or creating its painter throws.
constexpr Creator kCreators[] = {
    Tool<SettingsPainterClone, LumetraPainterClone>(),
    Tool<SettingsPainterColorBrush, LumetraPainterColorBrush>(),
    Tool<SettingsPainterEdgeRemove, LumetraPainterEdgeRemove>(),
    Tool<SettingsPainterEffectBlenderWithBrush, LumetraPainterEffectBlenderWithBrush>(),
    Tool<SettingsPainterEffectBlenderWithErase, LumetraPainterEffectBlenderWithErase>(),
    Tool<SettingsPainterEffectBrush, LumetraPainterEffectBrush>(),
    Tool<SettingsPainterEffectsPackageBlendSource, LumetraPainterEffectsPackageBlendSource>(),
    Tool<SettingsPainterEffectsPackageOneInput, LumetraPainterEffectsPackageOneInput>(),
    Tool<SettingsPainterEffectsPackageTwoInput, LumetraPainterEffectsPackageTwoInput>(),
    Tool<SettingsPainterFace, LumetraPainterFacePackage>(),
    Tool<SettingsPainterOneInputEffectBrush, LumetraPainterEffectsPackageWithBrush<LumetraPainterSelSmooth>>(),
    Tool<SettingsPainterOneInputEffectEraser, LumetraPainterEffectsPackageWithBrush<LumetraPainterSelSmooth>>(),
    Tool<SettingsPainterOneInputEffectLasso, LumetraPainterEffectsPackageWithBrush<LumetraPainterSelSmoothLasso>>(),
    Tool<SettingsPainterOneInputEffectPolygon, LumetraPainterEffectsPackageWithBrush<LumetraPainterSelSmoothLasso>>(),
    Tool<SettingsPainterOneInputEffectRectangle,
         LumetraPainterEffectsPackageWithBrush<LumetraPainterSelSmoothRectangle>>(),
    Tool<SettingsPainterOneInputEffectStub, LumetraPainterEffectsPackageWithBrush<LumetraPainterSelStub>>(),
    Tool<SettingsPainterOneInputEffectWand, LumetraPainterEffectsPackageWithBrush<LumetraPainterSelSmoothWand>>(),
    Tool<SettingsPainterSelBrush, LumetraPainterSelBrush>(),
    Tool<SettingsPainterSelBrushBackgroundRemoveBackground, LumetraPainterSelBrushRemoveBackground>(),
    Tool<SettingsPainterSelBrushForegroundRemoveBackground, LumetraPainterSelBrushRemoveBackground>(),
    Tool<SettingsPainterSelBrushRefineRemoveBackground, LumetraPainterSelBrushRefineRemoveBackground>(),
    Tool<SettingsPainterSelEraser, LumetraPainterSelEraser>(),
    Tool<SettingsPainterSelEraserRemoveBackground, LumetraPainterSelEraserRemoveBackground>(),
    Tool<SettingsPainterSelLasso, LumetraPainterSelLasso>(),
    Tool<SettingsPainterSelPolygon, LumetraPainterSelLasso>(),
    Tool<SettingsPainterSelSmoothRemoveBackgroundErase, LumetraPainterSelSmoothRemoveBackground>(),
    Tool<SettingsPainterSelSmoothRemoveBackgroundSelect, LumetraPainterSelSmoothRemoveBackground>(),
    Tool<SettingsPainterSelWand, LumetraPainterSelWand>(),
};

} // namespace

// The initializer must hold painter settings, since their class id is read without a test for
// null. The caller owns the painter it gets.
std::unique_ptr<ILumetraPainter> CreatePainter(const ILumetraPainter::Initializer& initializer)
{
    const std::string& classId = initializer.PainterSettings->GetClassId();
    // The id is a std::string, so this compares characters and not addresses. A linear search is
    // enough for a table this short, which is read once for each painter made.
    for (const Creator& creator : kCreators)
        if (classId == creator.ClassId)
            return creator.Create(initializer);
    // Reached only when no row fits. The message carries the id that was asked for.
    DRAVIK_THROW(LumetraException() << TagDescription("Unknown Painter type (" + classId + ")!"));
}

} // namespace Dravik::Lumetra::Painters
