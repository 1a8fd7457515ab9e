#include <Lumetra/Settings/HelperSettings.h>

namespace Dravik::Lumetra {
namespace {

constexpr char kUndoSet[] = "keyEffectSettingsHelperUndoSet";
constexpr char kFrameIndex[] = "tagEffectSettingsHelperFrameIndex";
constexpr char kApplyMode[] = "tagEffectSettingsHelperApplyMode";
constexpr char kMaxWidth[] = "tagEffectSettingsHelperMaxWidth";
constexpr char kMaxHeight[] = "tagEffectSettingsHelperMaxHeight";

} // namespace

void HelperSettings::Serialize(const Tavrin::WriterPtr& writer) const
{
    writer->Set(kUndoSet, m_undoSet);
    writer->Set(kFrameIndex, m_frameIndex);
    writer->Set(kApplyMode, m_applyMode);
    writer->Set(kMaxWidth, m_maxWidth);
    writer->Set(kMaxHeight, m_maxHeight);
}

void HelperSettings::Deserialize(const Tavrin::ReaderPtr& reader)
{
    reader->Read(kUndoSet, m_undoSet);
    reader->Read(kFrameIndex, m_frameIndex);
    reader->Read(kApplyMode, m_applyMode);
    reader->Read(kMaxWidth, m_maxWidth);
    reader->Read(kMaxHeight, m_maxHeight);
}

} // namespace Dravik::Lumetra
