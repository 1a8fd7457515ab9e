// GrabCut separates the object on a small copy of the picture; its edge is then placed at full size.

#include "Proc/Effects/AlphaMatte.h"
#include "Proc/Effects/Families.h"
#include "Proc/Effects/Gaussian.h"
#include "Proc/Effects/Masks.h"
#include "Proc/Effects/Resample.h"
#include "Proc/Effects/Rows.h"

#include <Dravik/Core/ScopedFunctionCall.h>
#include <Dravik/Proc/Settings/Selection.h>

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace Dravik::Proc {
namespace {

constexpr double kWorkingPixels = 250'000;
constexpr int kIterations = 4;
/// Without marks, this share of each side is taken for background.
constexpr double kMargin = 0.05;
/// Takes the noise of single pixels out of a refined edge.
constexpr double kLeastEdgeDeviation = 1;
constexpr std::uint8_t kHalfCovered = 128;

/// One of cv::GrabCutClasses for each pixel.
using Labels = cv::Mat1b;

cv::Mat1b IsObject(const Labels& labels)
{
    return (labels == cv::GC_FGD) | (labels == cv::GC_PR_FGD);
}

FramePtr WorkingCopy(const FramePtr& picture, Job& job)
{
    const double scale = std::sqrt(kWorkingPixels / static_cast<double>(picture->GetFrameInfo().GetPixelCount()));
    if (scale >= 1)
        return picture;
    const auto scaled = [&](std::uint32_t side) { return static_cast<std::uint32_t>(std::ceil(side * scale)); };
    FramePtr copy =
        DataVideoFF::Create(picture->GetPixelFormat(), {scaled(picture->GetWidth()), scaled(picture->GetHeight())});
    Resample(*picture, *copy, SettingsResizer::ResizeMethods::Bilinear, job);
    return copy;
}

Labels CentredBox(cv::Size size)
{
    const auto inner = [](int side) {
        const int margin = std::min(static_cast<int>(std::ceil(side * kMargin)), (side - 1) / 2);
        return cv::Range(margin, side - margin);
    };
    Labels labels(size, cv::GC_BGD);
    labels(inner(size.height), inner(size.width)) = cv::GC_PR_FGD;
    return labels;
}

/// Every marked pixel marks its cell, so that even the thinnest stroke survives the reduction.
Labels ReducedMarks(const cv::Mat1b& marks, cv::Size size, const SettingsEffectSegmentation& settings, Job& job)
{
    Labels labels(size, cv::GC_PR_BGD);
    const auto firstRow = [&](std::int64_t cellY) { return static_cast<int>(cellY * marks.rows / size.height); };
    const int foreground = settings.GetForeground();
    const int background = settings.GetBackground();
    ForEachBand(
        job, labels,
        [&](cv::Range rows) {
            for (int cellY = rows.start; cellY < rows.end; ++cellY)
                for (int y = firstRow(cellY); y < firstRow(cellY + 1); ++y)
                    for (std::int64_t x = 0; x < marks.cols; ++x)
                        if (const int mark = marks[y][x]; mark == foreground || mark == background)
                            labels[cellY][x * size.width / marks.cols] = mark == foreground ? cv::GC_FGD : cv::GC_BGD;
        },
        marks.total() / labels.total());
    return labels;
}

/// Floods the picture from the marks. GrabCut learns its colours from this first guess, which makes it both better and
/// many times faster than starting from the strokes alone. The picture's edge stands in for missing background marks.
void GuessByWatershed(const cv::Mat3b& picture, Labels& labels)
{
    constexpr int kObject = 1;
    constexpr int kGround = 2;
    constexpr int kRim = 2; // The watershed overwrites the outermost ring.
    cv::Mat3b padded;
    cv::copyMakeBorder(picture, padded, kRim, kRim, kRim, kRim, cv::BORDER_REPLICATE);
    cv::Mat1i basins(padded.size(), cv::countNonZero(labels == cv::GC_BGD) == 0 ? kGround : 0);
    cv::Mat1i inner = basins(cv::Rect({kRim, kRim}, picture.size()));
    inner = 0;
    inner.setTo(kObject, labels == cv::GC_FGD);
    inner.setTo(kGround, labels == cv::GC_BGD);
    cv::watershed(padded, basins);
    labels.setTo(cv::GC_PR_FGD, (inner == kObject) & (labels == cv::GC_PR_BGD));
}

void GrabCut(const cv::Mat3b& picture, Labels& labels, Job& job)
{
    // The first clustering draws on the thread's generator. Start it the same each time, and give it back as it was.
    const cv::RNG hostRandom = std::exchange(cv::theRNG(), cv::RNG());
    const Core::ScopedFunctionCall restore([&] { cv::theRNG() = hostRandom; });

    cv::Mat groundModel;
    cv::Mat objectModel;
    cv::Mat1b previous;
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        const cv::Mat1b object = IsObject(labels);
        const auto count = static_cast<std::size_t>(cv::countNonZero(object));
        if (count == 0 || count == labels.total() || (iteration > 0 && cv::countNonZero(object != previous) == 0))
            return;
        previous = object;
        cv::grabCut(picture, labels, {}, groundModel, objectModel, 1,
                    iteration == 0 ? cv::GC_INIT_WITH_MASK : cv::GC_EVAL);
        job.EndPass();
    }
}

/// Something elsewhere that merely has the object's colours is not what the user marked.
void DropUnmarkedRegions(Labels& labels)
{
    cv::Mat1i regions;
    std::vector<bool> marked(cv::connectedComponents(IsObject(labels), regions));
    const int count = static_cast<int>(labels.total());
    for (int i = 0; i < count; ++i)
        if (labels(i) == cv::GC_FGD)
            marked[regions(i)] = true;
    for (int i = 0; i < count; ++i)
        if (!marked[regions(i)])
            labels(i) = cv::GC_BGD;
}

/// How much of each pixel of the picture the object covers.
FramePtr Coverage(const IDataVideo& picture, const cv::Mat1b& object, int smooth, Job& job)
{
    FramePtr coverage = DataVideoFF::Create(PixFmt::Gray, picture.GetFrameInfo());
    const cv::Mat full = AsMat(*coverage);
    double deviation = smooth / 2.0;
    if (object.size() == full.size()) {
        object.copyTo(full);
    } else {
        // The greys that blurring leaves along the edge are the unknown band of a trimap.
        cv::Mat1b soft;
        cv::blur(object, soft, {3, 3});
        cv::resize(soft, full, full.size(), 0, 0, cv::INTER_LINEAR_EXACT);
        SolveMatte(AsMat(picture), full, job);
        deviation = std::max(deviation, kLeastEdgeDeviation);
    }
    return deviation > 0 ? GaussianBlur(*coverage, deviation, job) : coverage;
}

/// Turns a coverage into the new mask. Marks have the last word, and what else the mask held stays outside the object.
void ApplyMarks(cv::Mat1b result, const cv::Mat1b& marks, const SettingsEffectSegmentation& settings, Job& job)
{
    std::array<std::uint8_t, 256> outside{};
    std::array<std::uint8_t, 256> inside{};
    for (int mark = 0; mark < 256; ++mark) {
        const int kept = settings.GetKeepSelection() && mark != settings.GetAlpha() ? mark : 0;
        const int found = mark == settings.GetForeground() && settings.GetKeepSelection() ? mark : settings.GetAlpha();
        outside[mark] = static_cast<std::uint8_t>(mark == settings.GetForeground() ? found : kept);
        inside[mark] = static_cast<std::uint8_t>(mark == settings.GetBackground() ? kept : found);
    }
    ForEachBand(job, result, [&](cv::Range rows) {
        for (int y = rows.start; y < rows.end; ++y)
            std::transform(result[y], result[y] + result.cols, marks[y], result[y],
                           [&](std::uint8_t coverage, std::uint8_t mark) {
                               return coverage >= kHalfCovered ? inside[mark] : outside[mark];
                           });
    });
}

FramePtr Segment(const FramePtr& source, const ConstFramePtr& mask, const SettingsEffectSegmentation& settings,
                 Job& job)
{
    job.ExpectPasses(5 + kIterations + kMattePasses + kBlurPasses);
    const FramePtr picture = CopyAs(*source, PixFmt::Bgr, job);
    const FramePtr copy = WorkingCopy(picture, job);
    const cv::Mat3b small = AsMat(*copy);

    if (settings.GetAlgorithm() == SettingsEffectSegmentation::Algorithm::Automatic) {
        Labels labels = CentredBox(small.size());
        GrabCut(small, labels, job);
        FramePtr result = Coverage(*picture, IsObject(labels), settings.GetSmooth(), job);
        cv::compare(AsMat(*result), kHalfCovered, AsMat(*result), cv::CMP_GE);
        return result;
    }

    const FramePtr marks = MaskFor(*source, mask.get(), job);
    Labels labels = ReducedMarks(AsMat(*marks), small.size(), settings, job);
    GuessByWatershed(small, labels);
    GrabCut(small, labels, job);
    DropUnmarkedRegions(labels);
    FramePtr result = Coverage(*picture, IsObject(labels), settings.GetSmooth(), job);
    ApplyMarks(AsMat(*result), AsMat(*marks), settings, job);
    return result;
}

} // namespace

void AddSegmentationEffect(IEffectFactory& factory)
{
    AddEffect(factory, Segment);
}

} // namespace Dravik::Proc
