#pragma once

#include <Lumetra/Indices.h>
#include <Lumetra/Settings/MaskInfo.h>

#include <cstdint>

namespace Dravik::Lumetra {

/// The options of one effect that say how it is applied, as opposed to what it does.
class LUMETRA_API HelperSettings : public virtual Tavrin::ISerializable
{
public:
    /// Flags, to be combined with `|`.
    enum class ApplySettings : std::int32_t
    {
        None = 0,
        ResultIsMask = 0x01, ///< The result becomes the selection instead of a new step.
        ProcessMask = 0x02,  ///< The effect is run on the selection too, as geometry must be.
        KeepMask = 0x04,     ///< The selection passes to the new step unchanged.
        Skip = 0x08,         ///< Not run; the rest of its list is. A list of only such effects makes no step.
        KeepAlpha = 0x10,    ///< The alpha channel goes through the effect instead of being set aside.
        OwnStep = 0x20,      ///< The result becomes a history step at once, even if more effects follow.
    };

    friend constexpr ApplySettings operator|(ApplySettings a, ApplySettings b)
    {
        return static_cast<ApplySettings>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
    }

    /// Whether `mode` has every bit of `flags`.
    friend constexpr bool HasFlag(ApplySettings mode, ApplySettings flags) { return (mode | flags) == mode; }

    static constexpr std::uint32_t kNoLimit = 0xFFFFFFFF;

    /// Whether the result replaces the current step instead of following it.
    bool GetUndoSet() const { return m_undoSet; }
    void SetUndoSet(bool value) { m_undoSet = value; }

    std::uint32_t GetFrameIndex() const { return m_frameIndex; }
    void SetFrameIndex(std::uint32_t value) { m_frameIndex = value; }

    ApplySettings GetApplyMode() const { return m_applyMode; }
    void SetApplyMode(ApplySettings value) { m_applyMode = value; }
    bool HasApplyMode(ApplySettings flags) const { return HasFlag(m_applyMode, flags); }
    void AddApplyMode(ApplySettings flags) { m_applyMode = m_applyMode | flags; }

    /// The mask to work in. Copies share the frame; neither it nor its description is saved.
    Proc::FramePtr GetSelection() const { return m_selection; }
    void SetSelection(const Proc::FramePtr& value) { m_selection = value; }

    const MaskInfo& GetSelectionInfo() const { return m_selectionInfo; }
    void SetSelectionInfo(const MaskInfo& value) { m_selectionInfo = value; }

    /// A larger picture is halved until it fits before the effect runs on it.
    std::uint32_t GetMaxWidth() const { return m_maxWidth; }
    void SetMaxWidth(std::uint32_t value) { m_maxWidth = value; }

    std::uint32_t GetMaxHeight() const { return m_maxHeight; }
    void SetMaxHeight(std::uint32_t value) { m_maxHeight = value; }

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

private:
    /// Calls `visit(key, field)` for each stored field, in the stored order.
    template <class Self, class Visit>
    static void StoredFields(Self& self, const Visit& visit);

    bool m_undoSet = false;
    std::uint32_t m_frameIndex = kNoIndex;
    ApplySettings m_applyMode = ApplySettings::None;
    Proc::FramePtr m_selection;
    MaskInfo m_selectionInfo;
    std::uint32_t m_maxWidth = kNoLimit;
    std::uint32_t m_maxHeight = kNoLimit;
};

} // namespace Dravik::Lumetra
