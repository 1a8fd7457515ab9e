#pragma once

#include <Dravik/Core/Numbers.h>
#include <Dravik/Core/Streams.h>

#include <boost/iterator/indirect_iterator.hpp>

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace Dravik::Core {

enum class PropertyType : std::int32_t
{
    Node = 0, ///< No value; perhaps named children.
    Bool = 1,
    Int = 2,
    UInt = 3, ///< An integer too large for Int.
    Double = 4,
    String = 5,
    List = 6, ///< No value; the children are nameless items.
};

template <class T>
concept PropertyNumber = std::is_arithmetic_v<T> || std::is_enum_v<T>;

/// The value of a Property. Numbers of every kind convert to each other when they are read: integers wrap, and a double
/// saturates. Numbers and texts do not mix: the one read as the other gives the fallback.
class DRAVIK_API PropertyValue
{
public:
    struct List
    {
        bool operator==(const List&) const = default;
    };

    PropertyValue() = default;
    PropertyValue(List) : m_data(List{}) {}
    PropertyValue(std::string text) : m_data(std::move(text)) {}
    PropertyValue(std::string_view text) : m_data(std::string(text)) {}
    PropertyValue(const char* text) : m_data(std::string(text)) {}

    template <PropertyNumber T>
    PropertyValue(T number)
    {
        if constexpr (std::is_enum_v<T>)
            *this = PropertyValue(static_cast<std::underlying_type_t<T>>(number));
        else if constexpr (std::same_as<T, bool>)
            m_data = number;
        else if constexpr (std::floating_point<T>)
            m_data = static_cast<double>(number);
        else if (std::in_range<std::int64_t>(number))
            m_data = static_cast<std::int64_t>(number);
        else
            m_data = static_cast<std::uint64_t>(number);
    }

    PropertyType Type() const { return static_cast<PropertyType>(m_data.index()); }

    template <PropertyNumber T>
    T As(T fallback) const
    {
        if constexpr (std::is_enum_v<T>)
            return static_cast<T>(As(ToUnderlying(fallback)));
        else if constexpr (std::floating_point<T> || std::same_as<T, bool>)
            return static_cast<T>(AsDouble(fallback));
        else if (Type() == PropertyType::Double)
            return SaturateCast<T>(AsDouble(0));
        else
            return static_cast<T>(AsInteger(static_cast<std::uint64_t>(fallback)));
    }

    std::string As(std::string_view fallback) const;

    /// Kinds must agree. NaN equals NaN, so that a tree equals its copy.
    bool operator==(const PropertyValue& other) const;

private:
    double AsDouble(double fallback) const;
    std::uint64_t AsInteger(std::uint64_t fallback) const;

    /// The alternatives are in the order of PropertyType.
    std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, List> m_data;
};

/// A node of a tree of values: a name, a value, a class id and ordered children. Copies are deep. A reference to a
/// child stays valid until that child is removed or replaced.
class DRAVIK_API Property
{
    using Children = std::vector<std::shared_ptr<Property>>;

public:
    using const_iterator = boost::indirect_iterator<Children::const_iterator, const Property>;

    Property() = default;
    explicit Property(std::string name, PropertyValue value = {});
    Property(const Property& other);
    Property(Property&&) noexcept = default;
    Property& operator=(const Property& other);
    Property& operator=(Property&&) noexcept = default;
    ~Property() = default;

    const std::string& Name() const { return m_name; }
    PropertyType Type() const { return m_value.Type(); }
    const PropertyValue& Value() const { return m_value; }
    void SetValue(PropertyValue value) { m_value = std::move(value); }

    /// The value, or false, zero or nothing when it is of no such kind.
    bool GetBool() const { return m_value.As(false); }
    std::int64_t GetInt() const { return m_value.As(std::int64_t{0}); }
    double GetDouble() const { return m_value.As(0.0); }
    std::string GetString() const { return m_value.As(""); }

    /// The class of the object that was written into this node, if any.
    const std::string& ClassId() const { return m_classId; }
    void SetClassId(std::string classId) { m_classId = std::move(classId); }

    std::size_t Count() const { return m_children.size(); }
    const_iterator begin() const { return m_children.begin(); }
    const_iterator end() const { return m_children.end(); }

    bool ChildExists(std::string_view name) const { return FindChild(name) != nullptr; }
    /// The first child of that name, or null. The pointer keeps the child alive whatever happens to this node.
    std::shared_ptr<Property> FindChild(std::string_view name);
    std::shared_ptr<const Property> FindChild(std::string_view name) const;
    /// These throw Exception when there is no such child.
    std::shared_ptr<Property> ChildAt(std::size_t index);
    const Property& operator[](std::size_t index) const;
    const Property& operator[](std::string_view name) const;
    Property& operator[](std::string_view name);

    /// Makes a new child, in the place of the one of that name if there is one.
    Property& SetChild(std::string_view name, PropertyValue value = {});
    /// Appends a child, whatever names there are. A list's item loses its name.
    Property& Add(Property child);
    void RemoveChild(std::string_view name);

    /// Copies all but the name.
    void CopyDataFrom(const Property& other);

    bool operator==(const Property& other) const;

private:
    std::string m_name;
    PropertyValue m_value;
    std::string m_classId;
    Children m_children;
};

/// "true" or "false", a number whatever the locale, or the text itself; empty for a node or a list.
DRAVIK_API std::string PropertyValueToString(const Property& property);

/// Prints the tree for a reader, a node to a line.
DRAVIK_API void PrintCorePropertyValue(const Property& tree, int indent, std::ostream& stream);

/// A record of how often something ran ("Count") and for how many microseconds in all ("TotalTime").
DRAVIK_API Property MakeStatistics(std::string name, std::int64_t totalTime, std::uint64_t count);

/// The JSON form of a tree. Everything survives it: the root's name, order, kinds, exact numbers and any bytes in
/// texts.
struct DRAVIK_API PropertySerializer
{
    /// Deeper trees are neither written nor read: the code that walks them is recursive.
    static constexpr std::size_t kMaxDepth = 256;

    static void Serialize(const Property& tree, const Ptr<IDataOutput>& output);
    /// Throws Exception on malformed text, and leaves `tree` as it was.
    static void Deserialize(Property& tree, const Ptr<IDataInput>& input);

    static std::string ToJson(const Property& tree);
    static Property FromJson(std::string_view text);
};

} // namespace Dravik::Core
