// The in-process figures at 24 megapixels. scripts/bench runs this and sets each figure beside its reference.
//
//     speed_benchmarks --image=PHOTO [--tiffs=FOLDER] [Google Benchmark flags]
//
// FOLDER holds grey.tif, rgb.tif, palette.tif, cmyk.tif and strips.tif (RGB in strips of 256 rows), whose opening is
// timed.
//
// Every benchmark reports the median and the least of repetitions. "FrameCopy" is the unit that the other figures are
// compared with: a memcpy of a 96 MB frame into memory that has been written before.

#include "effects/Showcase.h"
#include "support/Editor.h"

#include <Dravik/Core/Progress.h>
#include <Dravik/Proc/Settings/Color.h>
#include <Dravik/Proc/Settings/Tone.h>
#include <Dravik/Tavrin/ImageLoader.h>
#include <Lumetra/Settings/EffectPainterSettings.h>
#include <Lumetra/Settings/SettingsBrush.h>

#include <benchmark/benchmark.h>
#include <glog/logging.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <thread>

namespace Dravik::Bench {
namespace {

using namespace Lumetra;
using Proc::FramePtr;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kFrameBytes = std::size_t{6000} * 4000 * 4;
constexpr int kRepetitions = 5;
constexpr int kSlowRepetitions = 3;
constexpr std::uint32_t kBrushSize = 100;
constexpr int kStrokeDabs = 1000;
constexpr std::uint32_t kSmallSide = 1000; ///< Of the one-megapixel picture that painting is compared with.

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

/// The photograph, decoded once, as the history keeps a JPEG's pixels.
FramePtr& Photo()
{
    static FramePtr photo;
    return photo;
}

FramePtr LoadPhoto(const ioPath& path)
{
    Core::PerformanceTimer timer;
    Ptr<const Conf::IFormatCodecVideo> codec;
    return Tavrin::ImageLoader(timer, {PixFmt::Rgb, false}).LoadFrame(nullptr, path, codec, nullptr);
}

FramePtr SmallPhoto()
{
    return Photo()->View({0, kSmallSide, 0, kSmallSide})->Copy(Proc::CopyMode::Deep);
}

/// An editor on its own copy of the picture, with a session folder, so that frames beyond the threshold are swapped.
std::unique_ptr<Test::Editor> OpenEditor(const FramePtr& picture)
{
    return std::make_unique<Test::Editor>(picture->Copy(Proc::CopyMode::Deep));
}

/// A tone effect whose settings differ with `n`, so that no stored frame is reused.
EffectsSettings Tone(int n)
{
    Proc::SettingsEffectColorBalance settings;
    settings.SetBrightness(5 + n % 40);
    settings.SetContrast(10);
    return Test::EffectsOf(settings);
}

/// Waits until the history has swapped out all that it is going to.
void WaitForSwap(ILumetra& editor, std::uint64_t limit)
{
    while (editor.GetDataSize() > limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void FrameCopy(benchmark::State& state)
{
    std::vector<std::uint8_t> source(kFrameBytes, 1);
    std::vector<std::uint8_t> target(kFrameBytes, 2);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), kFrameBytes);
        benchmark::ClobberMemory();
    }
}

/// The first request for the picture after it has changed: the conversion into the display format.
void GetVideo(benchmark::State& state)
{
    const auto editor = OpenEditor(Photo());
    (*editor)->ApplyEffect(Tone(0));
    editor->WaitForApply();
    for (auto _ : state) {
        state.PauseTiming();
        if ((*editor)->CanUndo())
            (*editor)->Undo();
        else
            (*editor)->Redo();
        state.ResumeTiming();
        benchmark::DoNotOptimize((*editor)->GetVideo());
    }
}

void ToneEffect(benchmark::State& state)
{
    const auto editor = OpenEditor(Photo());
    int n = 0;
    for (auto _ : state) {
        (*editor)->ApplyEffect(Tone(++n));
        editor->WaitForApply();
        state.PauseTiming();
        if ((*editor)->GetCurrentIndex() != 1)
            state.SkipWithError("The effect made no step");
        (*editor)->Undo();
        state.ResumeTiming();
    }
}

void UndoRedo(benchmark::State& state)
{
    const auto editor = OpenEditor(Photo());
    (*editor)->ApplyEffect(Tone(0));
    editor->WaitForApply();
    for (auto _ : state) {
        if ((*editor)->CanUndo())
            (*editor)->Undo();
        else
            (*editor)->Redo();
    }
}

/// Undo to a step whose picture lies in the session folder, from the page cache since it was just written.
void UndoToSwappedThenGetVideo(benchmark::State& state)
{
    const auto editor = OpenEditor(Photo());
    const std::uint64_t frameBytes = (*editor)->GetDataSize();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Enough steps in memory to pass the threshold, after which only the current picture stays.
        while ((*editor)->GetDataSize() < 4 * frameBytes) {
            (*editor)->ApplyEffect(Tone(++n));
            editor->WaitForApply();
        }
        WaitForSwap(*editor->Object, frameBytes * 3 / 2);
        state.ResumeTiming();
        (*editor)->Undo();
        benchmark::DoNotOptimize((*editor)->GetVideo());
    }
}

/// The tools that paint with the brush.
constexpr const char* kBrushTools[] = {
    "typePaintPaintClone",
    "typePaintColorBrush",
    "typePaintEffectBlenderWithBrush",
    "typePaintEffectBlenderWithErase",
    "typePaintEffectBrush",
    "typePaintEffectsPackageBrush",
    "typePaintEffectsPackageEraser",
    "typePaintSelBrush",
    "typePaintSelBrushBackground",
    "typePaintSelBrushForeground",
    "typePaintSelBrushRefine",
    "typePaintSelEraser",
    "typePaintSelEraserBackground",
    "typePaintSelSmoothRemoveBackgroundErase",
    "typePaintSelSmoothRemoveBackgroundSelect",
};

/// Chooses the tool with a round brush and a negating effect, over a selection in the middle of the picture.
void ChooseTool(Test::Editor& editor, const std::string& tool)
{
    SettingsBrush brush;
    brush.SetSize(kBrushSize);
    editor->SetBrushSettings(brush);
    const Conf::FrameInfo& size = editor->GetVideo()->GetFrameInfo();
    const Proc::CropInfo middle{size.Width / 4, size.Width * 3 / 4, size.Height / 4, size.Height * 3 / 4};
    editor->AddMask(Test::MakeMask(size.Width, size.Height, middle), {middle, {}});

    const Ptr<ISettingsPainter> settings = ISettingsPainter::CreatePainterSettings(tool);
    editor->SetPainterSettings(settings);
    EffectsSettings effects = Test::EffectsOf(Proc::SettingsEffectNegateVideo());
    if (dynamic_cast<SettingsPainterEffectsPackageWithBrush*>(settings.get())) {
        SettingsEffectMaskBlender package;
        package.SetForegroundEffects(effects.EffectsConst());
        package.SetUseExternalMask(true);
        effects = Test::EffectsOf(package);
    }
    editor->SetPainterEffect(effects, true);
}

/// The time of each Paint call of a stroke that zigzags across the picture, a few pixels a dab.
std::vector<double> StrokeDabs(Test::Editor& editor)
{
    const Conf::FrameInfo& size = editor->GetVideo()->GetFrameInfo();
    const int width = static_cast<int>(std::min<std::uint32_t>(size.Width, kSmallSide)) - 2 * kBrushSize;
    const auto point = [&](int dab) {
        const int x = dab * 7 % (2 * width);
        return std::pair{static_cast<int>(kBrushSize) + (x < width ? x : 2 * width - x),
                         static_cast<int>(kBrushSize) + dab % 50 * 4};
    };
    std::vector<double> times;
    editor->PaintStart(point(0).first, point(0).second);
    for (int dab = 1; dab <= kStrokeDabs; ++dab) {
        const auto [x, y] = point(dab);
        const auto start = Clock::now();
        benchmark::DoNotOptimize(editor->Paint(x, y));
        times.push_back(Seconds(Clock::now() - start));
    }
    editor->PaintCancel(true);
    editor.WaitForApply();
    return times;
}

double Mean(const std::vector<double>& values, std::size_t first, std::size_t last)
{
    double sum = 0;
    for (std::size_t i = first; i < last; ++i)
        sum += values[i];
    return sum / static_cast<double>(last - first);
}

/// The mean time of a dab at 24 megapixels, how much that is of its time at one megapixel, and how much the late dabs
/// of a long stroke take of the early ones.
void Paint(benchmark::State& state, const std::string& tool)
{
    const auto large = OpenEditor(Photo());
    const auto small = OpenEditor(SmallPhoto());
    ChooseTool(*large, tool);
    ChooseTool(*small, tool);
    std::vector<double> ofLarge;
    std::vector<double> ofSmall;
    std::vector<double> lateToEarly;
    for (auto _ : state) {
        const std::vector<double> dabs = StrokeDabs(*large);
        const std::vector<double> smallDabs = StrokeDabs(*small);
        const double mean = Mean(dabs, 0, dabs.size());
        state.SetIterationTime(mean);
        ofLarge.push_back(mean);
        ofSmall.push_back(Mean(smallDabs, 0, smallDabs.size()));
        lateToEarly.push_back(Mean(dabs, 900, 1000) / Mean(dabs, 10, 110));
    }
    state.counters["to_1mp"] = Mean(ofLarge, 0, ofLarge.size()) / Mean(ofSmall, 0, ofSmall.size());
    state.counters["late_to_early"] = Mean(lateToEarly, 0, lateToEarly.size());
}

/// PaintStart and PaintStop of a short stroke, timed together, with the dabs between them left out.
void StartStop(benchmark::State& state, const std::string& tool)
{
    const auto editor = OpenEditor(Photo());
    ChooseTool(*editor, tool);
    for (auto _ : state) {
        (*editor)->PaintStart(500, 500);
        state.PauseTiming();
        for (int dab = 1; dab <= 20; ++dab)
            (*editor)->Paint(500 + 10 * dab, 500);
        state.ResumeTiming();
        (*editor)->PaintStop(700, 500, true);
        editor->WaitForApply();
        state.PauseTiming();
        (*editor)->Undo();
        state.ResumeTiming();
    }
}

const ioPath& EffectFolder()
{
    static const Test::TempDir folder;
    return folder.Path();
}

void Effect(benchmark::State& state, const std::string& id)
{
    const FramePtr& picture = Photo();
    const auto settings = Test::VisibleSettings(id, picture->GetFrameInfo(), EffectFolder());
    for (auto _ : state)
        benchmark::DoNotOptimize(Test::Show(*settings, picture));
}

/// Tells when the work has first made progress.
class FirstProgress final : public Core::ProgressController
{
public:
    void Start(std::int64_t total) override
    {
        Core::ProgressController::Start(total);
        Signal();
    }
    void Step(std::int64_t increment) override
    {
        Core::ProgressController::Step(increment);
        Signal();
    }
    void SetProgress(std::int64_t position) override
    {
        Core::ProgressController::SetProgress(position);
        Signal();
    }

    void Signal()
    {
        const std::lock_guard lock(m_mutex);
        m_signalled = true;
        m_changed.notify_all();
    }

    void Wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_signalled; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_signalled = false;
};

/// From the stop request, made once the effect has begun, to the moment the run returns.
void Stop(benchmark::State& state, const std::string& id)
{
    const FramePtr& picture = Photo();
    const auto settings = Test::VisibleSettings(id, picture->GetFrameInfo(), EffectFolder());
    int finishedFirst = 0;
    for (auto _ : state) {
        const Ptr<FirstProgress> controller = MakeRef<FirstProgress>();
        std::atomic<bool> done = false;
        std::thread worker([&] {
            try {
                Test::Show(*settings, picture, controller);
            } catch (const std::exception&) {
                // A stopped run may throw: only the time counts here.
            }
            done = true;
            controller->Signal();
        });
        controller->Wait();
        finishedFirst += done ? 1 : 0;
        const auto start = Clock::now();
        controller->RequestStop();
        worker.join();
        state.SetIterationTime(Seconds(Clock::now() - start));
    }
    state.counters["finished_first"] = finishedFirst;
}

bool EndsRun(ChangeCode code)
{
    return code == ChangeCode::Applied || code == ChangeCode::Stopped || code == ChangeCode::Failed;
}

/// The same through the editor, as a host sees it: from the stop request to the frame event that ends the run.
void EditorStop(benchmark::State& state, const std::string& id)
{
    const auto editor = OpenEditor(Photo());
    const auto settings = Test::VisibleSettings(id, Photo()->GetFrameInfo(), EffectFolder());
    int stopped = 0;
    for (auto _ : state) {
        const Ptr<FirstProgress> controller = MakeRef<FirstProgress>();
        (*editor)->SetProgressController(controller);
        EffectsSettings effects = Test::EffectsOf(*settings);
        effects.SetWaitApply(false);
        editor->Log.Take();
        (*editor)->ApplyEffect(effects);
        controller->Wait();
        const auto start = Clock::now();
        controller->RequestStop();
        const auto events = editor->Log.TakeWhen(
            [](const Test::EventLog::Events& seen) { return std::ranges::any_of(seen.Frames, EndsRun); });
        state.SetIterationTime(Seconds(Clock::now() - start));

        state.PauseTiming();
        stopped += static_cast<int>(std::ranges::count(events.Frames, ChangeCode::Stopped));
        if ((*editor)->GetCurrentIndex() > 0)
            (*editor)->Undo();
        state.ResumeTiming();
    }
    state.counters["stopped"] = stopped;
}

/// Opening a TIFF file of 8-bit samples, as the loader does for the editor.
void TiffOpen(benchmark::State& state, const std::string& path)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadPhoto(path));
}

/// TIFF files of each kind of 8-bit samples, which the bench makes from the photograph.
std::string& TiffFolder()
{
    static std::string folder;
    return folder;
}

/// The effects that take longest, which a host is likeliest to stop.
constexpr const char* kStoppedInEditor[] = {
    "SettingsEffectSegmentation", "SettingsEffectBlurBokeh", "SettingsEffectBlurRadial", "SettingsEffectSketch",
    "SettingsEffectDenoiseDCT",   "SettingsEffectOilPaint",  "SettingsEffectBlur",
};

void Register()
{
    const auto median = [](benchmark::internal::Benchmark* benchmark, int repetitions) {
        benchmark->Unit(benchmark::kMillisecond)->Repetitions(repetitions)->ReportAggregatesOnly(true);
        // The least of the repetitions, which load moves less than the median, since it only ever adds time.
        benchmark->ComputeStatistics("min",
                                     [](const std::vector<double>& times) { return *std::ranges::min_element(times); });
    };
    median(benchmark::RegisterBenchmark("FrameCopy", FrameCopy), kRepetitions);
    median(benchmark::RegisterBenchmark("GetVideo", GetVideo)->Iterations(10), kRepetitions);
    median(benchmark::RegisterBenchmark("ToneEffect", ToneEffect)->Iterations(4), kRepetitions);
    median(benchmark::RegisterBenchmark("UndoRedo", UndoRedo)->Iterations(20), kRepetitions);
    median(benchmark::RegisterBenchmark("UndoToSwappedThenGetVideo", UndoToSwappedThenGetVideo)->Iterations(1),
           kRepetitions);
    for (const std::string tool : kBrushTools) {
        median(benchmark::RegisterBenchmark(("Paint/" + tool).c_str(), Paint, tool)->Iterations(1)->UseManualTime(),
               kSlowRepetitions);
    }
    for (const std::string tool : {"typePaintSelBrush", "typePaintSelEraser"})
        median(benchmark::RegisterBenchmark(("StartStop/" + tool).c_str(), StartStop, tool)->Iterations(2),
               kRepetitions);
    for (const std::string& id : Test::ImplementedEffects()) {
        median(benchmark::RegisterBenchmark(("Effect/" + id).c_str(), Effect, id)->Iterations(1), kSlowRepetitions);
        median(benchmark::RegisterBenchmark(("Stop/" + id).c_str(), Stop, id)->Iterations(1)->UseManualTime(),
               kSlowRepetitions);
    }
    if (!TiffFolder().empty()) {
        for (const std::string kind : {"grey", "rgb", "palette", "cmyk", "strips"}) {
            median(
                benchmark::RegisterBenchmark(("TiffOpen/" + kind).c_str(), TiffOpen, TiffFolder() + "/" + kind + ".tif")
                    ->Iterations(2),
                kRepetitions);
        }
    }
    for (const std::string id : kStoppedInEditor) {
        median(
            benchmark::RegisterBenchmark(("EditorStop/" + id).c_str(), EditorStop, id)->Iterations(1)->UseManualTime(),
            kSlowRepetitions);
    }
}

} // namespace
} // namespace Dravik::Bench

int main(int argc, char** argv)
{
    FLAGS_minloglevel = google::GLOG_FATAL;
    google::InitGoogleLogging(argv[0]);
    benchmark::Initialize(&argc, argv);
    constexpr std::string_view kImage = "--image=";
    constexpr std::string_view kTiffs = "--tiffs=";
    if (argc < 2 || argc > 3 || !std::string_view(argv[1]).starts_with(kImage) ||
        (argc == 3 && !std::string_view(argv[2]).starts_with(kTiffs))) {
        std::cerr << "usage: " << argv[0] << " --image=PHOTO [--tiffs=FOLDER] [benchmark flags]\n";
        return 2;
    }
    Dravik::Bench::Photo() = Dravik::Bench::LoadPhoto(std::string(argv[1] + kImage.size()));
    if (argc == 3)
        Dravik::Bench::TiffFolder() = argv[2] + kTiffs.size();
    Dravik::Bench::Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
