#pragma once

#include <Dravik/Proc/Settings.h>
#include <Lumetra/Export.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Dravik::Reflection {

enum class PropertyType : std::int32_t
{
    Unknown = 1, ///< There is no property of that name.
    Bool = 2,
    UChar = 4,
    Int = 7,
    UInt = 8, ///< Also a colour, as its `rgba()` number.
    Int64 = 9,
    Float = 11,
    Double = 12,
    Enum = 13, ///< As an unsigned 32-bit number, whether an enumerator has that value or not.
    String = 14,
};

/// Reads and sets the properties of one parameter class by name.
///
/// Every property can be reached as a double, an integer and a text. On the way to an integer a double is truncated
/// toward zero, and an integer keeps its low bits; nothing is held against the parameter's range. Text is decimal in
/// any locale, with six places for a double; blanks before a number and anything after it are ignored. A colour reads
/// as "", and is set from the text of its `rgba()` number, an unsigned 32-bit one.
///
/// The six accessors throw, and change nothing:
/// - `std::invalid_argument` for an unknown name, or a text that does not begin with a number;
/// - `std::out_of_range` for a text whose number is too large (beyond `int` for any other type of up to 32 bits,
///   beyond 4294967295 for a colour);
/// - `std::bad_cast` for parameters of another class.
class LUMETRA_API IMetaClass
{
public:
    virtual ~IMetaClass() = default;

    virtual std::string GetClassId() const = 0;

    virtual double GetDouble(const Proc::Settings& parameters, const std::string& name) const = 0;
    virtual std::int64_t GetInt(const Proc::Settings& parameters, const std::string& name) const = 0;
    virtual std::string GetString(const Proc::Settings& parameters, const std::string& name) const = 0;

    virtual void SetDouble(Proc::Settings& parameters, const std::string& name, double value) const = 0;
    virtual void SetInt(Proc::Settings& parameters, const std::string& name, std::int64_t value) const = 0;
    virtual void SetString(Proc::Settings& parameters, const std::string& name, const std::string& value) const = 0;

    /// In ascending byte order, which is also the order in which they are stored.
    virtual std::vector<std::string> GetPropertyNames() const = 0;

    virtual PropertyType GetPropertyType(const std::string& name) const = 0;

    /// The key under which the property is stored: its name.
    virtual std::string GetPropertyKey(const std::string& name) const = 0;
};

/// The descriptions of all reflected parameter classes. It never changes, so any thread may use it.
class LUMETRA_API IMetaClassContainer
{
public:
    virtual ~IMetaClassContainer() = default;

    /// Null when the class has no description.
    virtual std::shared_ptr<IMetaClass> GetMetaClass(const std::string& classId) const = 0;

    /// The class id of `parameters` if their class has a description, else "".
    virtual std::string FindClassId(const Proc::Settings& parameters) const = 0;
};

} // namespace Dravik::Reflection

namespace Dravik::Lumetra {

LUMETRA_API std::shared_ptr<Reflection::IMetaClassContainer> GetReflectionContainer();

} // namespace Dravik::Lumetra
