/*
 * Pins down the saved form of each shape kind: which keys it writes, in which order, and what
 * loading makes of them. EveryKind gives one sample per kind together with the values it must
 * write, FillCommon does the same for what all kinds share, and ExpectValues compares a node with
 * such a list. NodeOf and Loaded are the two directions of the round trip. The remaining tests
 * cover defaults that are left out, lists that grow on loading, unknown border designs and damaged
 * nodes.
 */
#include "Samples.h"

#include "support/Serialization.h"

#include <Lumetra/Exceptions.h>

#include <gmock/gmock.h>

namespace Dravik::Lumetra {
namespace {

using Core::Property;
using Test::KeysOf;
using Test::Load;
using testing::ElementsAre;
using Values = std::vector<std::pair<std::string, Core::PropertyValue>>;

// The value of a list node whatever it contains, since its entries are children. Tests that care
// about the entries look at the children themselves.
const Core::PropertyValue kList = Core::PropertyValue::List{};

// The node of a shape as the history writes it, class id included.
Property NodeOf(const ShapeInfo& shape, bool writeDefaults = false)
{
    Property tree;
    const auto writer = Tavrin::SerializerProperty::Create(tree);
    writer->WriteDefaults() = writeDefaults;
    // The shape is written under a key of its own because the class id is stored on that node.
    // Returning just the node gives Loaded what it needs to pick the kind.
    writer->Set(SerializeNames::Common::INFO, shape);
    return tree["Info"];
}

ShapeInfo Loaded(const Property& node)
{
    // Begins with a handle that was given no shape; the class id in the node decides what it will
    // hold.
    ShapeInfo shape;
    Load(node, shape);
    return shape;
}

// A shape with every field of its own off the default, and what it must write for them, in order.
struct Sample
{
    ShapeInfo Shape;
    Values Saved;
};

template <class Kind, class Fill>
Sample Make(Fill fill, Values saved)
{
    Kind shape;
    // Changes only the rendering block; the fields shared by all kinds stay at their defaults
    // until FillCommon sets them.
    fill(shape.Rendering);
    return {shape, std::move(saved)};
}

// Gives the sample a stroke, whose keys come before all others.
template <class Kind, class Fill>
Sample MakeStroked(Fill fill, Values saved)
{
    // The thickness is above 2147483647, so it would not survive being stored as a signed 32-bit
    // number. The style checks that a negative enum value is kept as a number.
    saved.insert(saved.begin(), {{"Thickness", 4'000'000'000U}, {"OutlineThickness", 1.5}, {"Style", -7}});
    return Make<Kind>(
        [&](auto& block) {
            block.Thickness = 4'000'000'000U;
            block.OutlineThickness = 1.5;
            block.Style = LineInfoBaseDetails::LineStyle{-7};
            fill(block);
        },
        std::move(saved));
}

void FillBox(MarkerInfoDetails::RenderingType& box)
{
    box.Width = 0.3;
    box.Height = 0.4;
}

void FillArrow(ArrowInfoDetails::RenderingType& arrow)
{
    arrow.ArrowTypeHead = ArrowInfoDetails::ArrowType{5};
    arrow.ArrowTypeTail = ArrowInfoDetails::ArrowType{6};
    arrow.Length = 0.6;
}

void FillShapedArrow(ShapedArrowInfoDetails::RenderingType& arrow)
{
    arrow.ArrowShape = ShapedArrowInfoDetails::ArrowFigure{3};
    arrow.Length = 0.6;
}

void FillRectangle(RectangleInfoDetails::RenderingType& rectangle)
{
    FillBox(rectangle);
    rectangle.Radius = 8;
}

void FillBalloon(BalloonInfoDetails::RenderingType& balloon)
{
    FillBox(balloon);
    balloon.AdjustSizeByText = true;
}

void FillBorder(BorderInfoDetails::RenderingType& border)
{
    border.BorderShape = BorderInfoDetails::BorderDesign::RectDoubleCrossed;
    border.Radius = 1;
    border.Width = 2;
    border.WidthExtra = 3;
}

void FillForeground(ForegroundInfoDetails::RenderingType& cutOut)
{
    cutOut.Smooth = 1;
    cutOut.Morph = -2;
    cutOut.Adapt = 3;
    cutOut.InUse = true;
}

void FillPixmap(PixmapInfoDetails::RenderingType& picture)
{
    picture.Opacity = 200;
    picture.RoundingEnabled = false;
    picture.RoundingRadius = 6;
    picture.Shadow = true;
    // Colours are saved as one number with the first component in the lowest byte, so {1, 2, 3, 4}
    // becomes 0x04030201.
    picture.ShadowColor = {1, 2, 3, 4};
    picture.ShadowIntensity = 0.75;
    picture.ShadowOffsetX = -3;
    picture.ShadowOffsetY = 9;
}

void FillLasso(LassoInfoDetails::RenderingType& lasso)
{
    lasso.ActiveLasso = 1;
    lasso.ActivePoint = 2;
    // Three lassos: one with two points and the minus flag, one with a single point and one with
    // nothing in it, which must still be kept as an entry.
    lasso.LassoItems = {{{{-5, 6, true}, {7, 8}}, true}, {{{1, 2}}, false}, {}};
}

void FillText(TextInfoDetails::RenderingType& text)
{
    // Letters outside ASCII, a line break and quotes all have to come through the JSON unchanged.
    text.Text = "Grüße\n\"quoted\"";
    text.TextAlignment = TextInfoDetails::Alignment{4};
    text.Font = "Serif";
    text.FontSize = 12;
    text.FontEffects = 7;
    text.OutlineSize = 0.5;
    text.OutlineStyle = TextInfoDetails::OutlineKind{2};
    text.BorderSize = 1.5;
    text.BorderColor = {1, 2, 3, 4};
    text.BackgroundColor = {5, 6, 7, 255};
    text.Direction = 90;
    text.Deformation = TextInfoDetails::DeformationKind{3};
    text.DeformationStrength = -0.25;
    text.OutlineDashPattern = {4, 0.1};
}

std::vector<Sample> EveryKind()
{
    // The expected pairs are in the order of writing, which does not follow the order in which the
    // Fill functions assign.
    std::vector<Sample> samples{
        MakeStroked<LineInfo>([](auto& line) { line.Length = 0.6; }, {{"Length", 0.6}}),
        MakeStroked<ArrowInfo>(FillArrow, {{"Length", 0.6}, {"ArrowTypeHead", 5}, {"ArrowTypeTail", 6}}),
        MakeStroked<ShapedArrowInfo>(FillShapedArrow, {{"Length", 0.6}, {"ArrowShape", 3}}),
        MakeStroked<EllipseInfo>(FillBox, {{"Width", 0.3}, {"Height", 0.4}}),
        MakeStroked<RectangleInfo>(FillRectangle, {{"Width", 0.3}, {"Height", 0.4}, {"Radius", 8.0}}),
        MakeStroked<PixmapInfo>(FillPixmap, {{"Opacity", 200},
                                             {"RoundingEnabled", false},
                                             {"RoundingRadius", 6.0},
                                             {"Shadow", true},
                                             {"ShadowColor", 0x04030201},
                                             {"ShadowIntensity", 0.75},
                                             {"ShadowOffsetX", -3},
                                             {"ShadowOffsetY", 9}}),
        Make<MarkerInfo>(FillBox, {{"Width", 0.3}, {"Height", 0.4}}),
        Make<BalloonInfo>(FillBalloon, {{"Width", 0.3}, {"Height", 0.4}, {"AdjustSizeByText", true}}),
        Make<BorderInfo>(FillBorder,
                         {{"BorderShape", "RectDoubleCrossed"}, {"Radius", 1.0}, {"Width", 2.0}, {"WidthExtra", 3.0}}),
        Make<ForegroundInfo>(FillForeground, {{"Smooth", 1}, {"Morph", -2}, {"Adapt", 3}, {"InUse", true}}),
        Make<LassoInfo>(FillLasso, {{"ActiveLasso", 1}, {"ActivePoint", 2}, {"LassoItems", kList}}),
        Make<TextInfo>(FillText, {{"Text", "Grüße\n\"quoted\""},
                                  {"TextAlignment", 4},
                                  {"Font", "Serif"},
                                  {"FontSize", 12},
                                  {"FontEffects", 7},
                                  {"OutlineSize", 0.5},
                                  {"OutlineStyle", 2},
                                  {"BorderSize", 1.5},
                                  {"BorderColor", 0x04030201},
                                  {"BackgroundColor", 0xFF070605},
                                  {"Direction", 90.0},
                                  {"Deformation", 3},
                                  {"DeformationStrength", -0.25},
                                  {"OutlineDashPattern", kList}}),
    };

    // Puts one of each kind into a group and that group into another, so that saving and comparing
    // have to go through two levels.
    GroupInfo all;
    for (const Sample& sample : samples)
        all.Rendering.Items.emplace_back(sample.Shape.GetImpl());
    samples.push_back({GroupOf({all, LineInfo()}), {{"Items", kList}}});
    return samples;
}

// Moves everything that all kinds share off its default, and returns what must be written for it.
Values FillCommon(ShapeInfoBase& shape)
{
    shape.Index = 3;
    shape.Visible = false;
    shape.Saved = true;
    shape.CreatingTool = Tool::BRUSH;
    // Saved as a floating-point number, hence 2147483547.0 in the list below.
    shape.ZValue = InfoTypeBase::ZValueMax;
    shape.ChangeType = -2;
    shape.PresetID = "bold";
    // A tool set here is written with PreserveToolId next to it; the new arrow further down, whose
    // tool is NONE, writes ToolName alone.
    shape.SetCurrentTool(Tool::TILTSHIFT_CUSTOM);
    shape.Position = At<LineInfo>(0.1, 0.9, -30).Position;
    shape.Position.PositionDefault = false;

    RenderingTypeBase& style = shape.RenderingSettings();
    style.Color = {1, 0, 0, 0};
    style.OutlineColor = Proc::Color::Black();
    style.ProjectionFactor = 2;
    // These three are nodes with children for x and y, so the expected list gives them an empty
    // value.
    style.Scale = {2, 3};
    style.Projection = {0.1, 0.2};
    style.Shear = {-0.3, 0.4};

    return {{"Index", 3},
            {"Visible", false},
            {"Saved", true},
            {"InfoTypeBaseToolName", "BRUSH"},
            {"ZValue", 2147483547.0},
            {"ChangeType", -2},
            {"PresetID", "bold"},
            {"ToolName", "TILTSHIFT_CUSTOM"},
            {"PreserveToolId", false},
            {"PositionX", 0.1},
            {"PositionY", 0.9},
            {"RotationAngle", -30.0},
            {"PositionDefault", false},
            {"Color", 1},
            {"OutlineColor", 0xFF000000},
            {"ProjectionFactor", 2.0},
            {"Scale", {}},
            {"Projection", {}},
            {"Shear", {}}};
}

void ExpectValues(const Property& node, const Values& expected)
{
    // Has to stop here on a mismatch, because the loop indexes the node by the expected count. It
    // leaves only this helper, not the calling test.
    ASSERT_EQ(node.Count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(node[i].Name(), expected[i].first);
        EXPECT_TRUE(node[i].Value() == expected[i].second) << expected[i].first;
    }
}

TEST(ShapeSavedForm, EveryKindWritesItsKeysInOrderAndSurvivesJson)
{
    auto samples = EveryKind();
    // A kind that can be saved but has no sample makes the counts differ, so a new kind has to be
    // added to EveryKind.
    ASSERT_EQ(samples.size(), ShapeInfo::GetSerializableClassIdList().size());
    for (Sample& sample : samples) {
        SCOPED_TRACE(sample.Shape.GetClassId());
        // Changes the sample's own shape, which is why the samples are not const. The shared keys
        // come first, followed by those of the kind.
        Values expected = FillCommon(sample.Shape.GetImpl());
        expected.insert(expected.end(), sample.Saved.begin(), sample.Saved.end());
        const Property node = NodeOf(sample.Shape);
        ExpectValues(node, expected);

        const ShapeInfo loaded = Loaded(node);
        EXPECT_TRUE(loaded == sample.Shape);
        // Saving again and comparing the nodes also catches a difference that the equality of
        // shapes would pass over.
        EXPECT_EQ(NodeOf(loaded), node);
    }
}

TEST(ShapeSavedForm, EachOwnKeyCountsForEqualityAndIsOptional)
{
    for (const Sample& sample : EveryKind()) {
        for (const auto& saved : sample.Saved) {
            SCOPED_TRACE(sample.Shape.GetClassId() + " without " + saved.first);
            Property node = NodeOf(sample.Shape);
            // A missing key must not be an error; the field takes its default. The shapes then
            // differ only if the sample's value was off the default and equality looks at that
            // field, so both are checked.
            node.RemoveChild(saved.first);
            EXPECT_FALSE(Loaded(node) == sample.Shape);
        }

        ShapeInfo kept(sample.Shape.GetImpl());
        // Loads into the shape itself, not into the handle, so no class id is needed. Absent keys
        // leave each field as it was instead of resetting it.
        Load(Property(), kept.GetImpl());
        EXPECT_TRUE(kept == sample.Shape) << kept.GetClassId();
    }
}

TEST(ShapeSavedForm, ANewArrowWritesOnlyWhatIsAlwaysWritten)
{
    // Index, position, colours and the like are at their defaults and left out. The creating tool
    // appears because one was passed in; a border made without one omits it in the next test. The
    // stroke and arrow fields are written even at their defaults.
    ExpectValues(NodeOf(ArrowInfo(Tool::SHAPE_ARROW)), {{"InfoTypeBaseToolName", "SHAPE_ARROW"},
                                                        {"PresetID", ""},
                                                        {"ToolName", "NONE"},
                                                        {"Thickness", 1},
                                                        {"OutlineThickness", 0.0},
                                                        {"Style", 0},
                                                        {"Length", 0.25},
                                                        {"ArrowTypeHead", 2},
                                                        {"ArrowTypeTail", 0}});
}

TEST(ShapeSavedForm, ValuesNearTheirDefaultAreLeftOutUnlessRequested)
{
    BorderInfo border;
    // The limit for counting as default lies between the two values used here: 0.5e-5 is left out
    // and 2e-5 is written.
    border.ZValue = border.Rendering.Width = 0.5e-5;
    border.Rendering.Radius = 2e-5;
    // One component off the default is enough for the Shear node to appear, and it then holds only
    // ShearY.
    border.Rendering.Shear = {0.5e-5, -0.5};
    EXPECT_THAT(KeysOf(NodeOf(border)), ElementsAre("PresetID", "ToolName", "Shear", "BorderShape", "Radius"));

    // Asking for defaults brings in the rendering fields only; ZValue stays out. Inside Scale and
    // Shear, components at their default are still omitted, so the Scale node is there but empty.
    const Property full = NodeOf(border, true);
    EXPECT_THAT(KeysOf(full), ElementsAre("PresetID", "ToolName", "Color", "OutlineColor", "ProjectionFactor", "Scale",
                                          "Projection", "Shear", "BorderShape", "Radius", "Width", "WidthExtra"));
    ExpectValues(full["Scale"], {});
    ExpectValues(full["Shear"], {{"ShearY", -0.5}});
    // An empty list is not written at all.
    EXPECT_FALSE(NodeOf(TextInfo()).ChildExists("OutlineDashPattern"));
}

TEST(ShapeSavedForm, ListsNestAndAppendOnLoading)
{
    LassoInfo lasso;
    FillLasso(lasso.Rendering);
    const Property lassoNode = NodeOf(lasso);
    ExpectValues(lassoNode["LassoItems"][0], {{"LassoIsMinus", true}, {"Points", kList}});
    ExpectValues(lassoNode["LassoItems"][0]["Points"][0], {{"PositionX", -5}, {"PositionY", 6}, {"IsButton", true}});
    // Loads into the shape that was just saved. Its three lassos stay and three more are appended,
    // so loading over a used shape doubles its lists.
    Load(lassoNode, lasso);
    EXPECT_EQ(lasso.Rendering.LassoItems.size(), 6U);

    TextInfo text;
    text.Rendering.OutlineDashPattern = {4, 2};
    const Property textNode = NodeOf(text);
    // A plain number in a list gets an entry with a Value child, as list entries are nodes.
    ExpectValues(textNode["OutlineDashPattern"][1], {{"Value", 2.0}});
    Load(textNode, text);
    EXPECT_THAT(text.Rendering.OutlineDashPattern, ElementsAre(4, 2, 4, 2));

    GroupInfo group = GroupOf({ShapedArrowInfo()});
    const Property groupNode = NodeOf(group);
    // Each entry wraps its shape in an Item child, which carries the class id that loading needs
    // to create the member.
    EXPECT_EQ(groupNode["Items"][0]["Item"].ClassId(), "ShapedArrow");
    Load(groupNode, group);
    EXPECT_EQ(group.Rendering.Items.size(), 2U);
}

TEST(ShapeSavedForm, ABorderKeepsAKnownDesign)
{
    using BorderInfoDetails::BorderDesign;
    BorderInfo border;
    Property node;
    // The same border is used for all three names, so the unknown Hexagon meets a border already
    // set to Polaroid and must leave it so.
    for (const char* name : {"Polaroid", "polaroid", "Hexagon"}) {
        node.SetChild("BorderShape", name);
        Load(node, border);
        EXPECT_EQ(border.Rendering.BorderShape, BorderDesign::Polaroid) << name;
    }
    // Numbers without a design of that value must not come back from the saved form; the loaded
    // border has the default design.
    for (const int stray : {-1, 9}) {
        border.Rendering.BorderShape = BorderDesign{stray};
        EXPECT_TRUE(Loaded(NodeOf(border)) == ShapeInfo(BorderInfo()));
    }
}

TEST(ShapeSavedForm, ADamagedNodeLeavesTheHandleAsItWas)
{
    const Property good = NodeOf(GroupOf({LineInfo(), ArrowInfo()}));
    Property unknownKind = good;
    unknownKind.SetClassId("StarInfo");
    // The second member is the damaged one, so loading fails only after the first was read. What
    // was read by then must not reach the handle.
    Property unknownMember = good;
    (*unknownMember["Items"].ChildAt(1))["Item"].SetClassId("StarInfo");
    Property missingMember = good;
    missingMember["Items"].ChildAt(1)->RemoveChild("Item");

    // Of another kind than the damaged nodes and at a position of its own, so even a partial
    // replacement would show.
    const auto held = At<TextInfo>(0.1, 0.2);
    for (const Property& damaged : {unknownKind, unknownMember, missingMember}) {
        ShapeInfo handle(held);
        EXPECT_THROW(Load(damaged, handle), LumetraException);
        EXPECT_TRUE(handle.GetImpl() == held);
    }
}

} // namespace
} // namespace Dravik::Lumetra
