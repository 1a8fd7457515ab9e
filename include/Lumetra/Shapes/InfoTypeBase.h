#pragma once

#include <Dravik/Tavrin/Serializer.h>
#include <Lumetra/Export.h>
#include <Lumetra/ToolsId.h>

#include <cstdint>
#include <string>

namespace Dravik::Lumetra {

/// The bookkeeping of a shape.
struct LUMETRA_API InfoTypeBase : virtual Tavrin::ISerializable
{
    /// The range in which the history stacks new shapes.
    static constexpr double ZValueMin = 100.0;
    static constexpr double ZValueMax = 2147483547.0;

    /// The `Index` of a shape that the history does not hold yet.
    static constexpr std::int32_t kNotInHistory = -1;

    std::int32_t Index = kNotInHistory;
    bool Visible = true;
    IToolsId::Value CreatingTool = IToolsId::Value::NONE;
    std::string PresetID;        ///< The preset that the shape came from.
    double ZValue = 0;           ///< Stacking order; a higher shape covers a lower one.
    std::int32_t ChangeType = 0; ///< The values are the host's.
    bool Saved = false;

    /// Restores every default but that of `ChangeType`.
    virtual void Reset();
    virtual void SetSaved(bool saved) { Saved = saved; }

    /// Compares only what the user can see: `Visible`, `PresetID` and `ZValue`.
    bool operator==(const InfoTypeBase& other) const;

    void Serialize(const Tavrin::WriterPtr& node) const override;
    void Deserialize(const Tavrin::ReaderPtr& node) override;
};

} // namespace Dravik::Lumetra
