/*
 * Wraps the description of one parameter and holds no settings object, so a single instance serves
 * any number of settings objects, each passed in with the call.
 */
#pragma once

#include <Lumetra/Reflection.h>

namespace Dravik::Reflection {

/// One declared parameter, with the conversions that `IMetaClass` promises.
class MetaProperty
{
public:
    explicit MetaProperty(const Proc::Parameter& parameter) : m_parameter(parameter) {}

    PropertyType GetType() const;

    double GetDouble(const Proc::Settings& parameters) const;
    std::int64_t GetInt(const Proc::Settings& parameters) const;
    std::string GetString(const Proc::Settings& parameters) const;

    void SetDouble(Proc::Settings& parameters, double value) const;
    void SetInt(Proc::Settings& parameters, std::int64_t value) const;
    void SetString(Proc::Settings& parameters, const std::string& value) const;

private:
    // A copy, so the property does not depend on the list it was taken from.
    Proc::Parameter m_parameter;
};

} // namespace Dravik::Reflection
