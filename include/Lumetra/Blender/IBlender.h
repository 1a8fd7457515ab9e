#pragma once

#include <Dravik/Core/Property.h>
#include <Dravik/Core/RefCount.h>
#include <Dravik/Proc/Color.h>
#include <Dravik/Proc/DataVideo.h>
#include <Dravik/Proc/Geometry.h>
#include <Dravik/Tavrin/Serializer.h>
#include <Lumetra/Export.h>

#include <cstdint>

namespace Dravik::Proc {
class IEffectFactory;
}

namespace Dravik::Lumetra::Blender {

/// Shows an 8-bit mask on top of a picture. Threads may share a blender.
class LUMETRA_API IBlender : public virtual IRefCountable
{
public:
    /// Says which blender shows a mask, and how. The default is the palette blender.
    struct LUMETRA_API Initializer : virtual Tavrin::ISerializable
    {
        enum class MaskType : std::int32_t
        {
            Palette = 0, ///< Mask values are indices into the brush palette; the other fields play no part.
            Frame = 1,   ///< Mask values say how much of a colour, or of a second picture, shows.
        };

        Initializer() = default;
        Initializer(MaskType type, const Proc::Color& color) : Type(type), Color(color) {}

        Initializer& SetOpacity(std::uint8_t opacity);
        Initializer& SetRangeMin(std::uint8_t value);
        Initializer& SetRangeMax(std::uint8_t value);

        bool operator==(const Initializer& other) const;

        void Serialize(const Tavrin::WriterPtr& writer) const override;
        void Deserialize(const Tavrin::ReaderPtr& reader) override;

        MaskType Type = MaskType::Palette;
        Proc::Color Color = Proc::Color::Black(); ///< Its alpha scales the mask.
        std::uint8_t Opacity = 255;
        std::uint8_t RangeMin = 0;   ///< What mask value 0 counts as. Above RangeMax, it inverts the mask.
        std::uint8_t RangeMax = 255; ///< What mask value 255 counts as.
    };

    const Initializer& GetInitializer() const { return m_initializer; }

    /// Returns a copy of `frame` with the part `rect` of `mask` drawn on it, and changes none of the inputs.
    /// What lies outside the frame, the mask or the colour frame is left out.
    ///
    /// The frame blender draws the pixels of `colorFrame`, whose corner lies at (offsetX, offsetY) in the picture,
    /// or its own colour when that is null. With a range other than 0..255 it draws the whole mask, ignoring
    /// rectangle and offset. With a fully transparent colour it returns `frame` itself.
    virtual Proc::FramePtr Blend(const Proc::FramePtr& frame, const Proc::FramePtr& mask, const Proc::CropInfo& rect,
                                 const Proc::FramePtr& colorFrame, std::int32_t offsetX,
                                 std::int32_t offsetY) const = 0;

    /// The record of its runs that the drawing effect keeps.
    virtual Core::Property GetProperty() const = 0;

protected:
    explicit IBlender(const Initializer& initializer) : m_initializer(initializer) {}

private:
    Initializer m_initializer;
};

class LUMETRA_API IBlendersFactory : public virtual IRefCountable
{
public:
    /// A factory whose blenders draw with the effects of `effects`.
    static Ptr<IBlendersFactory> Create(const Ptr<Proc::IEffectFactory>& effects);

    /// Throws LumetraException for an unknown mask type.
    virtual Ptr<IBlender> CreateBlender(const IBlender::Initializer& initializer) const = 0;
};

/// Something that says how its mask is to be shown.
class LUMETRA_API IBlenderSettingsProvider
{
public:
    virtual ~IBlenderSettingsProvider() = default;

    /// Unless overridden: the frame blender with the translucent blue of a soft selection.
    virtual const IBlender::Initializer& GetBlenderInitializer() const;
};

class LUMETRA_API IBlenderSettingsSetter : public virtual IBlenderSettingsProvider
{
public:
    virtual void SetBlenderInitializer(const IBlender::Initializer& initializer) = 0;
};

} // namespace Dravik::Lumetra::Blender
