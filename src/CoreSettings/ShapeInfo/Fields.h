/*
 * Turns member pointers paired with keys into saving, loading and comparing at compile time. The
 * free functions Save, Load and Equal unfold a tuple and hand each Field the record; the macro at
 * the end chains a block's list after the work of its base. Saving may leave out a value that
 * equals its default, and loading leaves an absent key alone, so the two fit together only when a
 * record is loaded in its default state.
 */
#pragma once

// A record of a shape lists its fields once, as a tuple of `Field`s in saved order. That list drives saving, loading
// and comparing, and the record's own initialisers are the defaults.

#include <Dravik/Proc/Color.h>
#include <Dravik/Tavrin/Serializer.h>
#include <Lumetra/Shapes/Stroke.h>
#include <Lumetra/Shapes/Tolerance.h>
#include <Lumetra/ToolsId.h>

#include <cstdint>
#include <tuple>
#include <type_traits>

namespace Dravik::Lumetra::ShapeFields {

using Tavrin::ReaderPtr;
using Tavrin::WriterPtr;

// Decides whether a value equal to its default still gets a key in the node.
enum class Written
{
    Always,
    WhenChanged,
    WhenChangedOrRequested, // by the node's `WriteDefaults`
};

// Record is deduced from the member pointer, so it is the class that declares the member. A
// derived block still binds to it by reference, which lets one list serve several blocks.
template <class Record, class Value>
struct Field
{
    // Not owned: the text must outlive the field, as a string literal does.
    const char* Key;
    Value Record::*Member;
    Written When;

    constexpr Field(const char* key, Value Record::*member, Written when = Written::Always)
        : Key(key), Member(member), When(when)
    {}

    // Doubles are compared within the shape tolerance. IsWritten uses the same test, so a
    // WhenChanged double that lies within the tolerance of its default is not written and loads
    // back as exactly the default.
    bool IsEqual(const Record& a, const Record& b) const
    {
        if constexpr (std::is_same_v<Value, double>)
            return IsWithinShapeTolerance(a.*Member, b.*Member);
        else
            return a.*Member == b.*Member;
    }

    void Save(Tavrin::ISerializer& node, const Record& record) const
    {
        if (!IsWritten(node, record))
            return;
        // Colours go out as their RGBA value and tools by name. Load has to mirror these branches:
        // a type given its own form here needs the reverse conversion there.
        const Value& value = record.*Member;
        if constexpr (std::is_same_v<Value, Proc::Color>)
            node.Set(Key, value.rgba());
        else if constexpr (std::is_same_v<Value, IToolsId::Value>)
            node.Set(Key, IToolsId::GetToolName(value));
        else
            node.Set(Key, value);
    }

    // An absent key leaves the field as it is.
    void Load(const Tavrin::ISerializer& node, Record& record) const
    {
        // For converted types the current value is passed as the fallback in its stored form, so
        // an absent key goes through the same conversion back.
        Value& value = record.*Member;
        if constexpr (std::is_same_v<Value, Proc::Color>)
            value = Proc::Color::FromRGBA(node.Get(Key, value.rgba()));
        else if constexpr (std::is_same_v<Value, IToolsId::Value>)
            value = IToolsId::GetToolID(node.Get(Key, IToolsId::GetToolName(value)));
        else
            node.Read(Key, value);
    }

private:
    bool IsWritten(Tavrin::ISerializer& node, const Record& record) const
    {
        // WriteDefaults is only asked for the fields that allow it; WhenChanged fields stay out at
        // their default even when the node requests defaults.
        if (When == Written::Always || (When == Written::WhenChangedOrRequested && node.WriteDefaults()))
            return true;
        // Built once for each combination of Record and Value, from the initialisers of the class
        // that declares the member. Changing such an initialiser changes what older data without
        // the key loads as.
        static const Record defaults{};
        return !IsEqual(record, defaults);
    }
};

template <class Record, class... Fields>
void Save(const WriterPtr& node, const Record& record, const std::tuple<Fields...>& fields)
{
    // The comma fold runs from left to right, so keys are written in tuple order.
    std::apply([&](const auto&... field) { (field.Save(*node, record), ...); }, fields);
}

// Needs a freshly made record, or one at its defaults: a value omitted on saving would otherwise
// keep whatever the record held before.
template <class Record, class... Fields>
void Load(const ReaderPtr& node, Record& record, const std::tuple<Fields...>& fields)
{
    std::apply([&](const auto&... field) { (field.Load(*node, record), ...); }, fields);
}

// Stops at the first field that differs; an empty list compares equal.
template <class Record, class... Fields>
bool Equal(const Record& a, const Record& b, const std::tuple<Fields...>& fields)
{
    return std::apply([&](const auto&... field) { return (field.IsEqual(a, b) && ...); }, fields);
}

// Calls `visit` with each item of the list under `key`. An absent list has no items.
template <class Visit>
void ForEachItem(const ReaderPtr& node, const char* key, Visit visit)
{
    // A null list counts as zero items. The count is read once, so `visit` must not change the
    // list's length.
    const auto list = node->GetList(key);
    for (std::uint64_t i = 0, count = list ? list->GetCount() : 0; i < count; ++i)
        visit(list->GetItem(i));
}

// These point into RenderingTypeLineBase, so a block can use them only if it derives from that
// class.
inline constexpr std::tuple kStrokeFields{
    Field("Thickness", &LineInfoBaseDetails::RenderingTypeLineBase::Thickness),
    Field("OutlineThickness", &LineInfoBaseDetails::RenderingTypeLineBase::OutlineThickness),
    Field("Style", &LineInfoBaseDetails::RenderingTypeLineBase::Style),
};

} // namespace Dravik::Lumetra::ShapeFields

// Defines comparing, saving and loading for a block that only adds `fields` to the block `Base`.
#define LUMETRA_SHAPE_BLOCK(Block, Base, fields)                                                                       \
    bool Block::operator==(const Block& other) const                                                                   \
    {                                                                                                                  \
        return Base::operator==(other) && ShapeFields::Equal(*this, other, fields);                                    \
    }                                                                                                                  \
    void Block::Serialize(const Tavrin::WriterPtr& node) const                                                         \
    {                                                                                                                  \
        Base::Serialize(node);                                                                                         \
        ShapeFields::Save(node, *this, fields);                                                                        \
    }                                                                                                                  \
    void Block::Deserialize(const Tavrin::ReaderPtr& node)                                                             \
    {                                                                                                                  \
        Base::Deserialize(node);                                                                                       \
        ShapeFields::Load(node, *this, fields);                                                                        \
    }
