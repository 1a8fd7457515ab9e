/*
 * Stores a bokeh blur, whose shape is kept by name, and a tilt-shift effect, whose mask shares the
 * effect's own node.
 */
#include <Lumetra/Effects/Blur.h>

#include "CoreSettings/EffectsSettings/NestedParameters.h"

#include <Lumetra/Effects/Selection.h>

namespace Dravik::Lumetra {
namespace {

constexpr char kBokeh[] = "Bokeh";
constexpr char kBlur[] = "BLUR";
constexpr char kSharpen[] = "SHARPEN";

} // namespace

void BlurBokehSettings::SaveParameters(const Tavrin::WriterPtr& writer) const
{
    writer->Set(kBokeh, GetTypedSettings().GetBokeh().GetName());
    SaveProperties(writer);
}

void BlurBokehSettings::LoadParameters(const Tavrin::ReaderPtr& reader)
{
    LoadProperties(reader);
    // The prefix is always Shape and the folder empty, so the name is all that is read for the
    // bokeh.
    GetTypedSettings().SetBokeh({Proc::SettingsEffectVideoGenerator::Prefix::Shape, reader->Get(kBokeh, ""), ""});
}

void TiltShiftSettings::SaveParameters(const Tavrin::WriterPtr& writer) const
{
    const auto& tiltShift = GetTypedSettings();
    // The mask's keys land beside BLUR and SHARPEN, so ShapeMaskSettings must use neither of these
    // names.
    SaveInline<ShapeMaskSettings>(writer, tiltShift.GetAlpha());
    writer->Set(kBlur, tiltShift.GetBlur());
    writer->Set(kSharpen, tiltShift.GetSharpen());
}

void TiltShiftSettings::LoadParameters(const Tavrin::ReaderPtr& reader)
{
    auto& tiltShift = GetTypedSettings();
    tiltShift.SetAlpha(LoadInline<ShapeMaskSettings>(reader, tiltShift.GetAlpha()));
    tiltShift.SetBlur(reader->Get(kBlur, tiltShift.GetBlur()));
    tiltShift.SetSharpen(reader->Get(kSharpen, tiltShift.GetSharpen()));
}

} // namespace Dravik::Lumetra
