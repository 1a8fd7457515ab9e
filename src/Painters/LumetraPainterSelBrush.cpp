/*
 * Selection brushes that let the base brush paint into m_mask and decide in Stop whether that mask
 * goes to the history.
 */
#include "Painters/LumetraPainterSelBrush.h"

namespace Dravik::Lumetra::Painters {

LumetraPainterPaletteBrush::LumetraPainterPaletteBrush(const Initializer& initializer, bool emptyMask)
    : LumetraPainterImpl(initializer),
      LumetraPainterBrush(initializer, initializer.BlendersFactory->CreateBlender({}), emptyMask),
      m_settings(initializer.PainterSettings)
{}

LumetraPainterSelBrush::LumetraPainterSelBrush(const Initializer& initializer, bool emptyMask)
    : LumetraPainterImpl(initializer), LumetraPainterPaletteBrush(initializer, emptyMask)
{}

void LumetraPainterSelBrush::Stop(bool apply)
{
    if (ShouldCommit(apply))
        CommitMask(m_mask, DescribeStroke());
}

// The eraser has no choice of an empty mask: it needs the present selection to take from.
LumetraPainterSelEraser::LumetraPainterSelEraser(const Initializer& initializer)
    : LumetraPainterImpl(initializer), LumetraPainterPaletteBrush(initializer, false)
{}

void LumetraPainterSelEraser::Stop(bool apply)
{
    // With `apply` set, even a stroke that changed nothing is committed.
    if (m_changed || apply)
        CommitMask(m_mask, DescribeStroke());
}

} // namespace Dravik::Lumetra::Painters
