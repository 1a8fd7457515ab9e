#include <Lumetra/Effects/Frame.h>
#include <Lumetra/Effects/Selection.h>
#include <Lumetra/Reflection.h>

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace Dravik::Lumetra {
namespace {

/// A property of fresh settings.
struct Property
{
    Property(const std::string& effect, std::string name)
        : Effect(IEffectSettings::CreateEffectSettings("SettingsEffect" + effect)),
          Meta(GetReflectionContainer()->GetMetaClass(Effect->GetClassId())),
          Name(std::move(name))
    {}

    void Set(std::int64_t value) const { Meta->SetInt(Effect->GetEffectSettingsRef(), Name, value); }
    void Set(double value) const { Meta->SetDouble(Effect->GetEffectSettingsRef(), Name, value); }
    void Set(const std::string& value) const { Meta->SetString(Effect->GetEffectSettingsRef(), Name, value); }

    std::int64_t Int() const { return Meta->GetInt(Effect->GetEffectSettings(), Name); }
    double Double() const { return Meta->GetDouble(Effect->GetEffectSettings(), Name); }
    std::string Text() const { return Meta->GetString(Effect->GetEffectSettings(), Name); }

    Ptr<IEffectSettings> Effect;
    std::shared_ptr<Reflection::IMetaClass> Meta;
    std::string Name;
};

class Conversions : public testing::Test
{
protected:
    const Property m_bool{"Emboss", "Colored"};
    const Property m_byte{"GradientPosterize", "ColorCount"};
    const Property m_int{"Acid", "Radius"};
    const Property m_unsigned{"Crop", "Width"};
    const Property m_int64{"Histogram", "Flags"};
    const Property m_double{"Acid", "Sigma"};
    const Property m_enum{"Grayscale", "Method"};
    const Property m_color{"HalfTone", "DotColor"};
    const Property m_string{"DeepAligner", "ModelPath"};
};

TEST_F(Conversions, TruncateAndWrap)
{
    constexpr std::int64_t kAllBits = 0xFFFFFFFF;
    constexpr std::int64_t kMinInt64 = std::numeric_limits<std::int64_t>::min();
    const struct
    {
        const Property& Target;
        Proc::ParameterValue Given;
        std::int64_t Int;
        double Double;
        std::string Text;
    } cases[] = {
        {m_bool, 2, 1, 1, "1"},
        {m_bool, 0.000001, 0, 0, "0"},
        {m_bool, -0.5, 1, 1, "1"},
        {m_bool, "0", 0, 0, "0"},
        {m_bool, "1", 1, 1, "1"},
        {m_byte, 300, 44, 44, "44"},
        {m_byte, -1.0, 255, 255, "255"},
        {m_byte, "256", 0, 0, "0"},
        {m_int, -2.7, -2, -2, "-2"},
        {m_int, kAllBits + 2, 1, 1, "1"},
        {m_int, " \t+12px", 12, 12, "12"},
        {m_int, 1e300, 2147483647, 2147483647, "2147483647"},
        {m_int, std::nan(""), 0, 0, "0"},
        {m_unsigned, "-1", kAllBits, kAllBits, "4294967295"},
        {m_unsigned, 4294967297.0, 1, 1, "1"},
        {m_int64, 9007199254740993, 9007199254740993, 9007199254740992.0, "9007199254740993"},
        {m_int64, "-9223372036854775808", kMinInt64, -0x1p63, "-9223372036854775808"},
        {m_double, -2.7, -2, -2.7, "-2.700000"},
        {m_double, 3, 3, 3, "3.000000"},
        {m_double, "  1e-3,5", 0, 0.001, "0.001000"},
        {m_enum, -1, kAllBits, kAllBits, "4294967295"},
        {m_enum, 2.9, 2, 2, "2"},
        {m_color, 0x1FF030201, 0xFF030201, 0xFF030201, ""},
        {m_color, "255", 255, 255, ""},
        {m_color, " 4278190335 opaque red", 0xFF0000FF, 0xFF0000FF, ""},
        {m_string, 0.5, 0, 0.5, "0.500000"},
        {m_string, -3, -3, -3, "-3"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Target.Name + " from " + testing::PrintToString(test.Given));
        std::visit([&](const auto& value) { test.Target.Set(value); }, test.Given);
        EXPECT_EQ(test.Target.Int(), test.Int);
        EXPECT_EQ(test.Target.Double(), test.Double);
        EXPECT_EQ(test.Target.Text(), test.Text);
    }

    m_double.Set(std::numeric_limits<double>::lowest());
    EXPECT_THAT(m_double.Text(), testing::MatchesRegex("-17976931[0-9]{301}\\.000000"));
}

template <class Error>
void ExpectRejected(const Property& property, const std::string& text, const char* message)
{
    const auto before = property.Effect->Clone();
    EXPECT_THAT([&] { property.Set(text); }, testing::ThrowsMessage<Error>(testing::StrEq(message))) << text;
    EXPECT_TRUE(*property.Effect == *before);
}

TEST_F(Conversions, RejectBadTextAndChangeNothing)
{
    ExpectRejected<std::invalid_argument>(m_int, "px", "invalid stoi argument");
    ExpectRejected<std::invalid_argument>(m_int, "+-1", "invalid stoi argument");
    ExpectRejected<std::invalid_argument>(m_bool, "true", "invalid stoi argument");
    ExpectRejected<std::invalid_argument>(m_int64, "", "invalid stoll argument");
    ExpectRejected<std::invalid_argument>(m_double, " ", "invalid stod argument");
    ExpectRejected<std::out_of_range>(m_unsigned, "4294967295", "stoi argument out of range");
    ExpectRejected<std::out_of_range>(m_int64, "9223372036854775808", "stoll argument out of range");
    ExpectRejected<std::out_of_range>(m_double, "1e999", "stod argument out of range");
    ExpectRejected<std::invalid_argument>(m_color, "red", "invalid stoul argument");
    ExpectRejected<std::out_of_range>(m_color, "4294967296", "stoul argument out of range");
    ExpectRejected<std::invalid_argument>({"Acid", "radius"}, "1", "SettingsEffectAcid has no property \"radius\"");

    m_string.Set("model.bin");
    EXPECT_THROW(m_string.Int(), std::invalid_argument);
    EXPECT_THROW(m_string.Double(), std::invalid_argument);
}

TEST_F(Conversions, RejectParametersOfAnotherClass)
{
    Proc::Settings& other = m_bool.Effect->GetEffectSettingsRef();
    EXPECT_THROW(m_int.Meta->SetInt(other, "Radius", 1), std::bad_cast);
    EXPECT_THROW(m_color.Meta->GetString(other, "DotColor"), std::bad_cast);
}

TEST(ReflectionContainer, DescribesReflectedClassesOnly)
{
    const auto container = GetReflectionContainer();
    EXPECT_EQ(container, GetReflectionContainer());
    EXPECT_EQ(container->GetMetaClass(""), nullptr);
    EXPECT_EQ(container->FindClassId(Proc::SettingsEffectEmpty()), "");
    EXPECT_EQ(container->FindClassId(Proc::SettingsEffectMatting()), Proc::SettingsEffectMatting::CLASS_ID);

    const auto blend = container->GetMetaClass(Proc::SettingsEffectImageBlender::CLASS_ID);
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->GetClassId(), Proc::SettingsEffectImageBlender::CLASS_ID);
    EXPECT_THAT(blend->GetPropertyNames(), testing::ElementsAre("Alpha", "PositionX", "PositionY"));
    EXPECT_EQ(blend->GetPropertyType("alpha"), Reflection::PropertyType::Unknown);
}

TEST(ReflectionContainer, ReadsTheDefaultsThatHostsRelyOn)
{
    EXPECT_EQ(Property("Blur", "Algorithm").Int(), 1);
    EXPECT_EQ(Property("Blur", "KernelLength").Int(), 0);
    EXPECT_EQ(Property("DirectionalAreaDeformation", "Strength").Double(), 0);
    EXPECT_EQ(Property("Grayscale", "Method").Int(), 0);
    EXPECT_EQ(Property("GuidedFilter", "Radius").Int(), 10);
    EXPECT_EQ(Property("GuidedFilter", "Depth").Int(), -1);
    EXPECT_EQ(Property("GuidedFilter", "Epsilon").Double(), 1e-5);
    EXPECT_EQ(Property("Implode", "Strength").Double(), 0);
    EXPECT_EQ(Property("Implode", "Mode").Int(), 0);
    EXPECT_EQ(Property("NoiseVideo", "Method").Int(), 0);
    EXPECT_EQ(Property("NoiseVideo", "Strength").Int(), 0);
    EXPECT_EQ(Property("ReduceLocalLuma", "Width").Int(), 0);
    EXPECT_EQ(Property("ReduceLocalLuma", "Strength").Double(), 1);
    EXPECT_EQ(Property("ReplaceChroma", "ReplaceColor").Int(), Proc::Color::White().rgba());
    EXPECT_EQ(Property("ReplaceChroma", "BaseColor").Int(), Proc::Color::Black().rgba());
}

} // namespace
} // namespace Dravik::Lumetra
