#pragma once

#include <Dravik/Export.h>
#include <Dravik/Proc/Color.h>

#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace Dravik::Proc {

class Settings;

/// The values of a parameter that its effect accepts.
struct Range
{
    double Min = std::numeric_limits<double>::lowest();
    double Max = std::numeric_limits<double>::max();
    std::uint64_t Members = 0; ///< When not 0, a bit for each accepted value.

    /// False for NaN and the infinities.
    constexpr bool Contains(double value) const
    {
        return value >= Min && value <= Max && (Members == 0 || (Members >> static_cast<int>(value) & 1) != 0);
    }
};

inline constexpr Range kAnyValue;

/// Both ends included. Takes numbers or enumerators.
template <class Min, class Max>
constexpr Range Between(Min min, Max max)
{
    return {static_cast<double>(min), static_cast<double>(max)};
}

/// For enumerations with gaps, whose values lie in 0..63.
template <class... Enum>
constexpr Range OneOf(Enum... members)
{
    return {0, 63, ((std::uint64_t{1} << static_cast<int>(members)) | ...)};
}

enum class ParameterType : std::int32_t
{
    Bool,
    UChar,
    Int,
    UInt,
    Int64,
    Double,
    Enum,
    String,
    Color,
};

/// A double, a text, or any other parameter as an integer: a colour is its rgba().
using ParameterValue = std::variant<std::int64_t, double, std::string>;

/// One parameter of a class, for code that does not know the class.
struct Parameter
{
    const char* Name;
    ParameterType Type;
    Range Accepted;
    const char* Meaning; ///< With the unit. Begins with "Ignored" when the effect has no use for the parameter.
    /// Both throw std::bad_cast for settings of another class. Set takes the alternative that Get gives; integers wrap.
    ParameterValue (*Get)(const Settings& settings);
    void (*Set)(Settings& settings, const ParameterValue& value);
};

/// The parameters of one effect. A parameter class stores what it is given; the effect that runs it checks it. Equality
/// covers every field, and equal settings give equal pixels.
class DRAVIK_API Settings
{
public:
    virtual ~Settings();

    /// The class's CLASS_ID. Class ids go into saved files, so they never change.
    virtual const std::string& GetClassId() const = 0;
    virtual std::unique_ptr<Settings> Clone() const = 0;
    virtual bool IsEqualTo(const Settings& other) const = 0;
    /// Copies every field. Throws std::bad_cast for another class.
    virtual void Assign(const Settings& other) = 0;

    /// The declared parameters, in the order of their declaration.
    virtual const std::vector<Parameter>& GetParameters() const = 0;
    /// Throws EffectException naming the first declared parameter that is outside its range.
    void Validate() const;

    bool operator==(const Settings&) const = default;

protected:
    Settings() = default;
    Settings(const Settings&) = default;
    Settings& operator=(const Settings&) = default;

    /// The class whose parameters come before those that a class declares itself.
    using Inherited = Settings;

    template <class>
    static void DescribeParameters(std::vector<Parameter>&)
    {}
};

/// Implements Settings for the parameter class `Self`, which declares its parameters once:
///
///     class DRAVIK_API SettingsEffectSepia final : public SettingsOf<SettingsEffectSepia>
///     {
///         DRAVIK_SETTINGS(SettingsEffectSepia,
///             (double, Intensity, 1.0, Between(0, 1), "Share of the toned picture in the result"))
///     };
///
/// Each (type, name, default, range, meaning) gives a field with GetName and SetName, and is all that validation,
/// reflection, saving and the documentation need.
template <class Self, class Base = Settings>
class DRAVIK_API SettingsOf : public Base
{
public:
    const std::string& GetClassId() const override
    {
        static const std::string id = Self::CLASS_ID;
        return id;
    }

    std::unique_ptr<Settings> Clone() const override { return std::make_unique<Self>(static_cast<const Self&>(*this)); }

    bool IsEqualTo(const Settings& other) const override
    {
        const auto* typed = dynamic_cast<const Self*>(&other);
        return typed && static_cast<const Self&>(*this) == *typed;
    }

    void Assign(const Settings& other) override { static_cast<Self&>(*this) = dynamic_cast<const Self&>(other); }

    const std::vector<Parameter>& GetParameters() const override { return Parameters(); }

    static const std::vector<Parameter>& Parameters()
    {
        static const std::vector<Parameter> parameters = [] {
            std::vector<Parameter> list;
            Self::template DescribeParameters<Self>(list);
            return list;
        }();
        return parameters;
    }

    bool operator==(const SettingsOf&) const = default;

protected:
    using Inherited = Base;
};

namespace Detail {

/// How accessors pass a value.
template <class T>
using Passed = std::conditional_t<std::is_scalar_v<T>, T, const T&>;

template <class T>
constexpr ParameterType TypeOf()
{
    if constexpr (std::same_as<T, bool>)
        return ParameterType::Bool;
    else if constexpr (std::same_as<T, std::uint8_t>)
        return ParameterType::UChar;
    else if constexpr (std::same_as<T, std::int32_t>)
        return ParameterType::Int;
    else if constexpr (std::same_as<T, std::uint32_t>)
        return ParameterType::UInt;
    else if constexpr (std::integral<T>)
        return ParameterType::Int64;
    else if constexpr (std::same_as<T, double>)
        return ParameterType::Double;
    else if constexpr (std::is_enum_v<T>)
        return ParameterType::Enum;
    else if constexpr (std::same_as<T, Color>)
        return ParameterType::Color;
    else {
        static_assert(std::same_as<T, std::string>, "Not a parameter type: use DRAVIK_FIELD");
        return ParameterType::String;
    }
}

template <class Class, class T, auto Field>
ParameterValue GetField(const Settings& settings)
{
    const T& field = dynamic_cast<const Class&>(settings).*Field;
    if constexpr (std::same_as<T, Color>)
        return std::int64_t{field.rgba()};
    else if constexpr (std::same_as<T, double> || std::same_as<T, std::string>)
        return field;
    else
        return static_cast<std::int64_t>(field);
}

template <class Class, class T, auto Field>
void SetField(Settings& settings, const ParameterValue& value)
{
    T& field = dynamic_cast<Class&>(settings).*Field;
    if constexpr (std::same_as<T, Color>)
        field = Color::FromRGBA(static_cast<std::uint32_t>(std::get<std::int64_t>(value)));
    else if constexpr (std::same_as<T, double> || std::same_as<T, std::string>)
        field = std::get<T>(value);
    else
        field = static_cast<T>(std::get<std::int64_t>(value));
}

template <class Class, class T, auto Field>
constexpr Parameter MakeParameter(const char* name, Range range, const char* meaning)
{
    return {name, TypeOf<T>(), range, meaning, &GetField<Class, T, Field>, &SetField<Class, T, Field>};
}

} // namespace Detail
} // namespace Dravik::Proc

// clang-format off

/// A field with GetName and SetName that is not a declared parameter: it is compared, but not reflected or validated.
#define DRAVIK_FIELD(Type, Name, ...)                                                                                  \
private:                                                                                                               \
    Type m_##Name{__VA_ARGS__};                                                                                        \
public:                                                                                                                \
    ::Dravik::Proc::Detail::Passed<Type> Get##Name() const { return m_##Name; }                                        \
    void Set##Name(::Dravik::Proc::Detail::Passed<Type> value) { m_##Name = value; }

/// Declares parameters and equality, without a class id: for a base that several parameter classes share.
/// DescribeParameters is a template so that only code which uses a class pays for compiling its description.
#define DRAVIK_PROPERTIES(Class, ...)                                                                                  \
    DRAVIK_EACH(DRAVIK_DECLARE_PARAMETER, __VA_ARGS__)                                                                 \
public:                                                                                                                \
    bool operator==(const Class&) const = default;                                                                     \
    template <class Self>                                                                                              \
    static void DescribeParameters(std::vector<::Dravik::Proc::Parameter>& list)                                       \
    {                                                                                                                  \
        Inherited::template DescribeParameters<Self>(list);                                                            \
        DRAVIK_EACH(DRAVIK_DESCRIBE_PARAMETER, __VA_ARGS__)                                                            \
    }

/// Declares a class's id, which is its name, and its parameters. See SettingsOf. What follows it is public.
#define DRAVIK_SETTINGS(Class, ...)                                                                                    \
public:                                                                                                                \
    static constexpr char CLASS_ID[] = #Class;                                                                         \
    DRAVIK_PROPERTIES(Class, __VA_ARGS__)

#define DRAVIK_DECLARE_PARAMETER(Type, Name, Default, Accepted, Meaning) DRAVIK_FIELD(Type, Name, Default)
#define DRAVIK_DESCRIBE_PARAMETER(Type, Name, Default, Accepted, Meaning)                                              \
    list.push_back(::Dravik::Proc::Detail::MakeParameter<Self, Type, &Self::m_##Name>(#Name, Accepted, Meaning));

// Applies a macro to each parenthesised argument list. Every rescan unrolls one more; there are enough for 40.
#define DRAVIK_EACH(Macro, ...) __VA_OPT__(DRAVIK_RESCAN(DRAVIK_EACH_STEP(Macro, __VA_ARGS__)))
#define DRAVIK_EACH_STEP(Macro, First, ...) Macro First __VA_OPT__(DRAVIK_EACH_AGAIN DRAVIK_PARENS(Macro, __VA_ARGS__))
#define DRAVIK_EACH_AGAIN() DRAVIK_EACH_STEP
#define DRAVIK_PARENS ()
#define DRAVIK_RESCAN(...) DRAVIK_RESCAN2(DRAVIK_RESCAN2(DRAVIK_RESCAN2(__VA_ARGS__)))
#define DRAVIK_RESCAN2(...) DRAVIK_RESCAN1(DRAVIK_RESCAN1(DRAVIK_RESCAN1(__VA_ARGS__)))
#define DRAVIK_RESCAN1(...) DRAVIK_RESCAN0(DRAVIK_RESCAN0(DRAVIK_RESCAN0(__VA_ARGS__)))
#define DRAVIK_RESCAN0(...) __VA_ARGS__

// clang-format on
