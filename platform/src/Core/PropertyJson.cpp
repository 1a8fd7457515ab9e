// A tree is written as {"root name": node}. A plain value is a JSON value, a list an array, and any other node an
// object of its children. What JSON cannot say goes under keys that begin with '$':
//
//   "$class"   the node's class id              "$bytes"   a text that is not UTF-8, in hexadecimal
//   "$value"   the value beside children        "$double"  "nan", "inf" or "-inf"
//   "$x<hex>"  a child whose name is not UTF-8 or begins with '$' itself
//
// Both directions stream: a JSON document object would merge children of one name, and take quadratic time to keep
// order.

#include <Dravik/Core/Exception.h>
#include <Dravik/Core/Property.h>

#include <boost/algorithm/hex.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace Dravik::Core {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kClassKey = "$class";
constexpr std::string_view kValueKey = "$value";
constexpr std::string_view kBytesKey = "$bytes";
constexpr std::string_view kDoubleKey = "$double";
constexpr std::string_view kHexPrefix = "$x";

[[noreturn]] void Refuse(const std::string& reason)
{
    DRAVIK_THROW(Exception() << TagDescription("Bad property tree: " + reason));
}

void CheckDepth(std::size_t depth)
{
    if (depth > PropertySerializer::kMaxDepth)
        Refuse("nested too deeply");
}

/// The text as a JSON string; nothing when it is not UTF-8.
std::optional<std::string> Quote(const std::string& text)
{
    const auto isPlain = [](char c) { return c >= ' ' && c <= '~' && c != '"' && c != '\\'; };
    if (std::ranges::all_of(text, isPlain))
        return '"' + text + '"';
    try {
        return Json(text).dump();
    } catch (const Json::type_error&) {
        return std::nullopt;
    }
}

std::string QuoteName(const std::string& name)
{
    const auto quoted = name.starts_with('$') ? std::nullopt : Quote(name);
    return quoted ? *quoted : '"' + std::string(kHexPrefix) + boost::algorithm::hex(name) + '"';
}

std::string Unhex(std::string_view hex)
{
    try {
        return boost::algorithm::unhex(std::string(hex));
    } catch (const boost::algorithm::hex_decode_error&) {
        Refuse("not hexadecimal");
    }
}

std::string UnquoteName(const std::string& name)
{
    return name.starts_with(kHexPrefix) ? Unhex(name.substr(kHexPrefix.size())) : name;
}

class Writer
{
public:
    std::string Write(const Property& tree)
    {
        m_text = '{' + QuoteName(tree.Name()) + ':';
        WriteNode(tree, 1);
        return std::move(m_text += '}');
    }

private:
    /// A value's JSON text, and the key that it needs when it cannot stand alone.
    struct Scalar
    {
        std::string_view Key;
        std::string Text;
    };

    static Scalar Encode(const Property& node)
    {
        if (node.Type() == PropertyType::String) {
            if (auto quoted = Quote(node.GetString()))
                return {kValueKey, std::move(*quoted)};
            return {kBytesKey, '"' + boost::algorithm::hex(node.GetString()) + '"'};
        }
        if (node.Type() != PropertyType::Double)
            return {kValueKey, PropertyValueToString(node)};
        if (std::isfinite(node.GetDouble()))
            return {kValueKey, Json(node.GetDouble()).dump()};
        return {kDoubleKey, '"' + PropertyValueToString(node) + '"'};
    }

    void WriteNode(const Property& node, std::size_t depth)
    {
        CheckDepth(depth);
        if (node.Type() == PropertyType::List)
            return WriteList(node, depth);

        const Scalar value = Encode(node);
        if (!value.Text.empty() && value.Key == kValueKey && node.Count() == 0 && node.ClassId().empty()) {
            m_text += value.Text;
            return;
        }
        m_text += '{';
        if (!node.ClassId().empty())
            WriteReserved(kClassKey, QuoteName(node.ClassId()));
        if (!value.Text.empty())
            WriteReserved(value.Key, value.Text);
        for (const Property& child : node) {
            Separate();
            m_text += QuoteName(child.Name()) + ':';
            WriteNode(child, depth + 1);
        }
        m_text += '}';
    }

    void WriteList(const Property& list, std::size_t depth)
    {
        m_text += '[';
        for (const Property& item : list) {
            Separate();
            WriteNode(item, depth + 1);
        }
        m_text += ']';
    }

    void WriteReserved(std::string_view key, const std::string& text)
    {
        Separate();
        m_text.append("\"").append(key).append("\":").append(text);
    }

    void Separate()
    {
        if (m_text.back() != '{' && m_text.back() != '[')
            m_text += ',';
    }

    std::string m_text;
};

class Reader final : public nlohmann::json_sax<Json>
{
public:
    Property Read(std::string_view text)
    {
        Json::sax_parse(text, this);
        if (m_document.Count() != 1)
            Refuse("there must be exactly one root");
        return std::move(*m_document.ChildAt(0));
    }

    bool null() override { return Take({}); }
    bool boolean(bool value) override { return Take(value); }
    bool number_integer(number_integer_t value) override { return Take(value); }
    bool number_unsigned(number_unsigned_t value) override { return Take(value); }
    bool number_float(number_float_t value, const string_t&) override { return Take(value); }
    bool string(string_t& value) override { return Take(std::move(value)); }
    bool binary(binary_t&) override { Refuse("binary data"); }

    bool key(string_t& name) override
    {
        m_key = std::move(name);
        return true;
    }

    bool start_object(std::size_t) override
    {
        m_open.push_back(m_open.empty() ? &m_document : &AddChild({}));
        return true;
    }

    bool start_array(std::size_t) override
    {
        m_open.push_back(&AddChild(PropertyValue::List{}));
        return true;
    }

    bool end_object() override { return end_array(); }

    bool end_array() override
    {
        m_open.pop_back();
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const Json::exception& error) override { Refuse(error.what()); }

private:
    Property& Current()
    {
        if (m_open.empty())
            Refuse("the text is not an object");
        return *m_open.back();
    }

    Property& AddChild(PropertyValue value)
    {
        CheckDepth(m_open.size());
        return Current().Add(Property(UnquoteName(std::exchange(m_key, {})), std::move(value)));
    }

    bool Take(PropertyValue value)
    {
        if (m_key == kClassKey)
            Current().SetClassId(UnquoteName(value.As("")));
        else if (m_key == kValueKey)
            Current().SetValue(std::move(value));
        else if (m_key == kBytesKey)
            Current().SetValue(Unhex(value.As("")));
        else if (m_key == kDoubleKey)
            Current().SetValue(ParseDouble(value.As("")));
        else
            AddChild(std::move(value));
        m_key.clear();
        return true;
    }

    static double ParseDouble(const std::string& text)
    {
        const auto number = ParseNumber<double>(text);
        if (!number)
            Refuse("not a number");
        return *number;
    }

    Property m_document;
    std::vector<Property*> m_open; ///< The objects and arrays that have begun and not ended, outermost first.
    std::string m_key;             ///< Of the member that comes next; empty in an array.
};

} // namespace

std::string PropertySerializer::ToJson(const Property& tree)
{
    return Writer().Write(tree);
}

Property PropertySerializer::FromJson(std::string_view text)
{
    return Reader().Read(text);
}

void PropertySerializer::Serialize(const Property& tree, const Ptr<IDataOutput>& output)
{
    const std::string text = ToJson(tree);
    if (output->Write(text.data(), text.size()) != text.size())
        DRAVIK_THROW(IOException() << TagDescription("The output did not take the whole property tree"));
}

void PropertySerializer::Deserialize(Property& tree, const Ptr<IDataInput>& input)
{
    std::string text(input->GetSize(), '\0');
    text.resize(input->Read(text.data(), text.size()));
    tree = FromJson(text);
}

} // namespace Dravik::Core
