/*
 * Implements a tree of named properties, each with a value, a class id and an ordered list of
 * children. Children are held by shared pointers, yet copying a property copies the whole subtree,
 * so two trees do not share nodes through a copy. Lookup by name is linear and takes the first
 * match; FindChild returns null for a missing child, while the index and name operators throw. The
 * functions at the end turn values into text, print a tree and build a small record.
 */
#include <Dravik/Core/Property.h>

#include <Dravik/Core/Exception.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace Dravik::Core {
namespace {

template <class Number, class Variant>
Number NumberOr(const Variant& data, Number fallback)
{
    return std::visit(
        [&]<class T>(const T& value) {
            // A bool counts as a number, so true reads as 1. The cast drops fractions: 2.9 read as
            // an integer gives 2. Text is not parsed and gives the fallback.
            if constexpr (std::is_arithmetic_v<T>)
                return static_cast<Number>(value);
            else
                return fallback;
        },
        data);
}

template <class Children>
auto FindByName(Children& children, std::string_view name)
{
    return std::ranges::find_if(children, [&](const auto& child) { return child->Name() == name; });
}

[[noreturn]] void ThrowNoChild(const Property& parent, std::string_view child)
{
    DRAVIK_THROW(Exception() << TagDescription("Property '" + parent.Name() + "' has no child " + std::string(child)));
}

} // namespace

double PropertyValue::AsDouble(double fallback) const
{
    return NumberOr(m_data, fallback);
}

std::uint64_t PropertyValue::AsInteger(std::uint64_t fallback) const
{
    return NumberOr(m_data, fallback);
}

std::string PropertyValue::As(std::string_view fallback) const
{
    const auto* text = std::get_if<std::string>(&m_data);
    // A number is not converted here and gives the fallback; PropertyValueToString is what formats
    // the numeric types.
    return text ? *text : std::string(fallback);
}

bool PropertyValue::operator==(const PropertyValue& other) const
{
    // NaN differs from itself, so without the second test a tree that holds one would not equal
    // its own copy. Values without a number read as 0 there and cannot pass for NaN. Equal numbers
    // stored as different types still differ.
    return m_data == other.m_data || (std::isnan(AsDouble(0)) && std::isnan(other.AsDouble(0)));
}

Property::Property(std::string name, PropertyValue value) : m_name(std::move(name)), m_value(std::move(value)) {}

Property::Property(const Property& other) : m_name(other.m_name), m_value(other.m_value), m_classId(other.m_classId)
{
    m_children.reserve(other.Count());
    // Each child goes through this same constructor, which carries the copy down the tree. Copying
    // the pointers instead would let a change in one tree show in the other.
    for (const Property& child : other)
        m_children.push_back(std::make_shared<Property>(child));
}

Property& Property::operator=(const Property& other)
{
    // The temporary selects the move assignment, so this does not call itself. The copy is
    // complete before anything here changes, so a failed allocation leaves this property as it
    // was, and a descendant can be assigned to its own ancestor.
    return *this = Property(other);
}

std::shared_ptr<Property> Property::FindChild(std::string_view name)
{
    const auto found = FindByName(m_children, name);
    return found == m_children.end() ? nullptr : *found;
}

std::shared_ptr<const Property> Property::FindChild(std::string_view name) const
{
    return const_cast<Property&>(*this).FindChild(name);
}

std::shared_ptr<Property> Property::ChildAt(std::size_t index)
{
    if (index >= Count())
        ThrowNoChild(*this, std::to_string(index));
    return m_children[index];
}

const Property& Property::operator[](std::size_t index) const
{
    return *const_cast<Property&>(*this).ChildAt(index);
}

Property& Property::operator[](std::string_view name)
{
    const auto found = FindByName(m_children, name);
    if (found == m_children.end())
        ThrowNoChild(*this, name);
    return **found;
}

const Property& Property::operator[](std::string_view name) const
{
    return const_cast<Property&>(*this)[name];
}

// An existing child is replaced by a new object in the same position, so its own children and
// class id go with it. Whoever still holds a pointer to the old child keeps the old object, which
// is no longer in the tree.
Property& Property::SetChild(std::string_view name, PropertyValue value)
{
    Property child(std::string(name), std::move(value));
    const auto found = FindByName(m_children, name);
    if (found == m_children.end())
        return Add(std::move(child));
    *found = std::make_shared<Property>(std::move(child));
    return **found;
}

Property& Property::Add(Property child)
{
    // Elements of a list are told apart by position, so the name that the child came with is
    // dropped.
    if (Type() == PropertyType::List)
        child.m_name.clear();
    return *m_children.emplace_back(std::make_shared<Property>(std::move(child)));
}

void Property::RemoveChild(std::string_view name)
{
    // Removes the first match only, and does nothing when there is none.
    if (const auto found = FindByName(m_children, name); found != m_children.end())
        m_children.erase(found);
}

void Property::CopyDataFrom(const Property& other)
{
    // Copied in full first, since other may lie inside this property's own children, which the
    // assignment releases.
    Property copy(other);
    copy.m_name = m_name;
    *this = std::move(copy);
}

bool Property::operator==(const Property& other) const
{
    return m_name == other.m_name && m_value == other.m_value && m_classId == other.m_classId &&
           std::equal(begin(), end(), other.begin(), other.end());
}

std::string PropertyValueToString(const Property& property)
{
    switch (property.Type()) {
    case PropertyType::Bool:
        return property.GetBool() ? "true" : "false";
    case PropertyType::Int:
        return std::to_string(property.GetInt());
    case PropertyType::UInt:
        return std::to_string(property.Value().As(std::uint64_t{0}));
    case PropertyType::Double:
        return ToString(property.GetDouble());
    default:
        return property.GetString();
    }
}

void PrintCorePropertyValue(const Property& tree, int indent, std::ostream& stream)
{
    const std::string value = PropertyValueToString(tree);
    // A negative indent would turn into a huge length, hence the clamp. An empty value leaves out
    // the colon: a parent "a" without text and its child "b" of 1 print as "a" and, two blanks
    // further in, "b: 1".
    stream << std::string(std::max(indent, 0), ' ') << tree.Name() << (value.empty() ? "" : ": ") << value << '\n';
    for (const Property& child : tree)
        PrintCorePropertyValue(child, indent + 2, stream);
}

Property MakeStatistics(std::string name, std::int64_t totalTime, std::uint64_t count)
{
    Property record(std::move(name));
    // The new record has no children, so both calls append, and TotalTime is printed before Count.
    record.SetChild("TotalTime", totalTime);
    record.SetChild("Count", count);
    return record;
}

} // namespace Dravik::Core
