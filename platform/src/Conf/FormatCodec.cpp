/*
 * Keeps a codec's parameters in one property tree, where the codec id and the picture's size are
 * entries like the others. Replacing the tree through SetProperties therefore replaces them too.
 */
#include <Dravik/Conf/FormatCodec.h>

namespace Dravik::Conf {
namespace {

class FormatCodecVideo final : public IFormatCodecVideo, public RefCountImpl
{
public:
    std::string GetCodecID() const override { return Get(TAG_CODEC_ID).As(""); }
    void SetCodecID(const std::string& codecId) override { SetValue(TAG_CODEC_ID, codecId); }

    const Core::Property& GetProperties() const override { return m_properties; }
    void SetProperties(const Core::Property& properties) override { m_properties = properties; }
    void SetValue(std::string_view tag, const Core::PropertyValue& value) override
    {
        m_properties.SetChild(tag, value);
    }

    std::uint32_t GetWidth() const override { return Get(TAG_WIDTH).As(0U); }
    std::uint32_t GetHeight() const override { return Get(TAG_HEIGHT).As(0U); }

private:
    // An absent tag gives an empty value, which As turns into the caller's fallback: a codec
    // without a width reports 0, one without an id an empty text.
    Core::PropertyValue Get(std::string_view tag) const
    {
        const auto child = m_properties.FindChild(tag);
        return child ? child->Value() : Core::PropertyValue();
    }

    Core::Property m_properties;
};

} // namespace

Ptr<IFormatCodecVideo> IFormatCodecVideo::Create()
{
    return MakeRef<FormatCodecVideo>();
}

} // namespace Dravik::Conf
