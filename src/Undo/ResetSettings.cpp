/*
 * Writes the four settings of a reset under fixed keys and reads them back. Both directions use
 * the same constants, so a changed key text applies to both, but data stored under the old text no
 * longer matches.
 */
#include <Lumetra/ILumetraUndoBase.h>

namespace Dravik::Lumetra {
namespace {

constexpr char kIndexKey[] = "Index";
constexpr char kKeepSrcMaskKey[] = "KeepSrcMask";
constexpr char kKeepCurrentMaskKey[] = "KeepCurrentMask";
constexpr char kToolIdKey[] = "ToolId";

} // namespace

void ResetSettings::Serialize(const Tavrin::WriterPtr& writer) const
{
    writer->Set(kIndexKey, m_index);
    writer->Set(kKeepSrcMaskKey, m_keepSrcMask);
    writer->Set(kKeepCurrentMaskKey, m_keepCurrentMask);
    writer->Set(kToolIdKey, m_toolId);
}

void ResetSettings::Deserialize(const Tavrin::ReaderPtr& reader)
{
    reader->Read(kIndexKey, m_index);
    reader->Read(kKeepSrcMaskKey, m_keepSrcMask);
    reader->Read(kKeepCurrentMaskKey, m_keepCurrentMask);
    reader->Read(kToolIdKey, m_toolId);
}

} // namespace Dravik::Lumetra
