/*
 * Sets up blend settings and stores those of the colour space converter. The converter's pad
 * colour is saved as separate channels and its pixel formats as a list.
 */
#include <Lumetra/Effects/Frame.h>

namespace Dravik::Lumetra {
namespace {

constexpr char kHasAlpha[] = "HAS_ALPHA";
constexpr char kRed[] = "R";
constexpr char kGreen[] = "G";
constexpr char kBlue[] = "B";
constexpr char kFormats[] = "FORMATS";
constexpr char kFormat[] = "FORMAT";

} // namespace

Ptr<BlendSettings> BlendSettings::Create(const Proc::SettingsEffectImageBlender& parameters)
{
    auto settings = EffectSettingsImpl::Create(parameters);
    // Set after the parameters are taken over, so KeepFirst replaces any mode that the caller
    // passed in.
    settings->GetTypedSettings().SetBlendAlphaMode(Parameters::BlendAlphaMode::KeepFirst);
    return settings;
}

Ptr<IEffectSettings> BlendSettings::CreateBase()
{
    // Goes through Create so that a default object gets KeepFirst too.
    return Create({});
}

void ColorspaceConverterSettings::SaveParameters(const Tavrin::WriterPtr& writer) const
{
    const auto& converter = GetTypedSettings();
    writer->Set(kHasAlpha, converter.GetHasAlpha());
    writer->Set(kRed, converter.GetPadColor().Red);
    writer->Set(kGreen, converter.GetPadColor().Green);
    writer->Set(kBlue, converter.GetPadColor().Blue);

    const auto list = writer->CreateList(kFormats);
    for (const PixFmt format : converter.GetPixFmts())
        list->Set(kFormat, format);
}

void ColorspaceConverterSettings::LoadParameters(const Tavrin::ReaderPtr& reader)
{
    auto& converter = GetTypedSettings();
    converter.SetHasAlpha(reader->Get(kHasAlpha, converter.GetHasAlpha()));
    // Each channel falls back on its own, so a node with just R changes the red and keeps the
    // rest.
    const Proc::Color pad = converter.GetPadColor();
    converter.SetPadColor(reader->Get(kRed, pad.Red), reader->Get(kGreen, pad.Green), reader->Get(kBlue, pad.Blue));

    const auto list = reader->GetList(kFormats);
    // Formats are added one by one and none are cleared first; an item without the key adds
    // PixFmt::None.
    for (std::uint64_t i = 0; list && i < list->GetCount(); ++i)
        converter.AddPixFmt(list->GetItem(i)->Get(kFormat, PixFmt::None));
}

} // namespace Dravik::Lumetra
