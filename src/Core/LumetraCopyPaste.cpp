/*
 * Records cuts, pastes and drawn shapes as steps of the undo history. A cut is computed here from
 * the current picture, a paste arrives as a finished picture, and RenderShapes lets a renderer
 * draw one shape after another. Shapes that have become pixels are recorded as invisible in the
 * same transaction as the picture, so that undo takes back both. If the picture's size changes,
 * CropShapes then adjusts the visible shapes. CopyPaste throws to its caller, while Paste and
 * ApplyShapes report their errors.
 */
#include "Core/LumetraImpl.h"

#include <Lumetra/Effects/Cut.h>

namespace Dravik::Lumetra {
namespace {

EffectsSettings CopyPasteEffects(const IToolsId& tool)
{
    EffectsSettings effects;
    effects.PackageSettings().SetCurrentTool(tool);
    effects.PackageSettings().SetPackageName(EffectPackageNames::VAL_EFFECT_SETTINGS_PACKAGE_NAME_COPYPASTE);
    effects.StatisticsSettings().SetName(StatisticsVocabulary::NAME_COPYPASTE_APPLIED);
    return effects;
}

} // namespace

void LumetraImpl::CopyPaste(const Ptr<IEffectSettings>& settings)
{
    // A dynamic_cast of a null pointer gives null, so missing settings and those of another effect
    // end in the same exception.
    const auto* cut = dynamic_cast<const CutSettings*>(settings.get());
    if (!cut || !cut->GetMaskContours())
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription("There is no region to cut"));

    const Lock lock = BeginChange();
    EffectsSettings effects = CopyPasteEffects(GetCurrentTool());
    effects.SetEffectsConst({settings});
    const FramePtr picture = cut->GetMaskContours()->Cut(m_undo->GetVideo(kNoIndex));
    m_undo->AddSettings(PrepareFrameInfo(GetSettings(kNoIndex), effects), picture, nullptr, {});
}

// The statistics go out only after PasteStep has returned, so a failed paste is reported as an
// error and not counted.
void LumetraImpl::Paste(const ShapeInfo& shape, const FramePtr& picture)
{
    try {
        PasteStep(shape, picture);
        // A shape that was new to the history is its last one now.
        const bool isNew = shape->Index == InfoTypeBase::kNotInHistory;
        Parameters parameters;
        GetPresetParameters(isNew ? GetShapes(ShapeType::All).back() : shape, parameters);
        m_events->PublishStatistics(StatisticsVocabulary::NAME_PASTE_APPLIED, parameters, false);
    } catch (...) {
        ReportError(StatisticsVocabulary::NAME_COPYPASTE);
    }
}

void LumetraImpl::PasteStep(const ShapeInfo& shape, const FramePtr& picture)
{
    if (!picture || !shape)
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription("There is nothing to paste"));

    const Lock lock = BeginChange();
    const Conf::FrameInfo before = GetVideoInfo(kNoIndex);
    const Conf::FrameInfo after = picture->GetFrameInfo();
    // Declared after the lock and so destroyed before it: the transaction ends while the history
    // is still locked.
    const RAII::UndoTransactionGuard transaction(m_undo->GetUndoTransactionManager(), true);
    m_undo->AddSettings(PrepareFrameInfo(GetSettings(kNoIndex), CopyPasteEffects(ToolsId(Value::COPYPASTE))),
                        picture->Copy(Proc::CopyMode::View), nullptr, {});

    // The caller's handle may be to the state that the history holds, and Undo needs that one visible.
    ShapeInfo hidden = Stamp(shape);
    hidden->Visible = false;
    // The index is tested first, because a shape outside the history has none to look up. The
    // addresses then tell the recorded object itself from a copy of it.
    const bool isHistorysOwn = shape->Index != InfoTypeBase::kNotInHistory &&
                               &GetShapeInfo(shape->Index, kNoIndex).GetImpl() == &shape.GetImpl();
    if (!isHistorysOwn)
        ShapeInfo(shape)->Visible = false;
    m_undo->AddShape(hidden, nullptr);

    if (after != before) {
        // The picture has grown on the sides where the pasted object stuck out.
        const auto width = static_cast<std::int32_t>(after.Width);
        const auto height = static_cast<std::int32_t>(after.Height);
        // Signed, since growth to the left gives a negative start: from 800 to 900 wide with the
        // object at -100, x is 800 - 900 = -100. With the object at 50, x stays 0.
        const std::int32_t x = hidden->Position.PositionX < 0 ? static_cast<std::int32_t>(before.Width) - width : 0;
        const std::int32_t y = hidden->Position.PositionY < 0 ? static_cast<std::int32_t>(before.Height) - height : 0;
        CropShapes(before, {x, y, width, height});
    }
}

void LumetraImpl::ApplyShapes(IShapeRenderer& renderer)
{
    try {
        RenderShapes(renderer);
    } catch (...) {
        LOG(WARNING) << DescribeCurrentException();
        ReportError("APPLY_SHAPE");
    }
}

void LumetraImpl::RenderShapes(IShapeRenderer& renderer)
{
    WaitForApply();
    FramePtr picture = m_converter.Convert(m_undo->GetVideo(kNoIndex));
    // The renderer draws into this frame, so pixels that are shared, as with the history, are
    // copied first.
    if (!picture->IsExclusive())
        picture = picture->Copy(Proc::CopyMode::Deep);
    const Conf::FrameInfo before = picture->GetFrameInfo();

    ROI area = kEmptyUnion;
    std::vector<ShapeInfo> drawn;
    for (const ShapeInfo& shape : GetVisibleShapes(ShapeType::All)) {
        const IShapeRenderer::RenderResult result = renderer.RenderShape(picture, shape);
        // Without a frame the shape counts as not drawn: it is not recorded as hidden, and the
        // next shape gets the picture as it was.
        if (!result.Frame)
            continue;
        picture = result.Frame;
        UniteRect(area, result.Rect);
        drawn.push_back(Stamp(shape));
        drawn.back()->Visible = false;
    }
    if (drawn.empty())
        return;
    // The renderer drew on the picture in the host's format, which has alpha. A photograph that was opaque stays so,
    // unless the drawing has made some of it transparent.
    const FramePtr original = m_undo->GetVideo(kNoIndex);
    // The alpha scan runs only if the two cheaper tests hold. One pixel with alpha 254 is enough
    // to make Min differ from UINT8_MAX and keep the picture out of this branch.
    if (!original->HasAlpha() && picture->HasAlpha() && GetAlphaHelperResult(picture).Min == UINT8_MAX)
        picture = Proc::RunEffect(Proc::SettingsColorspaceConverter(original->GetPixelFormat(), true), picture);
    else
        picture = ToHistoryFormat(picture);

    const Lock lock = LockHistory();
    const RAII::UndoTransactionGuard transaction(m_undo->GetUndoTransactionManager(), true);
    m_undo->AddSettings(PrepareFrameInfo(GetSettings(kNoIndex), SettingsCore()), picture, nullptr, {});
    for (const ShapeInfo& shape : drawn)
        m_undo->AddShape(shape, nullptr);
    if (picture->GetFrameInfo() != before)
        CropShapes(before, area);
}

} // namespace Dravik::Lumetra
