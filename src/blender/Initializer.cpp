/*
 * Compares, stores and restores the settings that a blender is made from, and supplies the soft
 * selection colour as the provider's settings. Serialize and Deserialize share one set of keys, so
 * a value comes back only under the name it was written with.
 */
#include <Lumetra/Blender/IBlender.h>

namespace Dravik::Lumetra::Blender {
namespace {

constexpr char kType[] = "keyBlenderSettingsMaskType";
constexpr char kColor[] = "keyBlenderSettingsMaskColor";
constexpr char kOpacity[] = "keyBlenderSettingsMaskOpacity";
constexpr char kRangeMin[] = "keyBlenderSettingsMaskRangeMin";
constexpr char kRangeMax[] = "keyBlenderSettingsMaskRangeMax";

} // namespace

IBlender::Initializer& IBlender::Initializer::SetOpacity(std::uint8_t opacity)
{
    Opacity = opacity;
    return *this;
}

IBlender::Initializer& IBlender::Initializer::SetRangeMin(std::uint8_t value)
{
    RangeMin = value;
    return *this;
}

IBlender::Initializer& IBlender::Initializer::SetRangeMax(std::uint8_t value)
{
    RangeMax = value;
    return *this;
}

bool IBlender::Initializer::operator==(const Initializer& other) const
{
    return Type == other.Type && Color == other.Color && Opacity == other.Opacity && RangeMin == other.RangeMin &&
           RangeMax == other.RangeMax;
}

void IBlender::Initializer::Serialize(const Tavrin::WriterPtr& writer) const
{
    writer->Set(kType, Type);
    writer->Set(kColor, Color.rgba());
    writer->Set(kOpacity, Opacity);
    writer->Set(kRangeMin, RangeMin);
    writer->Set(kRangeMax, RangeMax);
}

void IBlender::Initializer::Deserialize(const Tavrin::ReaderPtr& reader)
{
    reader->Read(kType, Type);
    // The colour travels as one packed number. Its present value is passed as the fallback, so a
    // tree without the key leaves it unchanged.
    Color = Proc::Color::FromRGBA(reader->Get(kColor, Color.rgba()));
    reader->Read(kOpacity, Opacity);
    reader->Read(kRangeMin, RangeMin);
    reader->Read(kRangeMax, RangeMax);
}

const IBlender::Initializer& IBlenderSettingsProvider::GetBlenderInitializer() const
{
    // Made once, at the first call, and returned by reference to each caller, so the reference
    // outlives the provider it was asked from.
    static const IBlender::Initializer softSelection(IBlender::Initializer::MaskType::Frame,
                                                     Proc::Color(31, 132, 204, 120));
    return softSelection;
}

} // namespace Dravik::Lumetra::Blender
