#pragma once

#include <Dravik/Core/RefCount.h>
#include <Lumetra/Settings/StatisticSettings.h>
#include <Lumetra/ToolsId.h>

#include <string>

namespace Dravik::Lumetra {

namespace Blender {
class IBlenderSettingsSetter;
}

/// The settings of one interactive tool. Their class id decides which painter a stroke gets.
///
/// Once handed to the library they are shared with painters and with the history: change a clone, not them.
/// No setter checks or clamps its value.
class LUMETRA_API ISettingsPainter : public virtual IRefCountable,
                                     public virtual Tavrin::ISerializableBase,
                                     public virtual IToolsId
{
public:
    /// Default settings of the class with this id. Throws LumetraException if there is none.
    static Ptr<ISettingsPainter> CreatePainterSettings(const std::string& classId);

    virtual Ptr<ISettingsPainter> Clone() const = 0;

    virtual const std::string& GetDrawingToolName() const = 0;
    virtual void SetDrawingToolName(const std::string& name) = 0;

    /// The record from which a painter starts its own. Not saved.
    virtual const StatisticSettings& GetStatisticSettings() const = 0;
    virtual void SetStatisticSettings(const StatisticSettings& statistics) = 0;

    /// Null unless the settings say how their mask is shown.
    virtual Blender::IBlenderSettingsSetter* GetBlenderSettingsSetter() = 0;
    virtual const Blender::IBlenderSettingsSetter* GetBlenderSettingsSetter() const = 0;
};

/// What the settings of all tools have in common. A key that a node lacks leaves its field alone,
/// except that the mode name becomes empty and the tool NONE.
class LUMETRA_API SettingsPainter : public virtual ISettingsPainter, public ToolsId, public RefCountImpl
{
public:
    static constexpr char CLASS_ID[] = "typePaintEmpty";

    static Ptr<ISettingsPainter> Create();
    static Ptr<ISettingsPainter> CreateBase() { return Create(); }

    SettingsPainter() = default;
    // Copy only: a class that joins two branches of the tree assigns this base twice.
    SettingsPainter(const SettingsPainter&) = default;
    SettingsPainter& operator=(const SettingsPainter&) = default;

    Ptr<ISettingsPainter> Clone() const override;

    const std::string& GetDrawingToolName() const override { return m_drawingToolName; }
    void SetDrawingToolName(const std::string& name) override { m_drawingToolName = name; }

    const StatisticSettings& GetStatisticSettings() const override { return m_statistics; }
    void SetStatisticSettings(const StatisticSettings& statistics) override { m_statistics = statistics; }

    Blender::IBlenderSettingsSetter* GetBlenderSettingsSetter() override { return nullptr; }
    const Blender::IBlenderSettingsSetter* GetBlenderSettingsSetter() const override { return nullptr; }

    /// The host's name for the tool's mode; the library only keeps it.
    const std::string& GetModeName() const { return m_modeName; }
    void SetModeName(const std::string& value) { m_modeName = value; }

    const std::string& GetClassId() const override;
    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

private:
    std::string m_drawingToolName;
    StatisticSettings m_statistics;
    std::string m_modeName;
};

/// Makes `Self`, which declares a CLASS_ID, the settings class of a tool with the fields of `Base`.
template <class Self, class Base>
class LUMETRA_API PainterSettingsClass : public Base
{
public:
    static Ptr<Self> Create() { return MakeRef<Self>(); }
    static Ptr<ISettingsPainter> CreateBase() { return Create(); }

    Ptr<ISettingsPainter> Clone() const override { return MakeRef<Self>(static_cast<const Self&>(*this)); }

    const std::string& GetClassId() const override
    {
        static const std::string id = Self::CLASS_ID;
        return id;
    }
};

} // namespace Dravik::Lumetra
