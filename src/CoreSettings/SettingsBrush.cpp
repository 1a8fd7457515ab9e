/*
 * Compares a brush by index, size and smoothness and stores the same three values, so a new member
 * has to be added to the comparison, the writer and the reader alike.
 */
#include <Lumetra/Settings/SettingsBrush.h>

namespace Dravik::Lumetra {
namespace {

constexpr char kSmooth[] = "brushSmooth";
constexpr char kIndex[] = "brushIndex";
constexpr char kSize[] = "brushSize";

} // namespace

bool SettingsBrush::operator==(const SettingsBrush& other) const
{
    return m_index == other.m_index && m_size == other.m_size && m_smooth == other.m_smooth;
}

const std::string& SettingsBrush::GetClassId() const
{
    // Static, so the returned reference stays valid after the call.
    static const std::string id = CLASS_ID;
    return id;
}

void SettingsBrush::Serialize(const Tavrin::WriterPtr& writer) const
{
    writer->Set(kSmooth, m_smooth);
    writer->Set(kIndex, m_index);
    writer->Set(kSize, m_size);
}

void SettingsBrush::Deserialize(const Tavrin::ReaderPtr& reader)
{
    reader->Read(kSmooth, m_smooth);
    reader->Read(kIndex, m_index);
    reader->Read(kSize, m_size);
}

} // namespace Dravik::Lumetra
