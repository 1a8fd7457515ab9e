/*
 * Stores the helper settings through one list of key and member pairs, which saving walks with a
 * writer and loading with a reader. A field added to that list is therefore handled in both
 * directions.
 */
#include <Lumetra/Settings/HelperSettings.h>

#include "CoreSettings/StoredFields.h"

namespace Dravik::Lumetra {
namespace {

constexpr char kUndoSet[] = "keyEffectSettingsHelperUndoSet";
constexpr char kFrameIndex[] = "tagEffectSettingsHelperFrameIndex";
constexpr char kApplyMode[] = "tagEffectSettingsHelperApplyMode";
constexpr char kMaxWidth[] = "tagEffectSettingsHelperMaxWidth";
constexpr char kMaxHeight[] = "tagEffectSettingsHelperMaxHeight";

} // namespace

// Self is deduced as const when saving and as non-const when loading, so one body serves both.
template <class Self, class Visit>
void HelperSettings::StoredFields(Self& self, const Visit& visit)
{
    visit(kUndoSet, self.m_undoSet);
    visit(kFrameIndex, self.m_frameIndex);
    visit(kApplyMode, self.m_applyMode);
    visit(kMaxWidth, self.m_maxWidth);
    visit(kMaxHeight, self.m_maxHeight);
}

void HelperSettings::Serialize(const Tavrin::WriterPtr& writer) const
{
    StoredFields(*this, FieldWriter{writer});
}

void HelperSettings::Deserialize(const Tavrin::ReaderPtr& reader)
{
    StoredFields(*this, FieldReader{reader});
}

} // namespace Dravik::Lumetra
