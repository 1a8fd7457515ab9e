#include <Lumetra/Effects/Color.h>

namespace Dravik::Lumetra {
namespace {

constexpr char kStops[] = "GRADIENTS";
constexpr char kColor[] = "COLOR";
constexpr char kPosition[] = "KEY";

} // namespace

void GradientSettings::SaveParameters(const Tavrin::WriterPtr& writer) const
{
    const auto list = writer->CreateList(kStops);
    for (const auto& [position, color] : GetTypedSettings().GetGradients()) {
        const auto item = list->AddItem();
        item->Set(kColor, color.rgba());
        item->Set(kPosition, position);
    }
}

void GradientSettings::LoadParameters(const Tavrin::ReaderPtr& reader)
{
    const auto list = reader->GetList(kStops);
    for (std::uint64_t i = 0; list && i < list->GetCount(); ++i) {
        const auto item = list->GetItem(i);
        const auto color = Proc::Color::FromRGBA(item->Get(kColor, Proc::Color::Black().rgba()));
        // Read as an int and wrapped, so that a position stored as a double wraps as an integer one does, rather
        // than saturating at the ends of a byte.
        const auto position = static_cast<std::uint8_t>(item->Get(kPosition, 0));
        GetTypedSettings().AddGradient({position, color});
    }
}

} // namespace Dravik::Lumetra
