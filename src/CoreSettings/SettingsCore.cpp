/*
 * Bundles what a session keeps besides its output options: a pass-through resolution, the effects
 * and an optional background. SettingsCore writes each part as a child of its own node and leaves
 * the background out when there is none. The resolution can also be copied into an image's EXIF
 * data.
 */
#include <Lumetra/Settings/SettingsCore.h>

#include <Dravik/Core/Ratio.h>
#include <Dravik/Proc/ImageMetadata.h>

namespace Dravik::Lumetra {
namespace {

constexpr char kPassThrough[] = "tagPassThroughSettings";
constexpr char kEffects[] = "tagEffectSettings";
constexpr char kBackground[] = "tagBackgroundSettings";
constexpr char kResolution[] = "keyPassThroughResolution";
constexpr char kBackgroundFile[] = "keyBackgroundFileName";
constexpr char kBackgroundColor[] = "keyBackgroundColor";

constexpr double kTolerance = 1e-5;
constexpr int kMaxDenominator = 1000;

} // namespace

bool PassThroughSettings::IsEmpty() const
{
    // Unset means within 1e-5 of the marker value on either side, as an exact match could fail
    // after rounding.
    return m_resolution >= kUnsetResolution - kTolerance && m_resolution <= kUnsetResolution + kTolerance;
}

void PassThroughSettings::FillMetadataSettings(const Ptr<Proc::IImageMetadata>& metadata) const
{
    using Metadata = Proc::IImageMetadata;
    // The negated test also turns away NaN, along with zero, negative values and anything up to
    // 1e-5.
    if (!metadata || !(m_resolution > kTolerance))
        return;
    // EXIF holds resolutions as fractions, so the value is turned into a ratio with a denominator
    // of at most 1000; 72.5, for instance, fits as 145 over 2. Both axes get the same text.
    const std::string resolution = Core::StringFromRatio(Core::RatioFromDoubleApprox(m_resolution, kMaxDenominator));
    metadata->SetValue(Metadata::EXIF, Metadata::BLOCK_IMAGE, Metadata::TAG_XRESOLUTION, resolution);
    metadata->SetValue(Metadata::EXIF, Metadata::BLOCK_IMAGE, Metadata::TAG_YRESOLUTION, resolution);
    metadata->SetValue(Metadata::EXIF, Metadata::BLOCK_IMAGE, Metadata::TAG_RESOLUTION_UOM,
                       Metadata::VAL_RESOLUTION_UOM_PPI);
}

void PassThroughSettings::Serialize(const Tavrin::WriterPtr& writer) const
{
    writer->Set(kResolution, m_resolution);
}

void PassThroughSettings::Deserialize(const Tavrin::ReaderPtr& reader)
{
    reader->Read(kResolution, m_resolution);
}

bool BackgroundSettings::operator==(const BackgroundSettings& other) const
{
    return m_bgFileName == other.m_bgFileName && m_bgColor == other.m_bgColor;
}

void BackgroundSettings::Serialize(const Tavrin::WriterPtr& writer) const
{
    writer->Set(kBackgroundFile, m_bgFileName);
    writer->Set(kBackgroundColor, m_bgColor.rgba());
}

void BackgroundSettings::Deserialize(const Tavrin::ReaderPtr& reader)
{
    reader->Read(kBackgroundFile, m_bgFileName);
    m_bgColor = Proc::Color::FromRGBA(reader->Get(kBackgroundColor, m_bgColor.rgba()));
}

// The background is cloned so that editing it in one copy does not change the other; a null one
// stays null.
SettingsCore::SettingsCore(const SettingsCore& other)
    : ISerializableBase(),
      ISerializable(),
      m_passThrough(other.m_passThrough),
      m_background(other.m_background ? other.m_background->Clone() : nullptr),
      m_effects(other.m_effects)
{}

SettingsCore& SettingsCore::operator=(const SettingsCore& other)
{
    // Copies first and then assigns from the temporary, so a copy that throws leaves this object
    // untouched. This relies on a move assignment, because picking this operator again would
    // recurse without end.
    if (this != &other)
        *this = SettingsCore(other);
    return *this;
}

void SettingsCore::Serialize(const Tavrin::WriterPtr& writer) const
{
    writer->Set(kPassThrough, m_passThrough);
    writer->Set(kEffects, m_effects);
    if (m_background)
        writer->Set(kBackground, *m_background);
}

void SettingsCore::Deserialize(const Tavrin::ReaderPtr& reader)
{
    reader->Read(kPassThrough, m_passThrough);
    reader->Read(kEffects, m_effects);
    if (const auto child = reader->GetChild(kBackground)) {
        // A new object is filled, so no field of an earlier background carries over. Without a
        // stored child the present background stays.
        m_background = MakeRef<BackgroundSettings>();
        m_background->Deserialize(child);
    }
}

} // namespace Dravik::Lumetra
