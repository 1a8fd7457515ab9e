#pragma once

#include <Dravik/Proc/Settings/Geometry.h>
#include <Lumetra/Effects/EffectSettings.h>

#include <cstdint>
#include <string>

namespace Dravik::Lumetra {

/// Changes the picture's size and, if asked to, its resolution.
///
/// Loading rounds the top and left margins down to even numbers and takes a missing margin or size limit as 0, and a
/// missing fill colour as the default one. It throws `LumetraException` for a target size without an aspect.
class LUMETRA_API ResizeSettings final : public EffectSettingsOneInput<Proc::SettingsResizer, ResizeSettings>
{
public:
    enum class SizeUOM : std::int32_t
    {
        Pixels = 0,
        Percent = 1,
        Centimeters = 2,
        Inches = 3,
        Millimeters = 4,
        Points = 5,
    };

    static constexpr char FRAME_SIZE_MODE[] = "frameSize";
    static constexpr char MODE[] = "resizeMode";
    static constexpr char METHOD[] = "resizeMethod";
    static constexpr char SCALE_FACTOR[] = "scaleFactor";
    static constexpr char UOM[] = "UOM";

    static constexpr double kNoResolution = -1;

    /// Resolutions closer together than this are equal.
    static constexpr double kResolutionTolerance = 1e-5;

    /// Always `Proc::ImplNames::FFMPEG`.
    const std::string& GetImplName() const override;

    /// In dots per inch. Applying the effect moves it to the edit step, and leaves `kNoResolution` here.
    double GetResolution() const { return m_resolution; }
    void SetResolution(double resolution) { m_resolution = resolution; }

    /// The unit in which the user entered the size. It is stored, but changes nothing and is not compared.
    SizeUOM GetUOM() const { return m_unit; }
    void SetUOM(SizeUOM unit) { m_unit = unit; }

private:
    ~ResizeSettings() override = default;

    bool Matches(const ResizeSettings& other) const override;
    void SaveParameters(const Tavrin::WriterPtr& writer) const override;
    void LoadParameters(const Tavrin::ReaderPtr& reader) override;

    double m_resolution = kNoResolution;
    SizeUOM m_unit = SizeUOM::Pixels;
};

} // namespace Dravik::Lumetra
