/*
 * Checks the numeric parameters of a settings object against the ranges they accept, stopping at
 * the first that does not fit.
 */
#include <Dravik/Proc/Settings.h>

#include "Proc/Effects/Driver.h"

#include <Dravik/Core/Numbers.h>

namespace Dravik::Proc {

Settings::~Settings() = default;

void Settings::Validate() const
{
    for (const Parameter& parameter : GetParameters()) {
        if (parameter.Type == ParameterType::String)
            continue;
        const ParameterValue value = parameter.Get(*this);
        // Integers are compared as doubles too, so one kind of range serves both types.
        const double number = parameter.Type == ParameterType::Double
                                  ? std::get<double>(value)
                                  : static_cast<double>(std::get<std::int64_t>(value));
        if (!parameter.Accepted.Contains(number))
            ThrowEffectError(GetClassId() + ": " + parameter.Name + " cannot be " + Core::ToString(number));
    }
}

} // namespace Dravik::Proc
