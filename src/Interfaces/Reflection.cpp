/*
 * Lets callers read and write the parameters of an effect by name. On first use the container
 * creates one specimen of each reflected class in the effect catalogue and keeps a map from
 * parameter name to MetaProperty for it. A call then finds the class by id, the property by name,
 * and leaves the conversion to MetaProperty. Nothing in the maps changes after construction.
 */
#include <Lumetra/Reflection.h>

#include "Interfaces/EffectCatalogue.h"
#include "Interfaces/MetaProperty.h"

#include <map>
#include <stdexcept>

namespace Dravik::Reflection {
namespace {

class MetaClass final : public IMetaClass
{
public:
    // The specimen is needed only during construction, since the id and the parameters are copied
    // from it. If a name occurred twice, emplace would keep the first.
    explicit MetaClass(const Proc::Settings& specimen) : m_classId(specimen.GetClassId())
    {
        for (const Proc::Parameter& parameter : specimen.GetParameters())
            m_properties.emplace(parameter.Name, MetaProperty(parameter));
    }

    std::string GetClassId() const override { return m_classId; }

    double GetDouble(const Proc::Settings& parameters, const std::string& name) const override
    {
        return Property(name).GetDouble(parameters);
    }

    std::int64_t GetInt(const Proc::Settings& parameters, const std::string& name) const override
    {
        return Property(name).GetInt(parameters);
    }

    std::string GetString(const Proc::Settings& parameters, const std::string& name) const override
    {
        return Property(name).GetString(parameters);
    }

    void SetDouble(Proc::Settings& parameters, const std::string& name, double value) const override
    {
        Property(name).SetDouble(parameters, value);
    }

    void SetInt(Proc::Settings& parameters, const std::string& name, std::int64_t value) const override
    {
        Property(name).SetInt(parameters, value);
    }

    void SetString(Proc::Settings& parameters, const std::string& name, const std::string& value) const override
    {
        Property(name).SetString(parameters, value);
    }

    std::vector<std::string> GetPropertyNames() const override
    {
        std::vector<std::string> names;
        names.reserve(m_properties.size());
        // The map is sorted, so the names come in alphabetical order and not in the order of
        // declaration.
        for (const auto& [name, property] : m_properties)
            names.push_back(name);
        return names;
    }

    PropertyType GetPropertyType(const std::string& name) const override
    {
        const auto found = m_properties.find(name);
        // An unknown name gives Unknown here, whereas the getters and setters throw for it. This
        // is the way to test whether a name exists.
        return found == m_properties.end() ? PropertyType::Unknown : found->second.GetType();
    }

    // The key is the name itself, returned even if there is no such property.
    std::string GetPropertyKey(const std::string& name) const override { return name; }

private:
    // The reference stays valid as long as this object, because the map is not changed after
    // construction.
    const MetaProperty& Property(const std::string& name) const
    {
        const auto found = m_properties.find(name);
        if (found == m_properties.end())
            throw std::invalid_argument(m_classId + " has no property \"" + name + "\"");
        return found->second;
    }

    std::string m_classId;
    std::map<std::string, MetaProperty> m_properties;
};

class MetaClassContainer final : public IMetaClassContainer
{
public:
    MetaClassContainer()
    {
        // Goes by Reflected alone, so a row that cannot be created by id is included if it is
        // reflected. The temporary from Create lives until the end of the full expression, long
        // enough for the MetaClass constructor to read its settings.
        for (const Lumetra::CatalogueRow& row : Lumetra::EffectCatalogue())
            if (row.Reflected)
                m_classes.emplace(row.ClassId, std::make_shared<MetaClass>(row.Create()->GetEffectSettings()));
    }

    std::shared_ptr<IMetaClass> GetMetaClass(const std::string& classId) const override
    {
        const auto found = m_classes.find(classId);
        // An unknown or unreflected class gives null and not an exception.
        return found == m_classes.end() ? nullptr : found->second;
    }

    std::string FindClassId(const Proc::Settings& parameters) const override
    {
        // Empty text means that the class of these settings has no reflection.
        return m_classes.contains(parameters.GetClassId()) ? parameters.GetClassId() : std::string();
    }

private:
    std::map<std::string, std::shared_ptr<IMetaClass>> m_classes;
};

} // namespace
} // namespace Dravik::Reflection

namespace Dravik::Lumetra {

std::shared_ptr<Reflection::IMetaClassContainer> GetReflectionContainer()
{
    // Built by the first call, and by one thread only, as the language guarantees for a local
    // static. If building throws, the next call tries again.
    static const auto container = std::make_shared<Reflection::MetaClassContainer>();
    return container;
}

} // namespace Dravik::Lumetra
