/*
 * Stores the settings of several selection painters, each class adding its own keys to those of
 * its base. The clone and smooth painters build on the non-indexed brush, which builds on the
 * common painter, so one record gathers the keys of the whole chain. As all levels share one node,
 * a new key must not repeat one used further up.
 */
#include <Lumetra/Settings/SelectionPainterSettings.h>

namespace Dravik::Lumetra {
namespace {

constexpr char kSmoothBoundary[] = "removeBackgroundSmoothBoundary";
constexpr char kOpacity[] = "keySettingsPainterBrushOpacity";
constexpr char kOffsetX[] = "cloneOffsetX";
constexpr char kOffsetY[] = "cloneOffsetY";
constexpr char kColor[] = "keyPainterSelSmoothColor";
constexpr char kIsEraser[] = "keyPainterSelSmoothIsEraser";

} // namespace

void SettingsPainterSelCommonRemoveBackground::Serialize(const Tavrin::WriterPtr& writer) const
{
    SettingsPainter::Serialize(writer);
    writer->Set(kSmoothBoundary, m_smoothBoundary);
}

void SettingsPainterSelCommonRemoveBackground::Deserialize(const Tavrin::ReaderPtr& reader)
{
    SettingsPainter::Deserialize(reader);
    reader->Read(kSmoothBoundary, m_smoothBoundary);
}

void SettingsPainterSelBrushNonIndexed::Serialize(const Tavrin::WriterPtr& writer) const
{
    SettingsPainter::Serialize(writer);
    writer->Set(kOpacity, m_opacityPct);
}

void SettingsPainterSelBrushNonIndexed::Deserialize(const Tavrin::ReaderPtr& reader)
{
    SettingsPainter::Deserialize(reader);
    reader->Read(kOpacity, m_opacityPct);
}

void SettingsPainterClone::Serialize(const Tavrin::WriterPtr& writer) const
{
    // Calls the direct base and not SettingsPainter, since skipping that level would lose the
    // opacity.
    SettingsPainterSelBrushNonIndexed::Serialize(writer);
    writer->Set(kOffsetX, m_offsetX);
    writer->Set(kOffsetY, m_offsetY);
}

void SettingsPainterClone::Deserialize(const Tavrin::ReaderPtr& reader)
{
    SettingsPainterSelBrushNonIndexed::Deserialize(reader);
    reader->Read(kOffsetX, m_offsetX);
    reader->Read(kOffsetY, m_offsetY);
}

void SettingsPainterSelSmooth::Serialize(const Tavrin::WriterPtr& writer) const
{
    SettingsPainterSelBrushNonIndexed::Serialize(writer);
    writer->Set(kColor, m_color.bgra());
    writer->Set(kIsEraser, m_isEraser);
}

void SettingsPainterSelSmooth::Deserialize(const Tavrin::ReaderPtr& reader)
{
    SettingsPainterSelBrushNonIndexed::Deserialize(reader);
    // This colour is packed as BGRA, so it must be unpacked with FromBGRA; reading it as RGBA
    // would swap red and blue. A missing key keeps the present colour.
    m_color = Proc::Color::FromBGRA(reader->Get(kColor, m_color.bgra()));
    reader->Read(kIsEraser, m_isEraser);
}

} // namespace Dravik::Lumetra
