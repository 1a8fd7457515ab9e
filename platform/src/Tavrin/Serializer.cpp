/*
 * Gives readers and writers a view of a Property tree. Node and List are light handles on parts of
 * that tree, so a write changes it at once and there is no final step to call. Node serves for
 * both reading and writing, and each handle makes further handles for the children it opens.
 */
#include <Dravik/Tavrin/Serializer.h>

namespace Dravik::Tavrin {
namespace {

using Core::Property;
using Core::PropertyType;
using Core::PropertyValue;

/// What nodes and lists share. Each holds its own part of the tree, so it outlives a replaced or released parent.
template <class Interface>
class Handle : public Interface, public RefCountImpl
{
public:
    Handle(std::shared_ptr<Property> node, bool writeDefaults) : m_node(std::move(node)), m_writeDefaults(writeDefaults)
    {}

    // Children copy the flag when they are opened. A change through this reference reaches handles
    // opened later, not those that exist already.
    bool& WriteDefaults() override { return m_writeDefaults; }

protected:
    std::shared_ptr<Property> m_node;
    bool m_writeDefaults;
};

class List final : public Handle<ISerializerList>
{
public:
    using Handle::Handle;

    // Each call appends an item of its own. Setting a and then b gives two items with one key
    // each; to put both into one item, call AddItem once and write to its result.
    void Set(std::string_view key, PropertyValue value) override { AddItem()->Set(key, std::move(value)); }
    void Set(std::string_view key, const ISerializableBase& object) override { AddItem()->Set(key, object); }

    WriterPtr AddItem() override
    {
        m_node->Add({});
        return Item(m_node->Count() - 1);
    }

    std::uint64_t GetCount() const override { return m_node->Count(); }
    ReaderPtr GetItem(std::uint64_t index) const override { return Item(index); }

private:
    WriterPtr Item(std::size_t index) const;
};

class Node final : public Handle<ISerializer>
{
public:
    using Handle::Handle;

    void Set(std::string_view key, PropertyValue value) override { m_node->SetChild(key, std::move(value)); }

    void Set(std::string_view key, const ISerializableBase& object) override
    {
        // The class id is stored beside the object's own values, where GetNodeClassId finds it on
        // reading.
        m_node->SetChild(key).SetClassId(object.GetClassId());
        object.Serialize(Open<Node>(key, PropertyType::Node));
    }

    WriterPtr CreateChild(std::string_view key) override
    {
        m_node->SetChild(key);
        return Open<Node>(key, PropertyType::Node);
    }

    Ptr<ISerializerList> CreateList(std::string_view key) override
    {
        // The empty list gives the child its type at once, without which Open would return null.
        m_node->SetChild(key, PropertyValue::List{});
        return Open<List>(key, PropertyType::List);
    }

    bool HasKey(std::string_view key) const override { return m_node->ChildExists(key); }
    ReaderPtr GetChild(std::string_view key) const override { return Open<Node>(key, PropertyType::Node); }
    Ptr<const ISerializerList> GetList(std::string_view key) const override
    {
        return Open<List>(key, PropertyType::List);
    }
    std::string GetNodeClassId() const override { return m_node->ClassId(); }

private:
    PropertyValue GetValue(std::string_view key) const override
    {
        const auto child = m_node->FindChild(key);
        return child ? child->Value() : PropertyValue();
    }

    // Returns null both for a missing key and for a child of another type, so GetList on a key
    // that holds a node gives null.
    template <class Child>
    Ptr<Child> Open(std::string_view key, PropertyType type) const
    {
        auto child = m_node->FindChild(key);
        return child && child->Type() == type ? MakeRef<Child>(std::move(child), m_writeDefaults) : nullptr;
    }
};

WriterPtr List::Item(std::size_t index) const
{
    return MakeRef<Node>(m_node->ChildAt(index), m_writeDefaults);
}

} // namespace

const std::string& ISerializable::GetClassId() const
{
    static const std::string none;
    return none;
}

WriterPtr SerializerProperty::Create(Property& tree)
{
    // This pointer shares no ownership and deletes nothing. The caller must keep the tree alive
    // for as long as the writer is used.
    return Create(std::shared_ptr<Property>(std::shared_ptr<void>(), &tree));
}

WriterPtr SerializerProperty::Create(std::shared_ptr<Property> tree)
{
    return MakeRef<Node>(std::move(tree), false);
}

} // namespace Dravik::Tavrin
