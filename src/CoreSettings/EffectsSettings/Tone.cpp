/*
 * Stores a vignette as a packed colour plus its alpha mask, which is written through the same
 * writer and not under a key named here. The colour must be packed and unpacked in the same RGBA
 * order, and a missing one keeps its present value.
 */
#include <Lumetra/Effects/Tone.h>

#include "CoreSettings/EffectsSettings/NestedParameters.h"

#include <Lumetra/Effects/Selection.h>

namespace Dravik::Lumetra {
namespace {

constexpr char kColor[] = "effectVignetteColor";

} // namespace

void VignetteSettings::SaveParameters(const Tavrin::WriterPtr& writer) const
{
    const auto& vignette = GetTypedSettings();
    writer->Set(kColor, vignette.GetColor().rgba());
    SaveInline<ShapeMaskSettings>(writer, vignette.GetAlpha());
}

void VignetteSettings::LoadParameters(const Tavrin::ReaderPtr& reader)
{
    auto& vignette = GetTypedSettings();
    vignette.SetColor(Proc::Color::FromRGBA(reader->Get(kColor, vignette.GetColor().rgba())));
    vignette.SetAlpha(LoadInline<ShapeMaskSettings>(reader, vignette.GetAlpha()));
}

} // namespace Dravik::Lumetra
