/*
 * Checks that property trees come back unchanged from JSON text, that bad text is refused with an
 * exception, and that the serializer interface reads and writes the same trees. EveryKind builds
 * its tree anew wherever one is needed, and the JSON tests compare with it or cut its text into
 * malformed pieces. The last test covers the saturating casts and the ratios.
 */
#include "support/Files.h"
#include "support/Serialization.h"

#include <Dravik/Core/Exception.h>
#include <Dravik/Core/Ratio.h>

#include <gmock/gmock.h>

#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale>

namespace Dravik::Core {
namespace {

using namespace Test;
using Tavrin::SerializerProperty;
using testing::ElementsAre;

// 2^53 + 1 is the first whole number that a double cannot hold: passed through one, it would come
// back as 2^53.
constexpr std::int64_t kBeyondDouble = (std::int64_t{1} << 53) + 1;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

Property EveryKind()
{
    Property tree("Root \"quoted\"");
    tree.SetChild("z", 0xFFFFFFFFU);
    tree.SetChild("i64", kBeyondDouble);
    tree.SetChild("min", INT64_MIN);
    tree.SetChild("u64", UINT64_MAX);
    tree.SetChild("bool", true);
    // The infinities and the NaN have no number in JSON. The trees can match only if Property
    // takes a NaN as equal to a NaN.
    for (const double number : {0.1, 3.0, 1e300, 5e-324, kInfinity, -kInfinity, std::nan("")})
        tree.Add(Property("double", number));
    // The explicit length keeps the zero byte in the second string: é takes two bytes in UTF-8,
    // which makes 5. The third string is not valid UTF-8.
    for (const std::string& text : {std::string(), std::string("é\n\0\\", 5), std::string("\xFF\xC0")})
        tree.Add(Property(text, text));
    tree.SetChild("$class", "a child, not a class id");
    tree.SetChild("node").SetClassId("Class");
    tree.SetChild("empty node");
    tree.SetChild("empty list", PropertyValue::List{});
    tree.SetChild("both", 5).SetChild("child", 6);
    Property& list = tree.SetChild("list", PropertyValue::List{});
    list.Add({}).SetChild("key", 1);
    list.Add(Property("", "item"));
    return tree;
}

TEST(PropertyJson, EveryKindComesBackInOrder)
{
    std::string text;
    PropertySerializer::Serialize(EveryKind(), DataOutputString::Create(text));
    Property loaded;
    PropertySerializer::Deserialize(loaded, DataInputString::Create(text));
    EXPECT_EQ(loaded, EveryKind());
    EXPECT_EQ(loaded["i64"].GetInt(), kBeyondDouble);
}

TEST(PropertyJson, IgnoresALocaleWithADecimalComma)
{
    const std::string expected = PropertySerializer::ToJson(EveryKind());
    const TempDir locales;
    const std::string compile = "localedef -i de_DE -f ISO-8859-1 " + (locales / "comma").utf8string();
    ASSERT_EQ(std::system(compile.c_str()), 0);
    setenv("LOCPATH", locales.Path().c_str(), 1);
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "comma"));
    // Without the comma in force, the checks below would pass and prove nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    EXPECT_EQ(PropertySerializer::ToJson(EveryKind()), expected);
    EXPECT_EQ(PropertySerializer::FromJson(expected), EveryKind());
    EXPECT_EQ(ToString(0.5), "0.5");
    EXPECT_EQ(ParseNumber<double>("0.5"), 0.5);

    // The locale belongs to the whole process, so the tests that follow would run with the comma
    // too.
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
}

TEST(PropertyJson, RefusesMalformedCutOffAndTooDeepText)
{
    const std::string whole = PropertySerializer::ToJson(EveryKind());
    std::vector<std::string> texts = {"5",
                                      "[]",
                                      "{}",
                                      R"({"a":1,"b":2})",
                                      R"({"a":{"$bytes":"xyz"}})",
                                      R"({"a":{"$double":"x"}})",
                                      R"({"a":1e999})",
                                      whole + "x",
                                      "{\"a\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}"};
    // Every proper beginning of the text must be refused, so ToJson may not end in anything
    // optional: without a trailing newline, the text would still be whole.
    for (std::size_t size = 0; size < whole.size(); ++size)
        texts.push_back(whole.substr(0, size));
    for (const std::string& text : texts)
        EXPECT_THROW(PropertySerializer::FromJson(text), Exception) << text.substr(0, 100);
}

TEST(PropertyJson, WritesExactlyTheDepthsThatItReads)
{
    Property tree;
    Property* leaf = &tree;
    // The root is depth 1, so this adds kMaxDepth - 1 children and the tree is exactly as deep as
    // allowed.
    for (std::size_t depth = 1; depth < PropertySerializer::kMaxDepth; ++depth)
        leaf = &leaf->SetChild("child");
    EXPECT_EQ(PropertySerializer::FromJson(PropertySerializer::ToJson(tree)), tree);
    leaf->SetChild("child");
    EXPECT_THROW(PropertySerializer::ToJson(tree), Exception);
}

struct Pair : Tavrin::ISerializableBase
{
    const std::string& GetClassId() const override { return Id; }
    void Serialize(const Tavrin::WriterPtr& writer) const override
    {
        writer->Set("First", First);
        // Records the flag of the writer that it is given, which shows whether a list hands its
        // root's setting on to the objects in it.
        writer->Set("Defaults", writer->WriteDefaults());
    }
    void Deserialize(const Tavrin::ReaderPtr& reader) override { reader->Read("First", First); }

    std::string Id = "Pair";
    int First = 0;
};

TEST(Serializer, KeepsOrderReplacesInPlaceAndConverts)
{
    Property tree;
    const auto node = SerializerProperty::Create(tree);
    node->Set("b", 1);
    node->Set("a", "literal");
    node->Set("b", -1);
    node->Set("huge", 1e30);
    EXPECT_THAT(KeysOf(tree), ElementsAre("b", "a", "huge"));
    EXPECT_EQ(node->Get("a", ""), "literal");
    // The type of the default picks the conversion: -1 wraps to unsigned, 1e30 saturates to
    // INT32_MAX, and a text that is no number gives the default.
    EXPECT_EQ(node->Get("b", 0U), 0xFFFFFFFFU);
    EXPECT_EQ(node->Get("b", 0.0), -1.0);
    EXPECT_EQ(node->Get("huge", 0), INT32_MAX);
    EXPECT_EQ(node->Get("a", 7), 7);
    EXPECT_EQ(node->Get("absent", UINT64_MAX), UINT64_MAX);
    EXPECT_FALSE(node->GetChild("a") || node->GetList("a") || node->HasKey("absent"));
}

TEST(Serializer, ObjectsAndListsOutliveTheirRoot)
{
    auto root = SerializerProperty::Create(std::make_shared<Property>());
    root->WriteDefaults() = true;
    Pair pair;
    pair.First = 4;
    const auto list = root->CreateList("List");
    list->Set("Item", pair);
    // In a list the same name adds an item instead of replacing the first, hence the count of 2
    // below.
    list->Set("Item", 2);
    root.reset();

    ASSERT_EQ(list->GetCount(), 2U);
    EXPECT_EQ(list->GetItem(0)->GetChild("Item")->GetNodeClassId(), "Pair");
    EXPECT_TRUE(list->GetItem(0)->GetChild("Item")->Get("Defaults", false));
    Pair loaded;
    list->GetItem(0)->Get("Item", loaded);
    list->GetItem(0)->Get("Absent", loaded);
    EXPECT_EQ(loaded.First, 4);
    EXPECT_THROW(list->GetItem(2), Exception);
}

TEST(Numbers, SaturateAndApproximate)
{
    EXPECT_EQ(SaturateCast<int>(std::nan("")), 0);
    EXPECT_EQ(SaturateCast<int>(-kInfinity), INT32_MIN);
    // This is 2^63, one more than INT64_MAX; a plain cast of it would be undefined.
    EXPECT_EQ(SaturateCast<std::int64_t>(9223372036854775808.0), INT64_MAX);
    EXPECT_EQ(SaturateCast<std::uint8_t>(-3), 0);
    EXPECT_EQ(SaturateRound<int>(-2.5), -3);

    EXPECT_EQ(StringFromRatio(RatioFromDoubleApprox(300, 1000)), "300/1");
    // No fraction with a denominator up to 1000 is closer to this number.
    EXPECT_EQ(RatioFromDoubleApprox(3.14159265358979, 1000), Ratio(355, 113));
    EXPECT_EQ(RatioFromString("720000/10000"), Ratio(72));
    EXPECT_THROW(RatioFromString("72/0"), boost::bad_rational);
}

} // namespace
} // namespace Dravik::Core
