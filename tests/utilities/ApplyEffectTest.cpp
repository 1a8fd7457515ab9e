/*
 * Runs effects on synthetic pictures and checks what the helpers do around them: sizing the input,
 * finishing the output, moving shapes, turning a result into a selection and translating errors.
 * The fixture owns the undo history with the picture, the step and the list of frames that go from
 * stage to stage; Prepare stops before the effect runs, while Apply goes on to the finished
 * picture. Effects of the probe class run callbacks of the test, which are registered with the
 * core manager's factory and taken out after each test. The last two tests check the ordered set
 * of effects by itself.
 */
#include "Fixtures.h"

#include "CoreUtil/EffectApplier.h"
#include "CoreUtil/EffectsPriorityList.h"
#include "Helpers/ApplyEffectHelperFactory.h"
#include "Helpers/EffectCheckHelpers.h"
#include "Helpers/TwoInputHelpers.h"

#include <Dravik/Core/CoreManager.h>
#include <Lumetra/Effects.h>
#include <Lumetra/ILumetraBrush.h>
#include <Lumetra/Shapes.h>

namespace Dravik::Proc {
namespace {

// A settings class of the tests' own. Nothing is registered for it until a test calls Implement,
// so a test decides alone which implementations exist.
class SettingsProbe final : public SettingsOf<SettingsProbe>
{
    DRAVIK_SETTINGS(SettingsProbe)
};

} // namespace
} // namespace Dravik::Proc

namespace Dravik::Lumetra {
namespace {

using namespace Test;
using Helpers::AlphaHelper;
using Helpers::Frames;
using Proc::CropInfo;
using Proc::FramePtr;
using Mode = HelperSettings::ApplySettings;

// An effect whose work is a callback. The callback gets the frame pointer by reference, so it can
// put another frame in its place as well as throw.
class ProbeEffect final : public Proc::IOneInputEffectVideo, public RefCountImpl
{
public:
    using Work = std::function<void(FramePtr&)>;

    explicit ProbeEffect(Work work) : m_work(std::move(work)) {}

    // Must come before GetSettings, which dereferences the pointer that is null until then.
    void SetSettings(const Proc::Settings& settings) override { m_settings = settings.Clone(); }
    const Proc::Settings& GetSettings() const override { return *m_settings; }
    void SetProgressController(const Ptr<Core::IProgressController>&) override {}
    void Process(FramePtr& frame) override { m_work(frame); }

private:
    Work m_work;
    std::unique_ptr<Proc::Settings> m_settings;
};

// Creates the effect by the class id of the parameters, then hands them over, so the effect is of
// the type that the library itself makes for that class.
template <class Parameters>
Ptr<IEffectSettings> EffectOf(const Parameters& parameters)
{
    Ptr<IEffectSettings> effect = IEffectSettings::CreateEffectSettings(Parameters::CLASS_ID);
    effect->SetEffectSettings(parameters);
    return effect;
}

// Negative arguments wrap on the way to unsigned: -10 becomes 4294967286. The tests of clamping
// and of negative sizes rely on the helper reading such a number as negative again.
Ptr<IEffectSettings> Crop(int x, int y, int width, int height)
{
    using U = std::uint32_t;
    return EffectOf(Proc::SettingsEffectCrop(U(x), U(y), U(width), U(height)));
}

/// Takes effects through their helpers as the editing object does, on a 200x100 picture unless told otherwise.
class ApplyEffectTest : public testing::Test
{
protected:
    // The factory belongs to the core manager and outlives the fixture. An implementation left in
    // it would run in later tests, with references to locals that are gone.
    void TearDown() override
    {
        for (const std::string& name : m_implementations)
            Factory().Unregister(Proc::EffectInputs::One, Proc::SettingsProbe::CLASS_ID, name);
    }

    static Proc::IEffectFactory& Factory() { return *Core::CoreManager::Instance().GetEffectFactory(); }

    // Implementations are tried in the order of these calls. The callback is copied into the
    // creator, and each effect made gets a copy; what it captures by reference must live as long
    // as effects run.
    void Implement(const std::string& name, const ProbeEffect::Work& work)
    {
        m_implementations.push_back(name);
        Factory().Register(Proc::EffectInputs::One, Proc::SettingsProbe::CLASS_ID, name,
                           [work] { return MakeRef<ProbeEffect>(work); });
    }

    // Uses the history of this moment, so a test that replaces `history` does so before it asks
    // for a helper.
    Ptr<Helpers::IApplyEffectHelper> HelperFor(const std::string& classId) const
    {
        return Helpers::ApplyEffectHelperFactory(history).CreateApplyEffectHelper(classId);
    }

    /// The helper after it has prepared the effect and `frames`.
    Ptr<Helpers::IApplyEffectHelper> Prepare(const Ptr<IEffectSettings>& effect)
    {
        auto helper = HelperFor(effect->GetEffectSettings().GetClassId());
        // The second place is for a further input, such as the mask that the inpainting and
        // segmentation helpers put there.
        frames = {history->GetVideo(kNoIndex), nullptr};
        helper->PrepareEffect(frames, effect, step);
        helper->PrepareFrames(frames, effect, step);
        return helper;
    }

    // Takes the effect the whole way and returns the finished picture. The shapes come last,
    // because they are placed by the finished frame, whose size may differ from that of the
    // picture in the history.
    FramePtr Apply(const Ptr<IEffectSettings>& effect)
    {
        const auto helper = HelperFor(effect->GetEffectSettings().GetClassId());
        frames = {history->GetVideo(kNoIndex), nullptr};
        helper->PrepareEffect(frames, effect, step);
        CoreUtil::ApplyEffect(frames, effect, step, helper, nullptr, nullptr);
        helper->FinishFrames(frames[0]);
        helper->ProcessShape(*history, frames[0], effect);
        return frames[0];
    }

    // The default seed makes this the same noise in each test. The Rgb format has no alpha.
    Ptr<ILumetraUndo> history = HistoryOf(NoiseFrame(PixFmt::Rgb, 200, 100));
    Ptr<EffectSettingsSimple> probe = EffectSettingsSimple::Create(std::make_shared<Proc::SettingsProbe>());
    SettingsCore step;
    Frames frames;

private:
    std::vector<std::string> m_implementations;
};

TEST_F(ApplyEffectTest, UsesTheFirstImplementationThatWorksAndReportsTheFirstFailure)
{
    // Nothing is registered for the probe yet, so there is no implementation to try.
    EXPECT_THROW(Apply(probe), Proc::EffectException);

    std::string ran;
    // The comma notes the letter before the throw, so `ran` shows failed attempts too.
    Implement("A", [&](FramePtr&) { ran += 'A', throw std::length_error("A"); });
    Implement("B", [&](FramePtr&) { ran += 'B', throw Exception(); });
    // B is the last to fail, yet the error of A is the one that comes out.
    EXPECT_THROW(Apply(probe), std::length_error);
    // The exchange also empties the record for the next run.
    EXPECT_EQ(std::exchange(ran, ""), "AB");

    Implement("C", [&](FramePtr&) { ran += 'C'; });
    Implement("D", [&](FramePtr&) { ran += 'D'; });
    frames = {history->GetVideo(kNoIndex)};
    // This call does without a helper. The effect given as the last argument runs once, after the
    // implementation that worked.
    CoreUtil::ApplyEffect(frames, probe, step, nullptr, nullptr, MakeRef<ProbeEffect>([&](FramePtr&) { ran += '+'; }));
    // A and B fail, C works, and D is not tried any more.
    EXPECT_EQ(std::exchange(ran, ""), "ABC+");

    // A named implementation is the only one tried: B's own error comes out, although C would
    // work.
    probe->SetImplName("B");
    EXPECT_THROW(Apply(probe), Exception);
    EXPECT_EQ(ran, "B");
}

TEST_F(ApplyEffectTest, AnOversizedPictureIsHalvedForTheEffectAndComesBackWithItsAspectAndAlpha)
{
    // The failed attempt leaves a reduced picture behind, whose alpha must not replace the full one.
    Conf::FrameInfo seen;
    // Registered first, so that it fails before the implementation that works gets its turn.
    Implement("Fails", [](FramePtr&) { throw Exception(); });
    Implement("DropsAlpha", [&](FramePtr& frame) {
        seen = frame->GetFrameInfo();
        // The result has no alpha, so the alpha of the final picture can come only from the input.
        frame = Proc::DataVideoFF::Create(PixFmt::Rgb, seen, {10, 20, 30});
    });
    // Only the width of 5000 exceeds the limit of 4096. It is halved to 2500, while the height of
    // 1000 stays.
    probe->HelperSetting().SetMaxWidth(4096);
    probe->HelperSetting().SetMaxHeight(4096);

    for (const auto& [aspectX, aspectY] : {std::pair(1U, 1U), std::pair(3U, 2U)}) {
        SCOPED_TRACE(testing::Message() << aspectX << ":" << aspectY);
        const FramePtr picture = NoiseFrame(PixFmt::Rgba, 5000, 1000);
        picture->SetAspect(aspectX, aspectY);
        // The history is given `picture` itself. Only a deep copy can show at the end that the
        // effect left those pixels alone.
        const FramePtr original = picture->Copy(Proc::CopyMode::Deep);
        history = HistoryOf(picture);
        const FramePtr result = Apply(probe);

        EXPECT_EQ(seen, (Conf::FrameInfo{2500, 1000, aspectX, aspectY}));
        EXPECT_EQ(result->GetFrameInfo(), original->GetFrameInfo());
        EXPECT_TRUE(SameFrame(AlphaHelper::ExtractAlpha(result), AlphaHelper::ExtractAlpha(original)));
        // The last pixel exists only at full size, and 20 is the green that the effect filled in:
        // the reduced result was enlarged again.
        EXPECT_EQ(result->GetPixel(4999, 999).Green, 20);
        EXPECT_TRUE(SameFrame(picture, original));
    }
}

TEST_F(ApplyEffectTest, HelpersTellWhatBecomesOfTheMaskAndOfAlpha)
{
    // The last crop spans x from -10 to 990 and y from -20 to 980, which covers the whole 200x100
    // picture, so there is nothing to cut and the effect is skipped.
    const std::pair<Ptr<IEffectSettings>, Mode> cases[] = {
        {probe, Mode::KeepMask},
        {EffectOf(Proc::SettingsEffectEmpty()), Mode::None},
        {EffectOf(Proc::SettingsEffectFlip()), Mode::KeepAlpha | Mode::ProcessMask},
        {EffectOf(Proc::SettingsColorspaceConverter()), Mode::KeepAlpha | Mode::KeepMask},
        {Crop(-10, -20, 1000, 1000), Mode::KeepAlpha | Mode::ProcessMask | Mode::Skip},
    };
    for (const auto& [effect, mode] : cases) {
        // The mode is read from the effect only after preparation, since the helper writes it
        // there.
        Prepare(effect);
        EXPECT_EQ(effect->GetHelperSettings().GetApplyMode(), mode) << effect->GetClassId();
    }
}

TEST_F(ApplyEffectTest, AlphaStatisticsDescribeAFrameOrTheCurrentPicture)
{
    const AlphaHelper helper(history);
    // Without a frame the helper looks at the history's picture, which is Rgb here, and the
    // statistics keep their default values.
    EXPECT_EQ(helper.GetAlphaStatistics(nullptr), AlphaStatistics{});

    // The helper was made before this assignment and must still see the new history. The alpha is
    // lowest at (0, 4), 100 - 40 = 60, and highest at (8, 0), 100 + 8 = 108.
    history = HistoryOf(MakeFrame(PixFmt::Argb, 9, 5, [](auto x, auto y) {
        return Proc::Color(0, 255, 0, static_cast<std::uint8_t>(100 + x - 10 * y));
    }));
    EXPECT_EQ(helper.GetAlphaStatistics(nullptr), (AlphaStatistics{true, 60, 108}));
}

TEST_F(ApplyEffectTest, CropsAreClampedToThePicture)
{
    const FramePtr picture = history->GetVideo(kNoIndex);
    // The crop starts at (10, 20) and is cut off at the picture's edges. 10 + INT32_MAX does not
    // fit an int, so the far edge must not be computed in one. A view takes left, right, top and
    // bottom.
    EXPECT_TRUE(SameFrame(Apply(Crop(10, 20, INT32_MAX, INT32_MAX)), picture->View({10, 200, 20, 100})));
    // The far edges count from the negative start: -10 + 30 = 20 and -20 + 30 = 10, which leaves
    // 20x10 pixels, not 30x30.
    EXPECT_TRUE(SameFrame(Apply(Crop(-10, -20, 30, 30)), picture->View({0, 20, 0, 10})));

    EXPECT_EQ(ErrorOf([&] { Apply(Crop(0, 0, -1, 5)); }), LumetraError::NegativeCropSize);
    // The columns end at 199, so a crop from 200 on shares no pixel with the picture.
    EXPECT_EQ(ErrorOf([&] { Apply(Crop(200, 0, 10, 10)); }), LumetraError::CropOutsideFrame);
    // Even with its width added, the right edge stays far left of the picture, and the sum must
    // not wrap round to the other side.
    EXPECT_EQ(ErrorOf([&] { Apply(Crop(INT32_MIN, 0, 10, 10)); }), LumetraError::CropOutsideFrame);
}

TEST_F(ApplyEffectTest, ShapesStayOverTheirPixels)
{
    Proc::SettingsEffectTranspose clockwise;
    clockwise.AddAngle90();
    const Proc::SettingsEffectRotate grow(Proc::SettingsEffectRotate::OutputSizeMode::Grow, 90, {});

    // The shape begins at pixel (50, 40).
    const std::tuple<Ptr<IEffectSettings>, double, double> cases[] = {
        {Crop(30, 10, 80, 60), 20, 30},
        {EffectOf(Proc::SettingsResizer({400, 200}, Proc::SettingsResizer::ResizeMode::Exact)), 100, 80},
        {EffectOf(clockwise), 60, 50},
        {EffectOf(grow), 0, 90}, // Only the canvas changes for shapes: it narrows and grows about its centre.
    };
    for (const auto& [effect, x, y] : cases) {
        SCOPED_TRACE(effect->GetClassId());
        // Each case needs a fresh history, because Apply moves the shape within it.
        history = HistoryOf(NoiseFrame(PixFmt::Rgb, 200, 100));
        ShapeInfo shape = RectangleInfo::Create(IToolsId::Value::NONE);
        // Positions are fractions of the picture: 0.25 of 200 is 50 and 0.4 of 100 is 40.
        shape->Position.PositionX = 0.25;
        shape->Position.PositionY = 0.4;
        history->AddShape(shape, nullptr);

        const FramePtr result = Apply(effect);
        const ShapeInfo moved = history->GetShapeInfo(0, kNoIndex);
        // The stored fraction refers to the new picture, so it is multiplied by the size of the
        // result.
        EXPECT_NEAR(moved->Position.PositionX * result->GetWidth(), x, 1e-6);
        EXPECT_NEAR(moved->Position.PositionY * result->GetHeight(), y, 1e-6);
    }
}

TEST_F(ApplyEffectTest, AResolutionMovesFromTheResizeToTheStep)
{
    const auto resize = ResizeSettings::Create({});
    resize->SetResolution(300);
    Prepare(resize);
    EXPECT_EQ(resize->GetResolution(), ResizeSettings::kNoResolution);
    // By now the resize has no resolution left. Preparing it again must not wipe out the 300 that
    // the step already holds.
    Prepare(resize);
    EXPECT_EQ(step.SettingsPassThrough().GetResolution(), 300);
}

TEST_F(ApplyEffectTest, PopArtGetsEvenSidesOfAtLeastEightPixels)
{
    const auto popArt = EffectOf(Proc::SettingsEffectPopArt());
    // The odd width loses one column, and a height of 8 is just enough.
    history = HistoryOf(NoiseFrame(PixFmt::Rgb, 101, 8));
    Prepare(popArt);
    EXPECT_EQ(frames[0]->GetFrameInfo(), (Conf::FrameInfo{100, 8}));

    history = HistoryOf(NoiseFrame(PixFmt::Rgb, 7, 100));
    EXPECT_EQ(ErrorOf([&] { Prepare(popArt); }), LumetraError::FrameTooSmall);
}

TEST(WaveletDenoise, NeedsEnoughMemory)
{
    using Helper = Helpers::DenoiseOvercompleteWaveletHelper;
    // 8000 x 4000 is 32 million pixels, and at 150 bytes for each the need is 4,800,000,000 bytes.
    // One byte less is refused, the exact amount is accepted.
    EXPECT_EQ(ErrorOf([] { Helper::CheckMemory({8000, 4000}, 4'799'999'999); }), LumetraError::OutOfMemory);
    EXPECT_NO_THROW(Helper::CheckMemory({8000, 4000}, 4'800'000'000));
}

TEST_F(ApplyEffectTest, FailuresGetTheLibrarysErrorCodes)
{
    // Throws the error for real, so that CheckException runs inside a handler, where it can also
    // rethrow the current exception. If it returns, the error ends here; what the expectations see
    // was therefore thrown by CheckException.
    const auto check = [&](const char* classId, auto error) {
        try {
            throw error;
        } catch (const decltype(error)& caught) {
            HelperFor(classId)->CheckException(caught);
        }
    };
    const char* bokeh = Proc::SettingsEffectBlurBokeh::CLASS_ID;
    const char* inpaint = Proc::SettingsEffectInpaint::CLASS_ID;
    const auto notFound = Proc::EffectException()
                          << Proc::TagTranscodingErrorCode(Proc::TranscodingErrors::ResourceNotFound);

    // For the bokeh blur this code means that the picture is too small. The same error without a
    // code passes through as it is.
    EXPECT_EQ(ErrorOf([&] { check(bokeh, notFound); }), LumetraError::FrameTooSmall);
    EXPECT_THROW(check(bokeh, Proc::EffectException()), Proc::EffectException);
    EXPECT_EQ(ErrorOf([&] { check(inpaint, std::runtime_error("")); }), LumetraError::InpaintFailed);
    EXPECT_EQ(ErrorOf([&] { check(inpaint, Proc::EffectException()); }), LumetraError::InpaintFailed);
    // An error that already has a code of the library keeps it, while other failures of inpainting
    // become InpaintFailed. A resource that is not found is the exception and stays an
    // EffectException.
    EXPECT_EQ(ErrorOf([&] { check(inpaint, LumetraException(LumetraError::OutOfMemory)); }), LumetraError::OutOfMemory);
    EXPECT_THROW(check(inpaint, notFound), Proc::EffectException);
}

TEST_F(ApplyEffectTest, WhatAnEffectFindsIsKeptWithTheStep)
{
    Proc::SettingsEffectFaceDetection faces;
    Proc::SettingsEffectRemoveBackground cutOut;
    cutOut.SetSmooth(3);
    // A reference, so the checks at the end see what the helpers wrote into the step.
    EffectList& stored = step.SettingsEffects().Effects();
    stored = {EffectOf(cutOut), EffectOf(faces), EffectOf(faces)};

    const auto report = [&](const Proc::Settings& found) {
        // The probe only carries the settings that were found. It is not run, so it needs no
        // callback.
        const auto effect = MakeRef<ProbeEffect>(nullptr);
        effect->SetSettings(found);
        HelperFor(found.GetClassId())->UpdateStoredSettings(step, effect);
    };
    faces.SetFaces({Proc::Face()});
    report(faces);
    cutOut.SetPositionX(0.1);
    cutOut.SetPositionY(0.9);
    Proc::SettingsEffectRemoveBackground found = cutOut;
    // Changed only in what is reported: the stored effect must take over the position but keep its
    // own smoothing of 3.
    found.SetSmooth(7);
    report(found);

    EXPECT_TRUE(stored[0]->GetEffectSettings().IsEqualTo(cutOut));
    EXPECT_TRUE(stored[1]->GetEffectSettings().IsEqualTo(faces));
    // Of two effects of the same class, only the first takes the result.
    EXPECT_FALSE(stored[2]->GetEffectSettings().IsEqualTo(faces));
}

TEST_F(ApplyEffectTest, AnEffectOfManyInputsReplacesOnlyTheFirst)
{
    const auto cutOut = EffectOf(Proc::SettingsEffectRemoveBackground());
    const FramePtr mask = MakeMask(200, 100, {0, 40, 0, 100});
    step = SettingsCore(cutOut);
    // The cut-out reads its mask from the second frame. The third place stays null, so a missing
    // further input must be bearable.
    frames = {history->GetVideo(kNoIndex), mask, nullptr};
    CoreUtil::ApplyEffect(frames, cutOut, step, HelperFor(cutOut->GetClassId()), nullptr, nullptr);

    // The picture shrinks to the 40x100 pixels that the mask selects. Comparing colours alone
    // leaves the format of the result open.
    EXPECT_TRUE(SameColors(frames[0], history->GetVideo(kNoIndex)->View({0, 40, 0, 100})));
    // Compares pointers: the mask is still the very same frame.
    EXPECT_EQ(frames[1], mask);
    // The selected columns 0 to 40 have their middle at 20, and 20 / 200 is 0.1.
    EXPECT_EQ(dynamic_cast<const Proc::SettingsEffectRemoveBackground&>(cutOut->GetEffectSettings()).GetPositionX(),
              0.1);
}

TEST_F(ApplyEffectTest, InpaintingNeedsASelectionOfAtMostFortyPercent)
{
    const auto inpaint = EffectOf(Proc::SettingsEffectInpaint());
    EXPECT_EQ(ErrorOf([&] { Prepare(inpaint); }), LumetraError::InvalidInput);

    // 80 x 100 is 8000 of 20000 pixels, exactly the forty percent that are still allowed.
    Select(*history, {0, 80, 0, 100});
    Prepare(inpaint);
    EXPECT_TRUE(SameFrame(frames[1], history->GetMaskVideo(kNoIndex)));

    Select(*history, {0, 127, 0, 63}); // 8001 pixels
    EXPECT_EQ(ErrorOf([&] { Prepare(inpaint); }), LumetraError::SelectionTooLarge);
}

TEST_F(ApplyEffectTest, ABlendNeedsALayerAndShowsItThroughAMask)
{
    const auto blend = BlendSettings::CreateBase();
    // Apply leaves the second frame null, so there is no layer to blend.
    EXPECT_EQ(ErrorOf([&] { Apply(blend); }), LumetraError::InvalidInput);

    // One format without alpha and one with it, as the mask has to work for both.
    for (const PixFmt format : {PixFmt::Rgb, PixFmt::Bgra}) {
        const FramePtr red = Proc::DataVideoFF::Create(format, {4, 4}, {255, 0, 0});
        frames = {Proc::DataVideoFF::Create(format, {4, 4}, {0, 0, 255}), red};
        // The mask selects columns 0 and 1: the pixel at x = 1 shows the red layer, and the one at
        // x = 2 keeps the blue below.
        Helpers::BlendHelper::PrepareBlendInputs(frames[1], MakeMask(4, 4, {0, 2, 0, 4}));
        CoreUtil::ApplyEffect(frames, blend, step, HelperFor(blend->GetClassId()), nullptr, nullptr);

        EXPECT_EQ(frames[0]->GetPixel(1, 1), Proc::Color(255, 0, 0));
        EXPECT_EQ(frames[0]->GetPixel(2, 1), Proc::Color(0, 0, 255));
        // `frames[1]` started as the same object as `red`. The mask must go into a frame of its
        // own and leave the caller's layer opaque and without an extra plane.
        EXPECT_TRUE(red->GetPixel(2, 1).IsOpaque() && !red->GetExtraPlane(0));
    }
}

Ptr<IEffectSettings> Segmentation(Proc::SettingsEffectSegmentation::Algorithm algorithm)
{
    Proc::SettingsEffectSegmentation parameters;
    parameters.SetAlgorithm(algorithm);
    return EffectOf(parameters);
}

TEST_F(ApplyEffectTest, AutomaticSegmentationReplacesSelectionAndLassosAtFullSize)
{
    Select(*history, {150, 160, 80, 90});
    history->AddShape(LassoInfo::Create(IToolsId::Value::NONE), nullptr);
    const auto effect = Segmentation(Proc::SettingsEffectSegmentation::Algorithm::Automatic);
    // Halves the 200 columns to 100 for the effect, while the 100 rows stay. The masks handed back
    // below are therefore 100x100.
    effect->HelperSetting().SetMaxWidth(100);

    FramePtr nothing = MakeMask(100, 100);
    Prepare(effect)->FinishFrames(nothing);
    // After this first result the old selection of 10 x 10 pixels still stands, and so does the
    // lasso.
    EXPECT_EQ(history->GetMaskPixelCount({}), 100U);
    EXPECT_EQ(history->GetVisibleShapeCount(ShapeType::Lasso), 1U);

    FramePtr result = MakeMask(100, 100, {10, 20, 5, 10});
    Prepare(effect)->FinishFrames(result);
    // The outcome is a selection and not a picture, so the helper clears the frame.
    EXPECT_EQ(result, nullptr);
    // The columns 10 to 20 are doubled to 20 to 40 for the full width, and the rows 5 to 10 stay.
    EXPECT_TRUE(SameFrame(history->GetMaskVideo(kNoIndex), MakeMask(200, 100, {20, 40, 5, 10})));
    EXPECT_EQ(history->GetMaskInfo(kNoIndex).InfoEx.Painter->GetCurrentToolID(), IToolsId::Value::BACKGROUND_ERASE);
    EXPECT_EQ(history->GetVisibleShapeCount(ShapeType::Lasso), 0U);

    // An algorithm that the helper does not know is refused during preparation, before an effect
    // could run.
    const auto unknown = Segmentation(Proc::SettingsEffectSegmentation::Algorithm{1});
    EXPECT_THROW(Prepare(unknown), LumetraException);
}

TEST_F(ApplyEffectTest, SegmentationByMarksAddsTheStrokeAndForgetsItsEarlierResult)
{
    constexpr std::uint8_t kFound = ILumetraBrush::INDEX_SELECT_FOUND;
    // Stands for the result of an earlier run. It lies away from the stroke, so any leftover would
    // show in the comparison of `frames[1]` below.
    Select(*history, {150, 160, 80, 90}, kFound);
    history->AddShape(ForegroundInfo::Create(IToolsId::Value::NONE), nullptr);
    const FramePtr stroke = MakeMask(200, 100, {0, 10, 0, 10}, ILumetraBrush::INDEX_SELECT_FOREGROUND);
    const auto effect = Segmentation(Proc::SettingsEffectSegmentation::Algorithm::Marks);
    effect->HelperSetting().SetSelection(stroke);

    // The rectangle reaches to column 500 of a picture 200 wide and must be cut off at its edge.
    effect->HelperSetting().SetSelectionInfo({{0, 500, 0, 10}, {}});
    auto helper = Prepare(effect);
    EXPECT_TRUE(SameFrame(frames[1], stroke));
    FramePtr result = frames[1];
    // Plays the part of the effect: it writes what was found into the very frame that the helper
    // prepared.
    result->Fill(Proc::Color::Gray(kFound), {20, 30, 20, 30});
    // Copied before FinishFrames, which gets the frame by reference and may change or clear it.
    const FramePtr expected = result->Copy(Proc::CopyMode::Deep);
    helper->FinishFrames(result);
    EXPECT_TRUE(SameFrame(history->GetMaskVideo(kNoIndex), expected));
    EXPECT_EQ(history->GetVisibleShapeCount(ShapeType::Foreground), 1U);

    // An empty rectangle takes nothing from the stroke. Without a foreground mark the cut-out goes.
    history->Undo();
    effect->HelperSetting().SetSelectionInfo({CropInfo::Empty(), {}});
    helper = Prepare(effect);
    // The mask has one byte for each pixel. All 20000 are zero, so the stroke added nothing and
    // the restored earlier result was left out again.
    EXPECT_EQ(CountBytes(frames[1], 0), 200U * 100);
    helper->FinishFrames(frames[1]);
    EXPECT_EQ(history->GetVisibleShapeCount(ShapeType::Foreground), 0U);
}

TEST(EffectsPriorityList, KeepsOneEffectOfEachClassInRunningOrder)
{
    const std::vector<std::string> order = {Proc::SettingsEffectInverseDiffusion::CLASS_ID,
                                            Proc::SettingsEffectBlur::CLASS_ID, Proc::SettingsResizer::CLASS_ID,
                                            Proc::SettingsEffectSmartBlur::CLASS_ID,
                                            Proc::SettingsEffectColorBalance::CLASS_ID};
    CoreUtil::EffectsPriorityList list;
    // The indices point into the expected order. They come shuffled, and 2 comes twice, so the
    // list must both sort and drop the repeated class.
    for (const std::size_t i : {4U, 2U, 0U, 2U, 3U, 1U})
        list.insert(IEffectSettings::CreateEffectSettings(order[i]));

    std::vector<std::string> sorted;
    for (const auto& effect : list)
        sorted.push_back(effect->GetClassId());
    EXPECT_EQ(sorted, order);
}

TEST(EffectsPriorityList, KeysAGenericWrapperByTheClassThatItWraps)
{
    // The wrapper is the same type for any parameters, so its own type says nothing about the
    // effect inside.
    const auto wrap = [](std::shared_ptr<Proc::Settings> parameters) {
        return EffectSettingsSimple::Create(std::move(parameters));
    };
    CoreUtil::EffectsPriorityList list;
    list.insert(wrap(std::make_shared<Proc::SettingsEffectSepia>()));
    list.insert(wrap(std::make_shared<Proc::SettingsEffectBlur>()));
    // Were the wrapper itself the key, the blur would count as a repeat of the sepia and the size
    // would be 1.
    EXPECT_EQ(list.size(), 2U);
    // The second part of the answer tells whether the effect was inserted. This blur is made by
    // its class id instead of being wrapped by hand, and still counts as already there.
    EXPECT_FALSE(list.insert(EffectOf(Proc::SettingsEffectBlur())).second) << "a blur is a blur, however it is held";
    EXPECT_EQ(list.size(), 2U);
}

} // namespace
} // namespace Dravik::Lumetra
