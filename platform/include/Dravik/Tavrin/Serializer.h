#pragma once

#include <Dravik/Core/Property.h>
#include <Dravik/Core/RefCount.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Dravik::Tavrin {

class ISerializer;
class ISerializerList;

using WriterPtr = Ptr<ISerializer>;
using ReaderPtr = Ptr<const ISerializer>;

/// An object that saves itself into a node and loads itself from one.
class DRAVIK_API ISerializableBase
{
public:
    /// Recorded with the node, so that a reader can tell which class to create.
    virtual const std::string& GetClassId() const = 0;
    virtual void Serialize(const WriterPtr& writer) const = 0;
    virtual void Deserialize(const ReaderPtr& reader) = 0;

    virtual ~ISerializableBase() = default;

protected:
    ISerializableBase() = default;
    ISerializableBase(const ISerializableBase&) = default;
    ISerializableBase& operator=(const ISerializableBase&) = default;
};

/// For objects whose class the reader knows anyway: the class id is empty.
class DRAVIK_API ISerializable : public virtual ISerializableBase
{
public:
    const std::string& GetClassId() const override;
};

/// Writing, for nodes and lists. On a node, keys keep their order and a key set again is replaced in its place. On a
/// list, each call appends an item that holds that one key.
class DRAVIK_API ISerializerBase : public virtual IRefCountable
{
public:
    /// A bool, any number or enumerator, or a text.
    virtual void Set(std::string_view key, Core::PropertyValue value) = 0;
    /// A child node with the object's class id, which the object fills.
    virtual void Set(std::string_view key, const ISerializableBase& object) = 0;

    /// While true, objects that leave out default values write them too. Nodes and lists created later inherit it.
    virtual bool& WriteDefaults() = 0;
};

/// A node of a key-value tree. Not thread-safe.
class DRAVIK_API ISerializer : public ISerializerBase
{
public:
    virtual WriterPtr CreateChild(std::string_view key) = 0;
    virtual Ptr<ISerializerList> CreateList(std::string_view key) = 0;

    virtual bool HasKey(std::string_view key) const = 0;
    /// Null when the key is absent or holds something else.
    virtual ReaderPtr GetChild(std::string_view key) const = 0;
    virtual Ptr<const ISerializerList> GetList(std::string_view key) const = 0;
    /// The class id of the object that was written into this node; empty if there was none.
    virtual std::string GetNodeClassId() const = 0;

    /// The value under the key as the fallback's type (see Core::PropertyValue), or the fallback.
    template <Core::PropertyNumber T>
    T Get(std::string_view key, T fallback) const
    {
        return GetValue(key).As(fallback);
    }

    std::string Get(std::string_view key, std::string_view fallback) const { return GetValue(key).As(fallback); }

    /// Loads the object from the child node. Without one, the object stays as it is.
    void Get(std::string_view key, ISerializableBase& object) const
    {
        if (const ReaderPtr child = GetChild(key))
            object.Deserialize(child);
    }

    /// Loads a value or an object into `field`, which an absent key leaves as it is.
    template <class T>
    void Read(std::string_view key, T& field) const
    {
        if constexpr (std::derived_from<T, ISerializableBase>)
            Get(key, field);
        else
            field = Get(key, field);
    }

protected:
    /// An empty value when the key is absent.
    virtual Core::PropertyValue GetValue(std::string_view key) const = 0;
};

/// A list of nodes, which appends and indexes in constant time.
class DRAVIK_API ISerializerList : public ISerializerBase
{
public:
    virtual WriterPtr AddItem() = 0;

    virtual std::uint64_t GetCount() const = 0;
    /// Throws Exception past the end.
    virtual ReaderPtr GetItem(std::uint64_t index) const = 0;
};

/// The serializer over a Core::Property tree.
struct DRAVIK_API SerializerProperty
{
    /// The tree must outlive the serializer.
    static WriterPtr Create(Core::Property& tree);
    /// The serializer keeps the tree alive.
    static WriterPtr Create(std::shared_ptr<Core::Property> tree);
};

} // namespace Dravik::Tavrin
