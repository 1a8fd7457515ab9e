#pragma once

#include <Dravik/Tavrin/Serializer.h>
#include <Lumetra/ILumetraBrush.h>

#include <cstdint>
#include <string>

namespace Dravik::Lumetra {

/// What a round brush is made from.
class LUMETRA_API SettingsBrush : public RefCountImpl, public virtual Tavrin::ISerializable
{
public:
    static constexpr char CLASS_ID[] = "typeBrush";

    /// The mask value that the brush writes, and that the selection tools (brush, lasso, polygon, wand) select with:
    /// INDEX_DEFAULT, 90, unless set. The value weighs an effect in the selection, so at 90 an effect is given at
    /// 90/255 of its strength; SetIndex(255) selects in full.
    std::int32_t GetIndex() const { return m_index; }
    void SetIndex(std::int32_t value) { m_index = value; }

    /// The diameter in pixels.
    std::uint32_t GetSize() const { return m_size; }
    void SetSize(std::uint32_t value) { m_size = value; }

    /// How much of the radius fades out, in percent.
    std::uint32_t GetSmooth() const { return m_smooth; }
    void SetSmooth(std::uint32_t value) { m_smooth = value; }

    bool operator==(const SettingsBrush& other) const;

    const std::string& GetClassId() const override;
    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

private:
    std::int32_t m_index = ILumetraBrush::INDEX_DEFAULT;
    std::uint32_t m_size = 0;
    std::uint32_t m_smooth = 0;
};

} // namespace Dravik::Lumetra
