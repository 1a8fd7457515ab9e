/*
 * Runs one set of checks over each effect name that ImplementedEffects gives, with no picture or
 * setting written by hand for a particular effect. The fixture turns the name into settings that
 * visibly change a picture, and the tests then vary clones of them through With, so the fixture's
 * own settings stay as they were. Which values are tried, and which must be refused, follows from
 * a parameter's Type, Accepted and Meaning. Exceptions are kept by class name, in the two sets
 * below and in a few tests. Attempt turns a refusal into null, while Show lets the exception
 * through.
 */
#include "effects/EffectChecks.h"
#include "effects/Showcase.h"
#include "support/Files.h"

#include <Dravik/Core/Numbers.h>
#include <Lumetra/IEffectSettings.h>

#include <set>

namespace Dravik::Test {
namespace {

using namespace Proc;
using testing::HasSubstr;

// A name listed here also gets a gray picture in the first test. Names are matched as plain
// strings, so a misspelt one silently loses that run.
const std::set<std::string> kRunOnMasksToo = {"SettingsEffectCrop",   "SettingsEffectDenoiseOvercompleteWavelet",
                                              "SettingsEffectFlip",   "SettingsEffectPopArt",
                                              "SettingsEffectRotate", "SettingsEffectTranspose",
                                              "SettingsResizer",      "SettingsColorspaceConverter"};

/// They give something other than the picture, or move its alpha along with its colours.
const std::set<std::string> kChangeAlpha = {"SettingsColorspaceConverter",
                                            "SettingsEffectAlphaExtractor",
                                            "SettingsEffectBlur",
                                            "SettingsEffectCrop",
                                            "SettingsEffectHistogram",
                                            "SettingsEffectPixelate",
                                            "SettingsEffectPopArt",
                                            "SettingsEffectRemoveBackground",
                                            "SettingsEffectRotate",
                                            "SettingsEffectSegmentation",
                                            "SettingsEffectShapeMask",
                                            "SettingsEffectTranspose",
                                            "SettingsResizer"};

using Variant = std::shared_ptr<Settings>;

Variant With(const Settings& settings, const Parameter& parameter, double value)
{
    // The change is made on a clone because callers pass the shared m_settings and go on using it
    // for the next value.
    Variant changed = settings.Clone();
    SetValues(*changed, {{parameter.Name, value}});
    return changed;
}

/// What both the effect and the parameter's type allow.
Range LimitsOf(const Parameter& parameter)
{
    const std::map<ParameterType, Range> types = {{ParameterType::Bool, Between(0, 1)},
                                                  {ParameterType::UChar, Between(0, UINT8_MAX)},
                                                  {ParameterType::UInt, Between(0, UINT32_MAX)},
                                                  {ParameterType::Color, Between(0, UINT32_MAX)},
                                                  {ParameterType::Int, Between(INT32_MIN, INT32_MAX)},
                                                  {ParameterType::Enum, Between(INT32_MIN, INT32_MAX)}};
    // A type with no entry, such as Double, is limited by Accepted alone.
    const Range type = types.contains(parameter.Type) ? types.at(parameter.Type) : kAnyValue;
    // Starting from a copy of Accepted keeps its Members, so narrowing the ends does not open
    // gaps. A UChar that accepts 0 to 1000 ends up with 0 to 255.
    Range limits = parameter.Accepted;
    limits.Min = std::max(limits.Min, type.Min);
    limits.Max = std::min(limits.Max, type.Max);
    return limits;
}

bool IsChoice(const Parameter& parameter)
{
    return parameter.Type == ParameterType::Bool || parameter.Type == ParameterType::Enum;
}

/// Each moderate value of the parameter; for a choice, every value.
std::vector<double> ValuesOf(const Parameter& parameter)
{
    // This list serves the choices, and the filter below cuts it to what exists: a Bool keeps 0
    // and 1. An enum member outside 0 to 7 would not be tried.
    std::vector<double> values = {0, 1, 2, 3, 4, 5, 6, 7};
    if (parameter.Type == ParameterType::Color)
        values = {1.0 * kBlue.rgba()};
    else if (!IsChoice(parameter))
        values = {0.5, 2, 0, 1, 4, 20, 90, 200};
    // A parameter that accepts 0 to 1 keeps 0.5, 0 and 1 and loses 2, 4, 20, 90 and 200.
    std::erase_if(values, [&](double value) { return !LimitsOf(parameter).Contains(value); });
    return values;
}

std::vector<Variant> VariantsOf(const Settings& settings, const Parameter& parameter)
{
    std::vector<Variant> variants;
    for (const double value : ValuesOf(parameter))
        variants.push_back(With(settings, parameter, value));
    return variants;
}

bool IsIgnored(const Parameter& parameter)
{
    // The mark is the start of the parameter's description, so rewording that text changes what
    // the tests demand of the parameter.
    return std::string_view(parameter.Meaning).starts_with("Ignored");
}

bool Same(const FramePtr& a, const FramePtr& b)
{
    // Show and Attempt can both give null. Two nulls count as the same and a null differs from any
    // frame, so SameFrame is handed real frames only.
    return a && b ? static_cast<bool>(SameFrame(a, b)) : a == b;
}

class EveryEffect : public testing::TestWithParam<std::string>
{
protected:
    Variant Visible(const FramePtr& picture) const
    {
        return VisibleSettings(GetParam(), picture->GetFrameInfo(), m_folder.Path());
    }

    /// Null when the effect refuses.
    static FramePtr Attempt(const Settings& settings, const FramePtr& picture)
    {
        try {
            // Only EffectException counts as a refusal. Another exception leaves this method and
            // fails the test, which SurvivesExtremeParameters relies on.
            return Show(settings, picture);
        } catch (const EffectException&) {
            return nullptr;
        }
    }

    /// Whether some value of the parameter gives another picture.
    static bool AnswersTo(const Settings& settings, const Parameter& parameter)
    {
        // If the unchanged settings are already refused there is nothing to compare with, and the
        // answer is no. A variant that is refused does not count as an answer either.
        const FramePtr before = Attempt(settings, Picture());
        return before && std::ranges::any_of(VariantsOf(settings, parameter), [&](const Variant& variant) {
                   const FramePtr after = Attempt(*variant, Picture());
                   return after && !Same(before, after);
               });
    }

    static const FramePtr& Picture()
    {
        // Built at the first call and shared by the tests from then on, so a test that might let
        // it be written to must pass a deep copy.
        static const FramePtr picture = Scene(PixFmt::Bgra, 64, 48);
        return picture;
    }

    // Has to stay above m_settings: members are initialised in the order of declaration, and
    // Visible reads this folder's path.
    TempDir m_folder;
    const Variant m_settings = Visible(Picture());
};

TEST_P(EveryEffect, RunsAlikeEachTimeAndLeavesItsInput)
{
    std::vector formats = {PixFmt::Rgb, PixFmt::Bgra};
    if (kRunOnMasksToo.contains(GetParam()))
        formats.push_back(PixFmt::Gray);
    for (const PixFmt format : formats) {
        // The first pair spells out its type so that the type of the list can be deduced; the
        // braces after it have none of their own.
        for (const auto& [width, height] : {std::pair(1U, 1U), {3, 5}, {64, 48}}) {
            SCOPED_TRACE(testing::Message()
                         << "format " << Core::ToUnderlying(format) << ", " << width << 'x' << height);
            const FramePtr picture = NoiseView(format, width, height);
            // The deep copy shares no pixels with the picture, so it shows whether the effect
            // wrote to its input and can also serve as the input of the second run.
            const FramePtr before = picture->Copy(CopyMode::Deep);
            const Variant settings = Visible(picture);

            const FramePtr result = Show(*settings, picture);
            // No result is allowed in one case, taking the alpha out of a picture that has none.
            EXPECT_TRUE(result || (GetParam() == "SettingsEffectAlphaExtractor" && !picture->HasAlpha()));
            EXPECT_TRUE(SameFrame(picture, before));
            // The second run gets equal pixels in another frame, so a result that depends on an
            // earlier run or on leftover memory shows up here.
            EXPECT_TRUE(Same(result, Show(*settings, before)));
            if (Lumetra::IEffectSettings::CreateEffectSettings(GetParam())->GetInputType() ==
                Lumetra::IEffectSettings::OneInput) {
                // Nothing else holds this temporary copy, so the effect may reuse its memory.
                // Writing over pixels that it still has to read would make the result differ.
                EXPECT_TRUE(Same(result, RunEffect(*settings, picture->Copy(CopyMode::Deep)))) << "in place";
            }
        }
    }
}

TEST_P(EveryEffect, KeepsAlphaAndSeesTheSameColoursInEveryFormat)
{
    // The comparison below also needs a result of 64 by 48 pixels, which is a further reason for
    // the resizer and the crop to be listed.
    if (kChangeAlpha.contains(GetParam()))
        return;
    const FramePtr opaque = Show(*m_settings, Scene(PixFmt::Rgb, 64, 48));
    // Colours come from the run without alpha, and alpha from the untouched input. If the opaque
    // result has (10, 20, 30) where the input's alpha is 77, (10, 20, 30, 77) is expected.
    const FramePtr expected = MakeFrame(PixFmt::Bgra, 64, 48, [&](auto x, auto y) {
        const Color color = opaque->GetPixel(x, y);
        return Color(color.Red, color.Green, color.Blue, Picture()->GetPixel(x, y).Alpha);
    });
    EXPECT_TRUE(SameFrame(Show(*m_settings, Picture()), expected));
}

TEST_P(EveryEffect, AnswersToEachParameter)
{
    // Comparing two truths checks both directions: the empty effect must change nothing, and any
    // other must change something with its visible settings.
    EXPECT_EQ(Same(Show(*m_settings, Picture()), Picture()), GetParam() == "SettingsEffectEmpty");

    // Some parameters matter only when a switch is set otherwise.
    std::vector<Variant> starts = {m_settings};
    // A switch and an enum of three members give 1 + 2 + 3 = 6 starts. One choice is changed at a
    // time, so a parameter that needs two others changed together must be reachable from the
    // visible settings.
    for (const Parameter& parameter : m_settings->GetParameters()) {
        if (IsChoice(parameter))
            std::ranges::copy(VariantsOf(*m_settings, parameter), std::back_inserter(starts));
    }
    for (const Parameter& parameter : m_settings->GetParameters()) {
        // One start from which the picture responds is enough.
        EXPECT_TRUE(IsIgnored(parameter) ||
                    std::ranges::any_of(starts, [&](const Variant& start) { return AnswersTo(*start, parameter); }))
            << parameter.Name;
    }
}

TEST_P(EveryEffect, RunsAtItsDefaultsAndChangesNothingWhenEmpty)
{
    const auto defaults = Lumetra::IEffectSettings::CreateEffectSettings(GetParam());
    if (GetParam() == "SettingsEffectCrop")
        return; // An empty rectangle is an error.
    const FramePtr result = Show(defaults->GetEffectSettings(), Picture());
    // Reads as: if the defaults say that they are empty, the picture must come out unchanged. Show
    // also has to accept the defaults without an exception.
    EXPECT_TRUE(!defaults->IsEmpty() || SameFrame(result, Picture()));

    // Some parameters only refine what others do, and leave settings empty by themselves.
    for (const Parameter& parameter : m_settings->GetParameters()) {
        // An ignored parameter gets an empty list, which skips the inner loop.
        for (const double value : IsIgnored(parameter) ? std::vector<double>() : ValuesOf(parameter)) {
            // A fresh clone for each value keeps one change from adding to the last.
            const auto changed = defaults->Clone();
            SetValues(changed->GetEffectSettingsRef(), {{parameter.Name, value}});
            // IsEmpty may not promise more than the effect keeps: as long as it holds after the
            // change, the picture has to stay the same.
            if (changed->IsEmpty()) {
                EXPECT_TRUE(SameFrame(Show(changed->GetEffectSettings(), Picture()), Picture()))
                    << parameter.Name << ' ' << value;
            }
        }
    }
}

TEST_P(EveryEffect, SurvivesExtremeParameters)
{
    for (const FramePtr& picture : {Picture(), NoiseFrame(PixFmt::Rgb, 1, 2)}) {
        // These are pointers to members; applied with .* below, they pick the lower or the upper
        // end of a parameter's limits.
        for (const auto end : {&Range::Min, &Range::Max}) {
            // Gathers the extremes of the parameters one after the other, to be run together once
            // the loop is done.
            Variant all = Visible(picture);
            for (const Parameter& parameter : m_settings->GetParameters()) {
                if (IsIgnored(parameter))
                    continue;
                // No result is compared. The run passes if the effect gives a frame or refuses
                // with EffectException.
                Attempt(*With(*Visible(picture), parameter, LimitsOf(parameter).*end), picture);
                // Choices keep their visible value in the combined run, since an extreme one could
                // switch off the code that the other extremes are to reach.
                if (!IsChoice(parameter))
                    all = With(*all, parameter, LimitsOf(parameter).*end);
            }
            Attempt(*all, picture);
        }
    }
}

/// Values that the parameter's type can hold but the effect does not take: just past either end, and a gap.
std::vector<double> RefusedValuesOf(const Parameter& parameter)
{
    std::vector<double> refused;
    if (parameter.Type == ParameterType::Double)
        refused = {NAN, INFINITY, -INFINITY};
    const Range& accepted = parameter.Accepted;
    // Only the type is filled in, so this stands for what the type itself can hold.
    const Range held = LimitsOf({.Type = parameter.Type});
    // A UChar that accepts 0 to 100 gives 101 here and nothing below, as its lower end is already
    // that of the type.
    if (accepted.Max < held.Max)
        refused.push_back(accepted.Max + 1);
    if (accepted.Min > held.Min)
        refused.push_back(accepted.Min - 1);
    // Looks for the first gap among listed members: with 0, 1 and 3 accepted it adds 2. If the
    // members start at 1, then 0 is added twice, which only repeats a check.
    for (int value = 0; accepted.Members != 0 && value < accepted.Max; ++value) {
        if (!accepted.Contains(value)) {
            refused.push_back(value);
            break;
        }
    }
    return refused;
}

TEST_P(EveryEffect, NamesTheParameterThatItRefusesAndLeavesThePicture)
{
    const FramePtr picture = Picture()->Copy(CopyMode::Deep);
    for (const Parameter& parameter : m_settings->GetParameters()) {
        const std::vector<double> refused = RefusedValuesOf(parameter);
        // An enum can hold any int, so one with nothing to refuse has left its accepted values
        // open.
        EXPECT_TRUE(parameter.Type != ParameterType::Enum || IsIgnored(parameter) || !refused.empty())
            << parameter.Name;
        // Ignored parameters are not skipped here: a value out of range has to be refused even
        // where it would have no effect.
        for (const double value : refused) {
            EXPECT_THAT(
                [&] { Show(*With(*m_settings, parameter, value), picture); },
                testing::Throws<EffectException>(testing::ResultOf(
                    [](const EffectException& error) { return GetDescription(error); }, HasSubstr(parameter.Name))))
                << value;
        }
    }
    // Refusals must come before any pixel is written.
    EXPECT_TRUE(SameFrame(picture, Picture()));
}

TEST_P(EveryEffect, StopsPartWay)
{
    /// Asks for a stop as soon as there is progress.
    struct Impatient : Core::ProgressController
    {
        // The first report of progress already asks for the stop, so an effect that reports none
        // would run to its end and give a new frame.
        void SetProgress(std::int64_t) override { RequestStop(); }
    };
    // These only make a view, or nothing at all.
    if (GetParam() == "SettingsEffectCrop" || GetParam() == "SettingsEffectEmpty")
        return;
    // Compares the pointers: a stopped effect hands back the very frame that it was given, not a
    // half-finished copy.
    EXPECT_EQ(Show(*m_settings, Picture(), MakeRef<Impatient>()), Picture());
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(, EveryEffect, testing::ValuesIn(ImplementedEffects()),
                         [](const auto& test) { return test.param; });

} // namespace
} // namespace Dravik::Test
