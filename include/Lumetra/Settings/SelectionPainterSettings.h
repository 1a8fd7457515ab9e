#pragma once

// Settings of the tools that paint a selection or plain pixels.

#include <Dravik/Proc/Settings/Selection.h>
#include <Lumetra/Blender/IBlender.h>
#include <Lumetra/Settings/SettingsPainter.h>

#include <cstdint>

namespace Dravik::Lumetra {

class LUMETRA_API SettingsPainterSelBrush final : public PainterSettingsClass<SettingsPainterSelBrush, SettingsPainter>
{
public:
    static constexpr char CLASS_ID[] = "typePaintSelBrush";
};

class LUMETRA_API SettingsPainterSelEraser final
    : public PainterSettingsClass<SettingsPainterSelEraser, SettingsPainter>
{
public:
    static constexpr char CLASS_ID[] = "typePaintSelEraser";
};

/// The lasso and the polygon select the inside of the outline that the stroke's points draw (PaintStart's, each
/// Paint's and PaintStop's), and only once the host has closed it: its last point equal to its first, with three
/// corners at least. PaintStop returns true either way, and an outline that is not closed commits nothing. Like the
/// other selection tools, they write the brush's index (SettingsBrush::GetIndex).
class LUMETRA_API SettingsPainterSelLasso final : public PainterSettingsClass<SettingsPainterSelLasso, SettingsPainter>
{
public:
    static constexpr char CLASS_ID[] = "typePaintSelLasso";
};

class LUMETRA_API SettingsPainterSelPolygon final
    : public PainterSettingsClass<SettingsPainterSelPolygon, SettingsPainter>
{
public:
    static constexpr char CLASS_ID[] = "typePaintSelPolygon";
};

/// Base of the brushes that mark a picture for background removal.
class LUMETRA_API SettingsPainterSelCommonRemoveBackground : public SettingsPainter
{
public:
    std::int32_t GetSmoothBoundary() const { return m_smoothBoundary; }
    void SetSmoothBoundary(std::int32_t value) { m_smoothBoundary = value; }

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

protected:
    SettingsPainterSelCommonRemoveBackground() = default;

private:
    std::int32_t m_smoothBoundary = 0;
};

class LUMETRA_API SettingsPainterSelBrushForegroundRemoveBackground final
    : public PainterSettingsClass<SettingsPainterSelBrushForegroundRemoveBackground,
                                  SettingsPainterSelCommonRemoveBackground>
{
public:
    static constexpr char CLASS_ID[] = "typePaintSelBrushForeground";
};

class LUMETRA_API SettingsPainterSelBrushBackgroundRemoveBackground final
    : public PainterSettingsClass<SettingsPainterSelBrushBackgroundRemoveBackground,
                                  SettingsPainterSelCommonRemoveBackground>
{
public:
    static constexpr char CLASS_ID[] = "typePaintSelBrushBackground";
};

class LUMETRA_API SettingsPainterSelBrushRefineRemoveBackground final
    : public PainterSettingsClass<SettingsPainterSelBrushRefineRemoveBackground,
                                  SettingsPainterSelCommonRemoveBackground>
{
public:
    static constexpr char CLASS_ID[] = "typePaintSelBrushRefine";
};

class LUMETRA_API SettingsPainterSelEraserRemoveBackground final
    : public PainterSettingsClass<SettingsPainterSelEraserRemoveBackground, SettingsPainterSelCommonRemoveBackground>
{
public:
    static constexpr char CLASS_ID[] = "typePaintSelEraserBackground";
};

/// Base of the brushes whose mask holds opacities instead of palette indices.
class LUMETRA_API SettingsPainterSelBrushNonIndexed : public virtual SettingsPainter
{
public:
    std::int32_t GetOpacityPct() const { return m_opacityPct; }
    void SetOpacityPct(std::int32_t value) { m_opacityPct = value; }

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

protected:
    SettingsPainterSelBrushNonIndexed() = default;

private:
    std::int32_t m_opacityPct = 100;
};

/// The clone stamp. The offset lies between the point painted and the point copied from.
class LUMETRA_API SettingsPainterClone final
    : public PainterSettingsClass<SettingsPainterClone, SettingsPainterSelBrushNonIndexed>
{
public:
    static constexpr char CLASS_ID[] = "typePaintPaintClone";

    std::int32_t GetOffsetX() const { return m_offsetX; }
    void SetOffsetX(std::int32_t value) { m_offsetX = value; }

    std::int32_t GetOffsetY() const { return m_offsetY; }
    void SetOffsetY(std::int32_t value) { m_offsetY = value; }

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

private:
    std::int32_t m_offsetX = 0;
    std::int32_t m_offsetY = 0;
};

/// Base of the tools that paint a soft mask and say how it is shown.
class LUMETRA_API SettingsPainterSelSmooth : public SettingsPainterSelBrushNonIndexed,
                                             public virtual Blender::IBlenderSettingsSetter
{
public:
    /// Stored and saved, but read by no tool: the colour brush paints the colour of its blender initializer.
    const Proc::Color& GetColor() const { return m_color; }
    void SetColor(const Proc::Color& value) { m_color = value; }

    bool GetIsEraser() const { return m_isEraser; }
    void SetIsEraser(bool value) { m_isEraser = value; }

    /// Not saved.
    const Blender::IBlender::Initializer& GetBlenderInitializer() const override { return m_blender; }
    void SetBlenderInitializer(const Blender::IBlender::Initializer& initializer) override { m_blender = initializer; }

    Blender::IBlenderSettingsSetter* GetBlenderSettingsSetter() override { return this; }
    const Blender::IBlenderSettingsSetter* GetBlenderSettingsSetter() const override { return this; }

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

protected:
    SettingsPainterSelSmooth() = default;

private:
    Proc::Color m_color{0, 0, 0, 255};
    bool m_isEraser = false;
    Blender::IBlender::Initializer m_blender = IBlenderSettingsProvider::GetBlenderInitializer();
};

class LUMETRA_API SettingsPainterSelSmoothRemoveBackgroundSelect final
    : public PainterSettingsClass<SettingsPainterSelSmoothRemoveBackgroundSelect, SettingsPainterSelSmooth>
{
public:
    static constexpr char CLASS_ID[] = "typePaintSelSmoothRemoveBackgroundSelect";
};

class LUMETRA_API SettingsPainterSelSmoothRemoveBackgroundErase final
    : public PainterSettingsClass<SettingsPainterSelSmoothRemoveBackgroundErase, SettingsPainterSelSmooth>
{
public:
    static constexpr char CLASS_ID[] = "typePaintSelSmoothRemoveBackgroundErase";
};

/// Paints the colour of its blender initializer (SetBlenderInitializer) into the picture, at the strength of the
/// brush's index: 255 paints that colour, the default 90 lays 90/255 of it over the picture. SetColor changes nothing
/// that it paints.
class LUMETRA_API SettingsPainterColorBrush
    : public PainterSettingsClass<SettingsPainterColorBrush, SettingsPainterSelSmooth>
{
public:
    static constexpr char CLASS_ID[] = "typePaintColorBrush";
};

/// The magic wand. None of its own four fields is saved.
class LUMETRA_API SettingsPainterSelWand
    : public PainterSettingsClass<SettingsPainterSelWand, SettingsPainterColorBrush>
{
public:
    static constexpr char CLASS_ID[] = "typePaintSelWand";

    Proc::SettingsEffectFloodFill::Connectivity GetConnectivity() const { return m_connectivity; }
    void SetConnectivity(Proc::SettingsEffectFloodFill::Connectivity value) { m_connectivity = value; }

    const Proc::SettingsEffectMorphology& GetMorphologySettings() const { return m_morphologySettings; }
    void SetMorphologySettings(const Proc::SettingsEffectMorphology& value) { m_morphologySettings = value; }

    std::int32_t GetHoleSize() const { return m_holeSize; }
    void SetHoleSize(std::int32_t value) { m_holeSize = value; }

    std::int32_t GetSensitivity() const { return m_sensitivity; }
    void SetSensitivity(std::int32_t value) { m_sensitivity = value; }

private:
    using Morphology = Proc::SettingsEffectMorphology;

    Proc::SettingsEffectFloodFill::Connectivity m_connectivity = Proc::SettingsEffectFloodFill::Connectivity::Four;
    Morphology m_morphologySettings{Morphology::Operation::None, 1, Morphology::Kernel::Square,
                                    Morphology::Border::Ignore};
    std::int32_t m_holeSize = 0;
    std::int32_t m_sensitivity = 10;
};

} // namespace Dravik::Lumetra
