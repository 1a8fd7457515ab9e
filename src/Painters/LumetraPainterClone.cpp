/*
 * Paints a shifted copy of the picture over itself. The constructor sets up the base frame, its
 * offset and the area open to the brush; the inherited stroke code then fills the mask, and Stop
 * blends the picture of that moment through it and commits the result.
 */
#include "Painters/LumetraPainterClone.h"

#include "Painters/MaskScan.h"

#include <Dravik/Proc/Effect.h>
#include <Dravik/Proc/Settings/Frame.h>
#include <Lumetra/Settings/SelectionPainterSettings.h>

namespace Dravik::Lumetra::Painters {
namespace {

using Proc::FramePtr;

/// The picture in its own format, with what is transparent laid on white.
FramePtr MakeCloneSource(const FramePtr& picture)
{
    if (!picture->HasAlpha())
        return picture;
    Proc::SettingsColorspaceConverter flatten({PixFmt::Rgb, PixFmt::Bgr}, true);
    flatten.SetPadColor(Proc::Color::White());
    // The flattened picture is brought back to its original format, so that it matches the picture
    // it is blended with.
    return Proc::RunEffect(Proc::SettingsColorspaceConverter(picture->GetPixelFormat(), true),
                           Proc::RunEffect(flatten, picture));
}

Ptr<Blender::IBlender> CreateFrameBlender(const Blender::IBlendersFactory& factory)
{
    return factory.CreateBlender({Blender::IBlender::Initializer::MaskType::Frame, Proc::Color::Black()});
}

} // namespace

LumetraPainterClone::LumetraPainterClone(const Initializer& initializer)
    : LumetraPainterImpl(initializer),
      LumetraPainterBrush(initializer, CreateFrameBlender(*initializer.BlendersFactory), true)
{
    const auto& settings = dynamic_cast<const SettingsPainterClone&>(*initializer.PainterSettings);
    // The opacity becomes the mask value that the brush writes: 40 percent gives 102.
    GetBrush().SetIndex(Core::SaturateRound<std::uint8_t>(settings.GetOpacityPct() * 255.0 / 100.0));

    // The patches do not show the selection, so the host must stop showing it too.
    if (m_undo->HasMask(kNoIndex))
        m_undo->Notify(&IDrawerEventHandler::OnFrameTemporary,
                       IDrawerEventHandler::DrawerEventFrameTemporary(m_host.ForDisplay(m_sourceFrame)));

    m_baseFrame = MakeCloneSource(m_sourceFrame);
    m_baseOffset = {settings.GetOffsetX(), settings.GetOffsetY()};
    // Keeps the brush to pixels that have a source. With an offset of (30, 0) and a picture 100
    // wide, only columns 30 to 100 can be painted.
    m_paintArea = Moved(m_paintArea, m_baseOffset.X, m_baseOffset.Y, m_mask->GetFrameInfo());
}

void LumetraPainterClone::Stop(bool apply)
{
    if (!m_changed && !apply)
        return;
    const FramePtr picture = m_undo->GetVideo(kNoIndex);
    // The prepared source fits only the frame it was made from; if the history now holds another
    // one, the source is made again.
    const FramePtr source = picture == m_sourceFrame ? m_baseFrame : MakeCloneSource(picture);
    // With nothing painted, a request to apply still commits, and the blend is then the picture
    // itself.
    CommitPicture(BlendWithMask(picture, source), IToolsId::Value::OBJECT_ERASE);
}

} // namespace Dravik::Lumetra::Painters
