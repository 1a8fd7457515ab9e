#pragma once

#include <Dravik/Tavrin/Serializer.h>

#include <string_view>

namespace Dravik::Lumetra {

// A class whose plain fields are stored one key each lists them once, in their stored order, in a static
// `StoredFields(self, visit)` that calls `visit(key, field)` for each; saving and loading hand it one of these two.

/// Writes each field under its key.
struct FieldWriter
{
    const Tavrin::WriterPtr& Node;

    template <class T>
    void operator()(std::string_view key, const T& field) const
    {
        Node->Set(key, field);
    }
};

/// Reads each field from its key; a missing key leaves the field as it is.
struct FieldReader
{
    const Tavrin::ReaderPtr& Node;

    template <class T>
    void operator()(std::string_view key, T& field) const
    {
        Node->Read(key, field);
    }
};

} // namespace Dravik::Lumetra
