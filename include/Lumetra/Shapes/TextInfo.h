#pragma once

#include <Lumetra/Shapes/ShapeInfoT.h>

#include <string>
#include <vector>

namespace Dravik::Lumetra {

namespace TextInfoDetails {

/// The values of these three are the host's.
enum class OutlineKind : std::int32_t
{
    Default = 0,
};

enum class Alignment : std::int32_t
{
    Default = 1,
};

enum class DeformationKind : std::int32_t
{
    Default = 0,
};

struct LUMETRA_API RenderingType : RenderingTypeBaseToolIdRemovable
{
    /// Resizing the picture never makes the font smaller than this.
    static constexpr std::int32_t kMinResizedFontSize = 10;

    double OutlineSize = 0;
    OutlineKind OutlineStyle = OutlineKind::Default;
    std::vector<double> OutlineDashPattern; ///< Loading appends to these.
    Proc::Color BorderColor = Proc::Color::Black();
    double BorderSize = 0;
    Proc::Color BackgroundColor = Proc::Color::Black();
    std::string Text;
    Alignment TextAlignment = Alignment::Default;
    std::string Font;
    std::int32_t FontSize = 96;
    std::int32_t FontEffects = 0; ///< Bits: 1 bold, 2 italic, 4 underlined.
    double Direction = 0;
    DeformationKind Deformation = DeformationKind::Default;
    double DeformationStrength = 0;

    /// The size in pixels that the host last measured. It is not saved, and a resize clears it.
    double LayoutWidth = 0;
    double LayoutHeight = 0;

    /// False while the host has yet to report the layout's size.
    bool IsMeasured() const;
    /// Whether both texts would be laid out alike: ignores the colours and the measured size.
    bool IsEqualSize(const RenderingType& other) const;
    bool operator==(const RenderingType& other) const;

    void Resize(const Conf::FrameInfo& from, const Conf::FrameInfo& to, PositionType& position) override;

    void Serialize(const Tavrin::WriterPtr& node) const override;
    void Deserialize(const Tavrin::ReaderPtr& node) override;
};

} // namespace TextInfoDetails

/// A piece of text, which the host lays out.
struct LUMETRA_API TextInfo final : ShapeInfoT<TextInfo, TextInfoDetails::RenderingType, ShapeType::Text>
{
    using ShapeInfoT::ShapeInfoT;
    using ShapeInfoT::operator=;
};

} // namespace Dravik::Lumetra
