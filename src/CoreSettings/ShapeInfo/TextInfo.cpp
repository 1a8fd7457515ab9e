/*
 * Saves, loads, compares and resizes a text shape. Tables that pair a storage key with a member
 * drive the comparisons, Save and Load, so a field added to a table takes part in each operation
 * that uses it. The dash pattern is a list and is handled by hand beside the tables. The measured
 * layout size counts for equality but is not stored, and Resize resets it.
 */
#include <Lumetra/Shapes/TextInfo.h>

#include "CoreSettings/ShapeInfo/Fields.h"

#include <limits>

namespace Dravik::Lumetra::TextInfoDetails {

using namespace ShapeFields;

namespace {

constexpr char kDashPatternKey[] = "OutlineDashPattern";
constexpr char kDashKey[] = "Value";

// The colours are saved in the middle of the fields that decide the layout.
constexpr std::tuple kLeadingFields{
    Field("Text", &RenderingType::Text),
    Field("TextAlignment", &RenderingType::TextAlignment),
    Field("Font", &RenderingType::Font),
    Field("FontSize", &RenderingType::FontSize),
    Field("FontEffects", &RenderingType::FontEffects),
    Field("OutlineSize", &RenderingType::OutlineSize),
    Field("OutlineStyle", &RenderingType::OutlineStyle),
    Field("BorderSize", &RenderingType::BorderSize),
};

constexpr std::tuple kColorFields{
    Field("BorderColor", &RenderingType::BorderColor),
    Field("BackgroundColor", &RenderingType::BackgroundColor),
};

constexpr std::tuple kTrailingFields{
    Field("Direction", &RenderingType::Direction),
    Field("Deformation", &RenderingType::Deformation),
    Field("DeformationStrength", &RenderingType::DeformationStrength),
};

// Leaves the colours out, so two texts that differ only in colour still compare as equal in size.
constexpr auto kLayoutFields = std::tuple_cat(kLeadingFields, kTrailingFields);
// Serves storage as well as equality, and the order of the three parts is the stored order.
constexpr auto kFields = std::tuple_cat(kLeadingFields, kColorFields, kTrailingFields);

} // namespace

bool RenderingType::IsMeasured() const
{
    // One dimension clearly different from 0 is enough. The 0 by 0 that Resize leaves behind
    // counts as not measured.
    return !IsWithinShapeTolerance(LayoutWidth, 0) || !IsWithinShapeTolerance(LayoutHeight, 0);
}

bool RenderingType::IsEqualSize(const RenderingType& other) const
{
    return RenderingTypeBase::IsEqualSize(other) && Equal(*this, other, kLayoutFields) &&
           OutlineDashPattern == other.OutlineDashPattern;
}

bool RenderingType::operator==(const RenderingType& other) const
{
    // The layout size takes part, so a measured text and an unmeasured one differ even if all
    // their fields agree.
    return RenderingTypeBase::operator==(other) && Equal(*this, other, kFields) &&
           OutlineDashPattern == other.OutlineDashPattern && IsWithinShapeTolerance(LayoutWidth, other.LayoutWidth) &&
           IsWithinShapeTolerance(LayoutHeight, other.LayoutHeight);
}

void RenderingType::Resize(const Conf::FrameInfo& from, const Conf::FrameInfo& to, PositionType& position)
{
    // An empty frame gives no usable ratio, and a source width of 0 would be a divisor below.
    // Font, position and layout size then stay as they are.
    if (from.GetPixelCount() == 0 || to.GetPixelCount() == 0)
        return;

    // The font grows as the baseline does. That ratio is the same for any length, so the text need not be measured.
    double baseline = 1;
    double noHeight = 0;
    std::uint32_t noStroke = 0;
    ResizeImpl(from, to, baseline, noHeight, position, noStroke);

    // The tolerance keeps 19.999... from being cut down to 19.
    const double size = FontSize * baseline * to.Width / from.Width + kShapeTolerance;
    // The range is checked before the cast, because converting a double that does not fit into an
    // int32 is undefined. NaN fails both comparisons and also ends at the minimum.
    const bool usable = size >= kMinResizedFontSize && size <= std::numeric_limits<std::int32_t>::max();
    FontSize = usable ? static_cast<std::int32_t>(size) : kMinResizedFontSize;
    // The old measurement belongs to the old font size. Zero makes IsMeasured return false until
    // the text is measured again.
    LayoutWidth = LayoutHeight = 0;
}

void RenderingType::Serialize(const WriterPtr& node) const
{
    RenderingTypeBase::Serialize(node);
    Save(node, *this, kFields);
    // A text without dashes gets no list at all under the key.
    if (OutlineDashPattern.empty())
        return;
    const auto dashes = node->CreateList(kDashPatternKey);
    for (const double dash : OutlineDashPattern)
        dashes->Set(kDashKey, dash);
}

void RenderingType::Deserialize(const ReaderPtr& node)
{
    RenderingTypeBase::Deserialize(node);
    Load(node, *this, kFields);
    ForEachItem(node, kDashPatternKey,
                [this](const ReaderPtr& item) { OutlineDashPattern.push_back(item->Get(kDashKey, 0.0)); });
}

} // namespace Dravik::Lumetra::TextInfoDetails
