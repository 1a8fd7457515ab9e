/*
 * Stores two effects that contain the parameters of others. The sketch gives each inner effect a
 * child node, which keeps their keys apart, while the texture writes its flip and transpose keys
 * straight into its own node. Loading passes the held inner parameters along as the starting
 * point.
 */
#include <Lumetra/Effects/Artistic.h>

#include "CoreSettings/EffectsSettings/NestedParameters.h"

#include <Lumetra/Effects/Blur.h>
#include <Lumetra/Effects/Geometry.h>
#include <Lumetra/Effects/Noise.h>

namespace Dravik::Lumetra {
namespace {

constexpr char kNoise[] = "NOISE";
constexpr char kMotion[] = "MOTION";
constexpr char kCharcoal[] = "CHARCOAL";
constexpr char kTexture[] = "TEXTURE";
constexpr char kTextureFolder[] = "TEXTURE_FOLDER";

} // namespace

void SketchSettings::SaveParameters(const Tavrin::WriterPtr& writer) const
{
    const auto& sketch = GetTypedSettings();
    SaveProperties(writer);
    SaveAsChild<NoiseVideoSettings>(writer, kNoise, sketch.GetNoiseSettings());
    SaveAsChild<BlurRadialSettings>(writer, kMotion, sketch.GetMotionSettings());
    SaveAsChild<CharcoalSettings>(writer, kCharcoal, sketch.GetCharcoalSettings());
}

void SketchSettings::LoadParameters(const Tavrin::ReaderPtr& reader)
{
    auto& sketch = GetTypedSettings();
    LoadProperties(reader);
    // The getter returns a reference, so the result is assigned into the sketch itself; without a
    // NOISE child the current noise parameters come back unchanged.
    sketch.GetNoiseSettings() = LoadFromChild<NoiseVideoSettings>(reader, kNoise, sketch.GetNoiseSettings());
    sketch.GetMotionSettings() = LoadFromChild<BlurRadialSettings>(reader, kMotion, sketch.GetMotionSettings());
    sketch.GetCharcoalSettings() = LoadFromChild<CharcoalSettings>(reader, kCharcoal, sketch.GetCharcoalSettings());
}

void TextureSettings::SaveParameters(const Tavrin::WriterPtr& writer) const
{
    const auto& texture = GetTypedSettings();
    // Only the name and the folder are stored; the prefix is set to File on loading.
    writer->Set(kTexture, texture.GetTexture().GetName());
    writer->Set(kTextureFolder, texture.GetTexture().GetFolder());
    SaveProperties(writer);
    SaveInline<FlipSettings>(writer, texture.GetFlip());
    SaveInline<TransposeSettings>(writer, texture.GetTranspose());
}

void TextureSettings::LoadParameters(const Tavrin::ReaderPtr& reader)
{
    auto& texture = GetTypedSettings();
    LoadProperties(reader);
    // A missing key gives an empty string here, so the held texture is replaced even when the node
    // names none.
    texture.SetTexture(
        {Proc::SettingsEffectVideoGenerator::Prefix::File, reader->Get(kTexture, ""), reader->Get(kTextureFolder, "")});
    texture.SetFlip(LoadInline<FlipSettings>(reader, texture.GetFlip()));
    texture.SetTranspose(LoadInline<TransposeSettings>(reader, texture.GetTranspose()));
}

} // namespace Dravik::Lumetra
