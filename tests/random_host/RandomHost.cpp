#include "random_host/RandomHost.h"

#include "support/Serialization.h"

#include <Lumetra/Effects/Cut.h>
#include <Lumetra/Effects/PackageWithBrush.h>
#include <Lumetra/Exceptions.h>
#include <Lumetra/Settings/EffectPainterSettings.h>
#include <Lumetra/Shapes.h>

#include <Dravik/Proc/Settings/Blur.h>
#include <Dravik/Proc/Settings/Frame.h>
#include <Dravik/Proc/Settings/Geometry.h>
#include <Dravik/Proc/Settings/Tone.h>
#include <Dravik/Tavrin/FormatHelper.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace Dravik::Test {
namespace {

using namespace Lumetra;
using Proc::FramePtr;

constexpr std::uint32_t kWidth = 97;
constexpr std::uint32_t kHeight = 61;
constexpr int kNone = ILumetraDrawerPainter::MAX_POS;
/// A side of a frame shorter than this is previewed at this size, whatever was asked for.
constexpr std::uint32_t kLeastPreviewSide = 16;
/// How far apart two scalings of the same picture in different pixel formats may round a byte.
constexpr int kRoundingTolerance = 3;

enum Kind : std::uint32_t
{
    kApplyEffect,
    kUndo,
    kRedo,
    kUndoAll,
    kReset,
    kAddMask,
    kAddEmptyMask,
    kResetMask,
    kInvertMask,
    kResizePaintedArea,
    kLoadMask,
    kAddShape,
    kAddShapeState,
    kChangeShape,
    kAddShapes,
    kRemoveShapes,
    kBegin,
    kCommit,
    kRollback,
    kStroke,
    kRestartedStroke,
    kStrayStroke,
    kRecipe,
    kAddSettings,
    kReplaceCurrent,
    kSaveSession,
    kSaveProject,
    kSaveImage,
    kGetters,
    kPaste,
    kApplyShapes,
    kCopyPaste,
    kTrial,
    kAskSteps,
    kSetSaved,
    kAskMore,
    kRunOnFrames,
    kNoWait,
    kProgress,
    kFromHandler,
    kColorspace,
    kOtherThread,
    kFileInfo,
    kCoreHandlers,
    kPreviews,
    kBackground,
    kBrush,
    kLasso,
    kDrawable,
    kToolCalls,
    kUISettings,
    kTracker,
    kRefreshShapes,
    kPrepareFrameInfo,
    kApplyStatistics,
    kDebug,
    kFullVideo,
    kKinds,
};

/// How often each kind is drawn, out of the sum. The last ones, from kFileInfo on, are calls that a host makes now and
/// then, each with a small share of its own.
constexpr std::uint32_t kWeights[kKinds] = {
    12, 10, 7, 1, 3, 6, 3, 3, 2, 2, 3, 5, 4, 2, 2, 2, 3, 2, 2, 12, 3, 3, 4, 2, 2, 3, 2, 2, 3,
    2,  4,  2, 3, 3, 2, 2, 3, 4, 3, 3, 2, 4, 2, 2, 2, 2, 2, 2, 2,  2, 2, 2, 2, 1, 2, 2, 2,
};

constexpr const char* kTools[] = {
    "typePaintPaintClone",
    "typePaintColorBrush",
    "typePaintEdgeRemove",
    "typePaintEffectBlenderWithBrush",
    "typePaintEffectBlenderWithErase",
    "typePaintEffectBrush",
    "typePaintEffectsPackageBlendSource",
    "typePaintEffectsPackage",
    "typePaintEffectsPackageTwoInput",
    "typePaintFace",
    "typePaintEffectsPackageBrush",
    "typePaintEffectsPackageEraser",
    "typePaintEffectsPackageLasso",
    "typePaintEffectsPackagePolygon",
    "typePaintEffectsPackageStub",
    "typePaintEffectsPackageRectangle",
    "typePaintEffectsPackageWand",
    "typePaintSelBrush",
    "typePaintSelBrushBackground",
    "typePaintSelBrushForeground",
    "typePaintSelBrushRefine",
    "typePaintSelEraser",
    "typePaintSelEraserBackground",
    "typePaintSelLasso",
    "typePaintSelPolygon",
    "typePaintSelSmoothRemoveBackgroundErase",
    "typePaintSelSmoothRemoveBackgroundSelect",
    "typePaintSelWand",
};

std::uint64_t Mix(std::uint64_t hash, std::uint64_t value)
{
    hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    return hash;
}

std::uint64_t HashOf(const Proc::ConstFramePtr& frame)
{
    if (!frame)
        return 0;
    std::uint64_t hash =
        Mix(Mix(frame->GetWidth(), frame->GetHeight()), static_cast<std::uint64_t>(frame->GetPixelFormat()));
    const Proc::ConstPlane plane = frame->GetPlane();
    for (std::uint32_t y = 0; y < plane.Height; ++y) {
        const std::uint8_t* row = plane.Row(y);
        std::uint64_t fnv = 1469598103934665603ULL;
        for (std::uint32_t x = 0; x < plane.Width; ++x)
            fnv = (fnv ^ row[x]) * 1099511628211ULL;
        hash = Mix(hash, fnv);
    }
    return hash | 1;
}

/// The model's own pixels: what a call that it can compute makes of a picture, worked out here byte by byte from the
/// picture that the step was made from, and never by the library.
using Prediction = std::function<FramePtr(const Proc::ConstFramePtr&)>;

/// A picture of `width` by `height` whose pixel (x, y) is `from`'s pixel `source(x, y)`, in `from`'s format.
template <class Source>
FramePtr Remap(const Proc::ConstFramePtr& from, std::uint32_t width, std::uint32_t height, Source source)
{
    const FramePtr to = Proc::DataVideoFF::Create(from->GetPixelFormat(), {width, height});
    const std::size_t bytes = static_cast<std::size_t>(from->GetFormatDescription().BytesPerPixel);
    const Proc::ConstPlane in = from->GetPlane();
    const Proc::Plane out = to->GetWritablePlane();
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto [sx, sy] = source(x, y);
            std::memcpy(out.Row(y) + x * bytes, in.Row(sy) + sx * bytes, bytes);
        }
    return to;
}

/// Each pixel's colour bytes changed by `change(red, green, blue)`; alpha and unused bytes are kept.
template <class Change>
FramePtr Recolour(const Proc::ConstFramePtr& from, Change change)
{
    const FramePtr to = from->Copy(Proc::CopyMode::Deep);
    const PixFmtDescription& format = to->GetFormatDescription();
    const Proc::Plane plane = to->GetWritablePlane();
    for (std::uint32_t y = 0; y < to->GetHeight(); ++y)
        for (std::uint32_t x = 0; x < to->GetWidth(); ++x) {
            std::uint8_t* pixel = plane.Row(y) + x * static_cast<std::size_t>(format.BytesPerPixel);
            change(pixel[format.Red], pixel[format.Green], pixel[format.Blue]);
        }
    return to;
}

FramePtr Negated(const Proc::ConstFramePtr& from)
{
    return Recolour(from, [](std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
        r = static_cast<std::uint8_t>(255 - r);
        g = static_cast<std::uint8_t>(255 - g);
        b = static_cast<std::uint8_t>(255 - b);
    });
}

/// The grey of the green channel alone, which needs no rounding to predict.
FramePtr GreenGrey(const Proc::ConstFramePtr& from)
{
    return Recolour(from, [](std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) { r = b = g; });
}

FramePtr Flipped(const Proc::ConstFramePtr& from, bool leftRight, bool topBottom)
{
    const std::uint32_t w = from->GetWidth(), h = from->GetHeight();
    return Remap(from, w, h, [&](std::uint32_t x, std::uint32_t y) {
        return std::pair{leftRight ? w - 1 - x : x, topBottom ? h - 1 - y : y};
    });
}

/// Turned clockwise by `turns` quarter turns.
FramePtr Turned(const Proc::ConstFramePtr& from, int turns)
{
    const std::uint32_t w = from->GetWidth(), h = from->GetHeight();
    switch (turns % 4) {
    case 1:
        return Remap(from, h, w, [&](std::uint32_t x, std::uint32_t y) { return std::pair{y, h - 1 - x}; });
    case 2:
        return Flipped(from, true, true);
    case 3:
        return Remap(from, h, w, [&](std::uint32_t x, std::uint32_t y) { return std::pair{w - 1 - y, x}; });
    default:
        return from->Copy(Proc::CopyMode::Deep);
    }
}

/// What the editor keeps of a crop rectangle that may stick out to the right or the bottom: the part in the picture.
FramePtr Cropped(const Proc::ConstFramePtr& from, std::uint32_t left, std::uint32_t top, std::uint32_t width,
                 std::uint32_t height)
{
    const std::uint32_t right = std::min(left + width, from->GetWidth());
    const std::uint32_t bottom = std::min(top + height, from->GetHeight());
    return Remap(from, right - left, bottom - top, [&](std::uint32_t x, std::uint32_t y) {
        return std::pair{left + x, top + y};
    });
}

/// The same colours in another format: a format without alpha reads as opaque.
FramePtr Converted(const Proc::ConstFramePtr& from, PixFmt format)
{
    const FramePtr to = Proc::DataVideoFF::Create(format, from->GetFrameInfo());
    const PixFmtDescription &in = from->GetFormatDescription(), &out = to->GetFormatDescription();
    const Proc::ConstPlane source = from->GetPlane();
    const Proc::Plane target = to->GetWritablePlane();
    for (std::uint32_t y = 0; y < from->GetHeight(); ++y)
        for (std::uint32_t x = 0; x < from->GetWidth(); ++x) {
            const std::uint8_t* a = source.Row(y) + x * static_cast<std::size_t>(in.BytesPerPixel);
            std::uint8_t* b = target.Row(y) + x * static_cast<std::size_t>(out.BytesPerPixel);
            b[out.Red] = a[in.Red];
            b[out.Green] = a[in.Green];
            b[out.Blue] = a[in.Blue];
            if (out.Alpha >= 0)
                b[out.Alpha] = in.HasAlpha() ? a[in.Alpha] : 255;
        }
    return to;
}

/// The picture with every pixel that is wholly transparent made zero, colour and all: what no one can see of it.
FramePtr WithoutHiddenColours(const Proc::ConstFramePtr& from)
{
    const FramePtr to = from->Copy(Proc::CopyMode::Deep);
    const PixFmtDescription& format = to->GetFormatDescription();
    if (!format.HasAlpha())
        return to;
    const auto bytes = static_cast<std::size_t>(format.BytesPerPixel);
    const Proc::Plane plane = to->GetWritablePlane();
    for (std::uint32_t y = 0; y < to->GetHeight(); ++y)
        for (std::uint32_t x = 0; x < to->GetWidth(); ++x)
            if (std::uint8_t* pixel = plane.Row(y) + x * bytes; pixel[format.Alpha] == 0)
                std::memset(pixel, 0, bytes);
    return to;
}

/// How many bytes of two pictures differ by more than `tolerance`; every byte, if they differ in size or format.
std::uint64_t BytesApart(const Proc::ConstFramePtr& a, const Proc::ConstFramePtr& b, int tolerance)
{
    if (!(a->GetFrameInfo() == b->GetFrameInfo()) || a->GetPixelFormat() != b->GetPixelFormat())
        return UINT64_MAX;
    const Proc::ConstPlane x = a->GetPlane(), y = b->GetPlane();
    std::uint64_t apart = 0;
    for (std::uint32_t row = 0; row < x.Height; ++row)
        for (std::uint32_t i = 0; i < x.Width; ++i)
            apart += std::abs(int(x.Row(row)[i]) - int(y.Row(row)[i])) > tolerance;
    return apart;
}

/// How many bytes two pictures of one size and format differ in, for a report.
std::string Difference(const Proc::ConstFramePtr& expected, const Proc::ConstFramePtr& got)
{
    std::ostringstream out;
    out << "expected " << expected->GetWidth() << "x" << expected->GetHeight() << " in format "
        << static_cast<int>(expected->GetPixelFormat()) << ", got " << got->GetWidth() << "x" << got->GetHeight()
        << " in format " << static_cast<int>(got->GetPixelFormat());
    if (expected->GetFrameInfo() == got->GetFrameInfo() && expected->GetPixelFormat() == got->GetPixelFormat()) {
        const Proc::ConstPlane a = expected->GetPlane(), b = got->GetPlane();
        std::uint64_t differ = 0;
        for (std::uint32_t y = 0; y < a.Height; ++y)
            for (std::uint32_t x = 0; x < a.Width; ++x)
                differ += a.Row(y)[x] != b.Row(y)[x];
        out << "; " << differ << " bytes differ";
    }
    return out.str();
}

/// What a host can see of one position in the history.
struct Snapshot
{
    std::uint32_t Step = 0;
    std::uint32_t MaskStep = 0;
    std::uint64_t Picture = 0;
    std::uint32_t Width = 0, Height = 0;
    std::uint64_t Mask = 0;
    /// The painter and blender that made the selection last, as `GetMaskInfo` gives them.
    std::string MaskMaker;
    std::string Shapes;
    /// The step whose picture it shows, `GetEffectiveIndex`.
    std::uint32_t Effective = 0;

    bool operator==(const Snapshot&) const = default;

    std::string Describe() const
    {
        std::ostringstream out;
        out << "step " << Step << ", mask step " << MaskStep << ", " << Width << "x" << Height << " picture "
            << std::hex << Picture << ", mask " << Mask << std::dec << " made by " << MaskMaker << ", shapes " << Shapes
            << ", showing step " << Effective;
        return out.str();
    }
};

/// Raised by a check; it ends the run.
struct Broken
{
    std::string Check;
    std::string Details;
};

/// Ends the process if a call does not return in time: a hang is a failure too, and it must not stall CI.
class Watchdog
{
public:
    Watchdog()
        : m_thread([this] {
              std::unique_lock lock(m_mutex);
              while (!m_stop) {
                  if (m_armed && std::chrono::steady_clock::now() > m_deadline) {
                      std::cerr << "A call has not returned in " << kBound.count() << " s. The calls so far:\n"
                                << m_trace << std::endl;
                      std::abort();
                  }
                  m_changed.wait_for(lock, std::chrono::seconds(1));
              }
          })
    {}
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    void Arm(const std::string& trace)
    {
        const std::lock_guard lock(m_mutex);
        m_armed = true;
        m_trace = trace;
        m_deadline = std::chrono::steady_clock::now() + kBound;
    }
    void Disarm()
    {
        const std::lock_guard lock(m_mutex);
        m_armed = false;
    }

private:
    static constexpr std::chrono::seconds kBound{180};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_stop = false;
    std::chrono::steady_clock::time_point m_deadline;
    std::string m_trace;
    std::thread m_thread;
};

Watchdog& TheWatchdog()
{
    static Watchdog watchdog;
    return watchdog;
}

/// A mask's painter and blender in a few words, which tell apart those that the host gives.
std::string MakerOf(const MaskInfo::MaskInfoEx& info)
{
    std::ostringstream out;
    const Blender::IBlender::Initializer& blender = info.Blender;
    out << (info.Painter ? info.Painter->GetClassId() : std::string("no painter")) << " with blender "
        << static_cast<int>(blender.Type) << "/" << int(blender.Color.Red) << "," << int(blender.Color.Green) << ","
        << int(blender.Color.Blue) << "," << int(blender.Color.Alpha) << "/" << int(blender.Opacity) << "/"
        << int(blender.RangeMin) << "-" << int(blender.RangeMax);
    return out.str();
}

std::string Rect(const Proc::CropInfo& rect)
{
    std::ostringstream out;
    out << "{" << rect.Left << ", " << rect.Right << ", " << rect.Top << ", " << rect.Bottom << "}";
    return out.str();
}

std::string Point(int value)
{
    return value == kNone ? "kNone" : std::to_string(value);
}

class Host
{
public:
    Host(const HostOptions& options)
        : m_options(options), m_editor(NoiseFrame(options.Alpha ? PixFmt::Rgba : PixFmt::Rgb, kWidth, kHeight))
    {
        m_code << "Editor editor(NoiseFrame(PixFmt::" << (options.Alpha ? "Rgba" : "Rgb") << ", " << kWidth << ", "
               << kHeight << "));\n";
        m_positions.push_back(Observe());
        const std::string png = Tavrin::FormatHelper::GetFormatDescriptionForExtension("png", false).CodecID;
        m_openedCodec = png;
        m_saveAs = {m_editor.Setup.File.utf8string(), "png", png};
        m_metadata = MetadataOf(Object().GetIO().GetMetadataSettings());
        m_drawable = Size();
    }

    std::optional<HostFailure> Run(const std::vector<HostCall>& calls)
    {
        try {
            Say("// After the open: the file getters.");
            CheckFileInfo();
        } catch (const Broken& broken) {
            return HostFailure{broken.Check, 0, broken.Details, m_code.str()};
        }
        for (std::size_t i = 0; i < calls.size(); ++i) {
            try {
                TheWatchdog().Arm(m_code.str());
                Make(calls[i]);
                TheWatchdog().Disarm();
            } catch (const Broken& broken) {
                TheWatchdog().Disarm();
                return HostFailure{broken.Check, i, broken.Details, m_code.str()};
            } catch (const std::exception& error) {
                TheWatchdog().Disarm();
                return Escaped(error, i);
            }
        }
        try {
            TheWatchdog().Arm(m_code.str());
            CloseTransactions(calls.size());
            Say("// At the end: every step undoes, and redoes.");
            CheckWholeHistory(*m_editor.Object);
            if (m_options.CheckSessions)
                Make(HostCall{.Kind = kSaveSession});
            UndoAll();
            TheWatchdog().Disarm();
        } catch (const Broken& broken) {
            TheWatchdog().Disarm();
            return HostFailure{broken.Check, calls.size(), broken.Details, m_code.str()};
        } catch (const std::exception& error) {
            TheWatchdog().Disarm();
            return Escaped(error, calls.size());
        }
        return std::nullopt;
    }

private:
    /// Ends the transactions left open, by commits or rollbacks drawn from the length of the sequence, so that the
    /// final walk and session restore look at a history that is whole.
    void CloseTransactions(std::size_t length)
    {
        for (std::size_t i = 0; m_depth > 0; ++i)
            Make(HostCall{.Kind = (length >> i) % 2 == 0 ? kCommit : kRollback});
    }

    /// An exception that got past the checks, from a query the model makes between calls or from its own
    /// bookkeeping: a failure like any other, so that the seed and the calls that led to it are printed.
    HostFailure Escaped(const std::exception& error, std::size_t call) const
    {
        return HostFailure{"no exception escapes the calls and checks", call, OneLine(error.what()), m_code.str()};
    }

    ILumetra& Object() const { return *m_editor.Object; }
    Conf::FrameInfo Size() const { return Object().GetVideoInfo(kNoIndex); }

    void Say(const std::string& statement) { m_code << statement << "\n"; }

    [[noreturn]] static void Fail(const std::string& check, const std::string& details = {})
    {
        throw Broken{check, details};
    }

    static void Expect(bool holds, const std::string& check, const std::string& details = {})
    {
        if (!holds)
            Fail(check, details);
    }

    /// What the object shows now. A picture that the model has not computed itself is kept as it was seen, so that
    /// later calls that the model can compute start from it.
    Snapshot Observe() const
    {
        FramePtr picture;
        const Snapshot seen = ObserveIn(Object(), &picture);
        if (!m_pictures.contains(seen.Picture))
            m_pictures.emplace(seen.Picture, picture->Copy(Proc::CopyMode::Deep));
        return seen;
    }

    /// The model's picture of a position: computed by the model where it could, else as it was seen.
    Proc::ConstFramePtr PictureOf(const Snapshot& position) const
    {
        const auto found = m_pictures.find(position.Picture);
        return found == m_pictures.end() ? nullptr : found->second;
    }

    static Snapshot ObserveIn(ILumetra& object, FramePtr* shown = nullptr)
    {
        Snapshot seen;
        seen.Step = object.GetCurrentIndex();
        seen.MaskStep = object.GetCurrentMaskIndex();
        const FramePtr picture = object.GetVideo();
        Expect(picture != nullptr, "GetVideo is null outside the fatal state");
        if (shown)
            *shown = picture;
        seen.Picture = HashOf(picture);
        seen.Width = picture->GetWidth();
        seen.Height = picture->GetHeight();
        seen.Mask = HashOf(object.GetMaskVideo(kNoIndex));
        seen.MaskMaker = MakerOf(object.GetMaskInfo(kNoIndex).InfoEx);
        seen.Effective = object.GetEffectiveIndex(kNoIndex);
        std::ostringstream shapes;
        // Every shape, hidden ones too: a hidden shape's new state is a step as well, which the model first missed
        // when it looked at the visible shapes alone. State 0 is a shape before it was made, which stays in the list
        // when its making is undone.
        for (const ShapeInfo& shape : object.GetShapes(ShapeType::All)) {
            if (object.GetShapeCurrentIndex(shape->Index) == 0)
                continue;
            // Whether a shape has gone into a saved file is bookkeeping, not part of the step: leave it out.
            ShapeInfo unsaved(shape.GetImpl());
            unsaved->SetSaved(false);
            shapes << "[" << shape->Index << ":" << object.GetShapeCurrentIndex(shape->Index) << " " << std::hex
                   << std::hash<std::string>{}(Core::PropertySerializer::ToJson(Save(unsaved))) << std::dec << "]";
        }
        seen.Shapes = shapes.str();
        return seen;
    }

    /// Runs one host call, and records whether it was refused: an exception, or an error event.
    struct Outcome
    {
        bool Threw = false;
        std::string What;
        std::vector<std::string> Errors;
        /// The frame events, which a transaction holds back until it ends.
        std::vector<ChangeCode> Frames;
        /// The library's error codes: of what was thrown, and of each error event.
        std::optional<LumetraError> ThrownCode;
        bool IsLibraryError = false;
        std::vector<std::optional<LumetraError>> Codes;
        /// The usage statistics that the handler heard.
        std::vector<EventLog::Statistic> Statistics;
        bool Refused() const { return Threw || !Errors.empty(); }
    };

    static std::optional<LumetraError> CodeOf(const std::exception& error)
    {
        const auto* library = dynamic_cast<const LumetraException*>(&error);
        const LumetraError* code = library ? boost::get_error_info<TagLumetraErrorCode>(*library) : nullptr;
        return code ? std::optional(*code) : std::nullopt;
    }

    template <class Call>
    Outcome Attempt(const std::string& statement, Call&& call)
    {
        Say(statement);
        // What the model's own walks through the history raised is not this call's.
        m_editor.Log.Take();
        Outcome outcome;
        try {
            call();
        } catch (const std::exception& error) {
            outcome.Threw = true;
            outcome.What = error.what();
            outcome.ThrownCode = CodeOf(error);
            outcome.IsLibraryError = dynamic_cast<const LumetraException*>(&error) != nullptr;
        }
        m_editor.WaitForApply();
        const EventLog::Events events = m_editor.Log.Take();
        outcome.Frames = events.Frames;
        outcome.Statistics = events.Statistics;
        for (const auto& error : events.Errors) {
            std::string text = error.Name;
            std::optional<LumetraError> code;
            try {
                if (error.Error)
                    std::rethrow_exception(error.Error);
            } catch (const std::exception& thrown) {
                text += std::string(": ") + thrown.what();
                code = CodeOf(thrown);
            }
            outcome.Errors.push_back(text);
            outcome.Codes.push_back(code);
        }
        if (outcome.Threw)
            Say("// threw: " + OneLine(outcome.What));
        for (const std::string& error : outcome.Errors)
            Say("// error event: " + OneLine(error));
        return outcome;
    }

    static std::string OneLine(std::string text)
    {
        for (char& c : text)
            if (c == '\n')
                c = ' ';
        return text.substr(0, 300);
    }

    /// After a call: a refused one changes nothing; one that changed the history added steps that undo back to where
    /// it was, and redo to the same pictures.
    void Settle(const Outcome& outcome, bool mayChange = true, int steps = 1)
    {
        const Snapshot now = Observe();
        if (m_depth > 0) {
            Expect(outcome.Frames.empty(), "a transaction holds its frame events back until it ends",
                   std::to_string(outcome.Frames.size()) + " frame events");
            // Inside a transaction the steps only take shape at the commit; what is checked here is that a refusal
            // changes nothing.
            if (outcome.Refused() || !mayChange)
                Expect(now == m_last, "a refused call changes nothing",
                       "before: " + m_last.Describe() + "\nafter:  " + now.Describe());
            else if (now.Step != m_last.Step)
                m_drawable.reset(); // Whether the step is new, the model does not follow inside a transaction.
            m_last = now;
            return;
        }
        const Snapshot& before = m_positions[m_current];
        if (outcome.Refused() || !mayChange) {
            Expect(now == before,
                   outcome.Refused() ? "a refused call changes nothing" : "a call that records nothing changes nothing",
                   "before: " + before.Describe() + "\nafter:  " + now.Describe());
            m_last = now;
            return;
        }
        if (now == before) {
            // Nothing shows that a step was made; a step that was would still have dropped what could be redone.
            Expect(Object().CanRedo() == (m_current + 1 < m_positions.size()),
                   "a call that changes nothing keeps what could be redone");
            m_last = now;
            return;
        }
        Expect(!Object().CanRedo(), "a new step leaves nothing to redo");
        LearnNewSteps(before, steps);
    }

    /// Undoes until the history is back at `before`, then redoes to where it was, and takes the positions passed into
    /// the model. `before` is a copy, since it is often a position of the model, which the new positions move.
    void LearnNewSteps(const Snapshot before, int most)
    {
        std::vector<Snapshot> seen{Observe()};
        for (;;) {
            Expect(static_cast<int>(seen.size()) <= most, "a call records as many undo steps as the headers say",
                   "expected " + before.Describe() + "\nafter " + std::to_string(most) +
                       " undos: " + seen.back().Describe());
            Expect(Object().CanUndo(), "CanUndo is true while steps are left", "at " + seen.back().Describe());
            Undo(Object());
            const Snapshot back = Observe();
            if (back == before)
                break;
            seen.push_back(back);
        }
        for (std::size_t i = seen.size(); i-- > 0;) {
            Expect(Object().CanRedo(), "CanRedo is true while steps are left", "towards " + seen[i].Describe());
            Redo(Object());
            const Snapshot again = Observe();
            Expect(again == seen[i], "undo then redo gives the identical picture",
                   "expected " + seen[i].Describe() + "\ngot      " + again.Describe());
        }
        Expect(!Object().CanRedo(), "CanRedo is false at the end of the history");
        m_positions.resize(m_current + 1);
        for (std::size_t i = seen.size(); i-- > 0;)
            m_positions.push_back(seen[i]);
        m_current = m_positions.size() - 1;
        m_last = m_positions.back();
        if (m_last.Step > before.Step)
            m_drawable = Conf::FrameInfo{m_last.Width, m_last.Height};
        // An undo step that spans history steps, as a stroke may, leaves steps whose last mask no position shows.
        for (std::uint32_t step = before.Step; step + 1 < m_last.Step; ++step)
            m_unknownMasks.insert(step);
    }

    static void Undo(ILumetra& object) { object.Undo(); }
    static void Redo(ILumetra& object) { object.Redo(); }

    /// Walks the object's whole history, from its current position to the start and to the end, against the model.
    void CheckWholeHistory(ILumetra& object) const
    {
        Expect(ObserveIn(object) == m_positions[m_current], "the current position is the model's",
               "model: " + m_positions[m_current].Describe() + "\nobject: " + ObserveIn(object).Describe());
        for (std::size_t i = m_current; i-- > 0;) {
            Expect(object.CanUndo(), "CanUndo is true while steps are left", "towards " + m_positions[i].Describe());
            object.Undo();
            const Snapshot seen = ObserveIn(object);
            Expect(seen == m_positions[i], "an undo leads back to the earlier state",
                   "expected " + m_positions[i].Describe() + "\ngot      " + seen.Describe());
        }
        Expect(!object.CanUndo(), "CanUndo is false at the start of the history");
        for (std::size_t i = 1; i < m_positions.size(); ++i) {
            Expect(object.CanRedo(), "CanRedo is true while steps are left", "towards " + m_positions[i].Describe());
            object.Redo();
            const Snapshot seen = ObserveIn(object);
            Expect(seen == m_positions[i], "undo then redo gives the identical picture",
                   "expected " + m_positions[i].Describe() + "\ngot      " + seen.Describe());
        }
        Expect(!object.CanRedo(), "CanRedo is false at the end of the history");
        for (std::size_t i = m_positions.size() - 1; i > m_current; --i)
            object.Undo();
        Expect(ObserveIn(object) == m_positions[m_current], "the walk ends where it began");
    }

    /// After a call that changed positions in place and added no step (`check`): the history is learnt afresh, or,
    /// within a transaction that may still be rolled back, only where it stands, and the rest is no longer known.
    void RelearnInPlace(const char* check)
    {
        Expect(Object().GetCurrentIndex() == m_last.Step, check);
        // A step replaced where it stands may have brought a picture of another size along.
        m_drawable.reset();
        if (m_depth > 0) {
            m_tainted = true;
            m_inPlace = true;
            m_last = Observe();
            return;
        }
        // No step is made and none is dropped: the positions before and after the current one stay as many, except
        // that overwriting a step may take its own earlier mask states along.
        const std::size_t before = m_current, after = m_positions.size() - m_current - 1;
        std::size_t ownMasks = 0;
        for (std::size_t i = m_current; i > 0 && m_positions[i - 1].Step == m_last.Step; --i)
            ownMasks += m_positions[i - 1].MaskStep != m_positions[i].MaskStep;
        Expect(Object().CanRedo() == (after > 0), check, "what could be redone stays");
        Relearn();
        Expect(m_current <= before && m_current + ownMasks >= before && m_positions.size() - m_current - 1 == after,
               check,
               "the model had " + std::to_string(before) + " undo and " + std::to_string(after) +
                   " redo steps; the object has " + std::to_string(m_current) + " and " +
                   std::to_string(m_positions.size() - m_current - 1));
    }

    /// Learns the history afresh by walking it, where a call may change positions other than the current one.
    void Relearn()
    {
        std::vector<Snapshot> back{Observe()};
        for (std::size_t n = 0; Object().CanUndo(); ++n) {
            Expect(n < 100000, "while (CanUndo()) Undo(); ends");
            Object().Undo();
            back.push_back(Observe());
        }
        std::vector<Snapshot> positions(back.rbegin(), back.rend());
        const std::size_t current = positions.size() - 1;
        for (std::size_t i = 0; i < current; ++i) {
            Object().Redo();
            Expect(Observe() == positions[i + 1], "undo then redo gives the identical picture",
                   "expected " + positions[i + 1].Describe() + "\ngot      " + Observe().Describe());
        }
        for (std::size_t n = 0; Object().CanRedo(); ++n) {
            Expect(n < 100000, "while (CanRedo()) Redo(); ends");
            Object().Redo();
            positions.push_back(Observe());
        }
        for (std::size_t i = positions.size() - 1; i > current; --i)
            Object().Undo();
        m_positions = std::move(positions);
        m_current = current;
        m_last = m_positions[m_current];
        // A call that changed steps in place, or a transaction that went back and forth, may have moved the area that
        // shapes are drawn on in ways that the model does not follow.
        m_drawable.reset();
    }

    /// A painter and blender for a new mask: none, a tool's, or a tool's with a coloured frame blender.
    static std::pair<MaskInfo::MaskInfoEx, std::string> MakerFor(std::uint32_t value)
    {
        if (value % 3 == 0)
            return {{}, "{}"};
        const char* key = kTools[value % std::size(kTools)];
        const Ptr<const ISettingsPainter> painter = ISettingsPainter::CreatePainterSettings(key);
        const std::string painterCode = std::string("ISettingsPainter::CreatePainterSettings(\"") + key + "\")";
        if (value % 3 == 1)
            return {MaskInfo::MaskInfoEx(painter, {}), "MaskInfo::MaskInfoEx(" + painterCode + ", {})"};
        const auto shade = static_cast<std::uint8_t>(value % 251);
        const Blender::IBlender::Initializer blender(Blender::IBlender::Initializer::MaskType::Frame,
                                                     Proc::Color(shade, 40, 200, 128));
        return {MaskInfo::MaskInfoEx(painter, blender),
                "MaskInfo::MaskInfoEx(" + painterCode +
                    ", Blender::IBlender::Initializer(Blender::IBlender::Initializer::MaskType::Frame, "
                    "Proc::Color(" +
                    std::to_string(shade) + ", 40, 200, 128)))"};
    }

    /// After an AddMask that was not refused: the selection is the mask given, made by the painter and blender given.
    void ExpectMask(const Outcome& outcome, const FramePtr& mask, const MaskInfo::MaskInfoEx& maker) const
    {
        if (outcome.Refused() || !mask || m_depth > 0)
            return;
        const Snapshot now = Observe();
        const std::uint64_t expected = SelectsAny(mask) ? HashOf(mask) : 0;
        Expect(now.Mask == expected && (expected == 0 || now.MaskMaker == MakerOf(maker)),
               "AddMask makes the mask given the selection, with its painter and blender",
               "expected mask " + std::to_string(expected) + " made by " + MakerOf(maker) + "\ngot " + now.Describe());
    }

    /// Asks about a step, or one past the last, which does not exist: its mask, the mask's painter and blender, the
    /// step whose picture it shows, and a preview of it at its own size, which is its picture.
    void AskSteps(const HostCall& call)
    {
        if (m_depth > 0)
            return;
        const std::uint32_t count = StepCount();
        const std::uint32_t step = call.A % (count + 1);
        const std::string index = std::to_string(step);
        std::uint64_t mask = 0, preview = 0;
        Conf::FrameInfo previewSize;
        int previewFormat = -1;
        std::string maker;
        std::uint32_t effective = 0;
        const Snapshot* known = PositionOf(step);
        if (step < count && !known)
            return;
        const Snapshot& shown = known ? *known : m_positions[m_current];
        const Outcome outcome =
            Attempt("editor->GetMaskVideo(" + index + "); editor->GetMaskInfo(" + index +
                        "); editor->GetEffectiveIndex(" + index + "); editor->GetPreviewWithSettings({}, {" +
                        std::to_string(shown.Width) + ", " + std::to_string(shown.Height) + "}, {}, " + index + ");",
                    [&] {
                        mask = HashOf(Object().GetMaskVideo(step));
                        maker = MakerOf(Object().GetMaskInfo(step).InfoEx);
                        effective = Object().GetEffectiveIndex(step);
                        const FramePtr frame =
                            Object().GetPreviewWithSettings(EffectsSettings(), {shown.Width, shown.Height}, {}, step);
                        preview = HashOf(frame);
                        if (frame) {
                            previewSize = frame->GetFrameInfo();
                            previewFormat = static_cast<int>(frame->GetPixelFormat());
                        }
                    });
        Expect(outcome.Threw == (step >= count), "a step that does not exist is refused, and only such a step",
               "step " + index + " of " + std::to_string(count) + ": " + outcome.What);
        if (step >= count)
            ExpectNamedRefusal(outcome, LumetraError::InvalidInput, index,
                               "a step that does not exist throws InvalidInput, naming the index");
        if (step < count) {
            const Snapshot& masked = MaskPositionOf(step);
            Expect(m_unknownMasks.contains(step) || (mask == masked.Mask && maker == masked.MaskMaker),
                   "a step keeps the mask that it was left with",
                   "step " + index + ": expected " + masked.Describe() + "\ngot mask " + std::to_string(mask) +
                       " made by " + maker);
            Expect(effective == shown.Effective, "GetEffectiveIndex names the step whose picture a step shows",
                   "step " + index + ": expected " + std::to_string(shown.Effective) + ", got " +
                       std::to_string(effective));
            // A small picture is previewed larger, which still covers the size asked for.
            const bool sameSize = previewSize.Width == shown.Width && previewSize.Height == shown.Height;
            Expect(sameSize ? preview == shown.Picture
                            : previewSize.Width >= shown.Width && previewSize.Height >= shown.Height,
                   "a preview of a step at its own size shows its picture",
                   "step " + index + ": expected " + shown.Describe() + "\ngot " + std::to_string(previewSize.Width) +
                       "x" + std::to_string(previewSize.Height) + " in format " + std::to_string(previewFormat));
        }
        Settle({}, false);
    }

    /// The getters of the current position that the model can answer: its size, whether anything is selected, the
    /// selected pixels, the opened image, and a package that no step has.
    void AskCurrent()
    {
        const Snapshot& model = m_depth > 0 ? m_last : m_positions[m_current];
        bool selected = false;
        FramePtr composed, original;
        Conf::FrameInfo size;
        std::uint32_t package = 0;
        Attempt("editor->GetVideoInfo(kNoIndex); editor->HasMaskPixels({}); editor->GetVideoCompose({}); "
                "editor->GetVideoOriginal(); editor->GetPackageIndex(\"no such package\");",
                [&] {
                    size = Object().GetVideoInfo(kNoIndex);
                    selected = Object().HasMaskPixels({});
                    composed = Object().GetVideoCompose({});
                    original = Object().GetVideoOriginal();
                    package = Object().GetPackageIndex("no such package");
                });
        Expect(size.Width == model.Width && size.Height == model.Height, "GetVideoInfo gives the picture's size",
               std::to_string(size.Width) + "x" + std::to_string(size.Height) + " for " + model.Describe());
        Expect(selected == (model.Mask != 0), "HasMaskPixels tells whether anything is selected", model.Describe());
        Expect((composed != nullptr) == (model.Mask != 0),
               "GetVideoCompose gives a picture exactly when a selection does", model.Describe());
        if (composed) {
            const Proc::CropInfo rect = Object().GetMaskInfo(kNoIndex).Rect;
            Expect(composed->GetWidth() <= model.Width && composed->GetHeight() <= model.Height,
                   "the selected pixels lie within the picture", Rect(rect));
        }
        // The first step's picture, which ReplaceCurrent may have overwritten.
        const Snapshot* first = m_depth > 0 ? nullptr : PositionOf(0);
        const Proc::ConstFramePtr firstPicture = first ? PictureOf(*first) : nullptr;
        Expect(original != nullptr && (!firstPicture || HashOf(Converted(original, firstPicture->GetPixelFormat())) ==
                                                            HashOf(firstPicture)),
               "GetVideoOriginal gives the first step's picture",
               original && firstPicture ? Difference(firstPicture, original) : std::string());
        Expect(package == kNoIndex, "no step has a package of an unknown name");
    }

    /// Getters whose answers follow from what the host set or from the headers alone, each with a valid and an invalid
    /// argument where it takes one.
    void AskMore(const HostCall& call)
    {
        const Snapshot& model = m_depth > 0 ? m_last : m_positions[m_current];
        const std::uint64_t shapes = Object().GetShapeCount(ShapeType::All);
        const std::uint32_t shape = static_cast<std::uint32_t>(call.B % (shapes + 1));
        const ShapeType kinds = KindsOf(call.C);
        Proc::Color outside;
        std::uint64_t bytes = 0, visible = 0, listed = 0;
        Ptr<IMaskContours> contours, again;
        Ptr<IEffectSettings> found;
        Ptr<SettingsBrush> brush;
        ISettingsPainter* painter = nullptr;
        std::string session;
        ioPath folder;
        const Outcome outcome = Attempt(
            "editor->GetPixelColor(" + std::to_string(model.Width + 3) +
                ", 0); editor->GetDataSize(); editor->GetVisibleShapeCount(" + KindsCode(call.C) +
                "); editor->GetVisibleShapes(" + KindsCode(call.C) +
                "); editor->GetMaskContours({}); editor->GetMaskContours({}); "
                "editor->FindEffectSettings(\"no such effect\"); editor->GetBrushSettings(); "
                "editor->GetPainterSettings(); editor->GetIO().GetSessionName(); editor->GetIO().GetSessionFolder();",
            [&] {
                outside = Object().GetPixelColor(model.Width + 3, 0);
                bytes = Object().GetDataSize();
                visible = Object().GetVisibleShapeCount(kinds);
                listed = Object().GetVisibleShapes(kinds).size();
                contours = Object().GetMaskContours({});
                again = Object().GetMaskContours({});
                found = Object().FindEffectSettings("no such effect");
                brush = Object().GetBrushSettings();
                painter = Object().GetPainterSettings().get();
                session = Object().GetIO().GetSessionName();
                folder = Object().GetIO().GetSessionFolder();
            });
        Expect(!outcome.Refused(), "the getters answer", outcome.What);
        Expect(outside == Proc::Color::Black(), "GetPixelColor is opaque black outside the picture");
        Expect(bytes > 0, "the history holds the bytes of its pictures");
        Expect(visible == listed, "GetVisibleShapeCount counts what GetVisibleShapes lists");
        Expect(contours && contours == again, "GetMaskContours gives the same object until the mask changes");
        Expect(!found, "FindEffectSettings finds no effect of an unknown class");
        Expect(!m_brushSize || (brush && brush->GetSize() == m_brushSize), "GetBrushSettings gives the brush set");
        // A blending tool takes a copy that carries the effects of SetPainterEffect: the tool stays the one chosen.
        Expect(!m_painter || (painter && painter->GetClassId() == m_painter->GetClassId()),
               "GetPainterSettings gives the tool chosen");
        Expect(session == m_editor.Setup.SessionName && folder == m_editor.Setup.SessionFolder,
               "the session's name and folder are those it was created with");

        // A shape that does not exist is refused with the index in the description.
        const Outcome pixels =
            Attempt("editor->GetShapeFrameIndex(" + std::to_string(shape) + ", kNoIndex); editor->GetShapeVideo(" +
                        std::to_string(shape) + ", kNoIndex);",
                    [&] {
                        Object().GetShapeFrameIndex(shape, kNoIndex);
                        Object().GetShapeVideo(shape, kNoIndex);
                    });
        Expect(pixels.Threw == (shape >= shapes), "a shape that does not exist is refused, and only such a shape",
               pixels.What);
        if (shape >= shapes)
            ExpectNamedRefusal(pixels, LumetraError::InvalidInput, std::to_string(shape),
                               "a shape that does not exist throws InvalidInput, naming the index");
        AskPolygons(model, call);
        Settle({}, false);
    }

    /// Saves the picture in a format, to a file or in memory, or to a folder that is not there, which fails.
    void SaveImage(const HostCall& call)
    {
        constexpr const char* kFormats[] = {"png", "jpg", "bmp", "tif"};
        const char* format = kFormats[call.B % std::size(kFormats)];
        const bool missing = call.C % 5 == 0;
        const ioPath file = m_editor.Folder / ioPath(missing ? "absent/picture." + std::string(format)
                                                             : "picture." + std::string(format));
        const SettingsSave settings = SaveTo(file);
        const std::string settingsCode =
            std::string("SettingsSave save; save.SetFileName((editor.Folder / ") + (missing ? "\"absent\" / " : "") +
            "\"picture." + format + "\").utf8string()); save.SetFileExt(\"" + format +
            "\"); save.SetCodecID(Tavrin::FormatHelper::GetFormatDescriptionForExtension(\"" + format +
            "\", false).CodecID);";
        if (call.D % 3 == 0) {
            // In memory: the encoded bytes come back, and nothing about the document changes.
            ICoreEventHandler::SavedEvent result;
            const Outcome outcome =
                Attempt("{ " + settingsCode +
                            " ICoreEventHandler::SavedEvent result; "
                            "editor->GetIO().SaveToFile(result, editor->GetVideo(), save); }",
                        [&] { Object().GetIO().SaveToFile(result, Object().GetVideo(), settings); });
            Expect(!outcome.Refused() && result.Blob && result.Blob->GetSize() > 0,
                   "SaveToFile encodes the picture in memory", outcome.What);
            CheckFileInfo();
            Settle({}, false);
            return;
        }
        const bool wasSaved = Object().GetIO().IsSaved();
        ILumetraIO::SaveStatus status = ILumetraIO::SaveStatus::Failed;
        const Outcome outcome = Attempt("{ " + settingsCode + " editor->GetIO().Save(save); }",
                                        [&] { status = Object().GetIO().Save(settings); });
        if (missing) {
            Expect(status == ILumetraIO::SaveStatus::FileError && outcome.Errors.size() == 1 &&
                       outcome.Errors[0].starts_with("SAVE") && Object().GetIO().IsSaved() == wasSaved,
                   "a save to a folder that is not there gives FileError and one \"SAVE\" event, and leaves IsSaved",
                   outcome.What);
        } else {
            Expect(status == ILumetraIO::SaveStatus::Saved && !outcome.Refused() && file.exists(),
                   "an image saves to its file", outcome.What);
            Expect(Object().GetIO().IsSaved(), "after an image save the document is saved");
            SavedAs(file, format);
        }
        CheckFileInfo();
        Settle({}, false);
    }

    /// The model's position as it stands, inside a transaction too.
    const Snapshot& Shown() const { return m_depth > 0 ? m_last : m_positions[m_current]; }

    /// What a call that the model can compute must show next, from the model's picture of where the history stands;
    /// null where it cannot say. Effects act only inside a selection, which the model does not blend.
    Proc::ConstFramePtr Expected(const Prediction& predict) const
    {
        const Snapshot& shown = Shown();
        const Proc::ConstFramePtr from = PictureOf(shown);
        return predict && from && shown.Mask == 0 ? predict(from) : nullptr;
    }

    /// After a call whose picture the model computed: it ran, and shows exactly that picture, which the model now
    /// holds for the new step, so that every later undo, redo, reset or rollback to it is checked against it.
    void ExpectPicture(const Outcome& outcome, const Proc::ConstFramePtr& expected)
    {
        if (!expected)
            return;
        Expect(!outcome.Refused(), "an effect that the model can compute runs", outcome.What);
        const FramePtr shown = Object().GetVideo();
        Expect(shown && HashOf(shown) == HashOf(expected),
               "an effect shows what it makes of the picture of the step it was applied to",
               shown ? Difference(expected, shown) : std::string("no picture"));
        m_pictures[HashOf(expected)] = expected;
    }

    /// A call refused by an exception of `code`, whose description names `name`, and no error event.
    static void ExpectNamedRefusal(const Outcome& outcome, LumetraError code, const std::string& name,
                                   const std::string& check)
    {
        Expect(outcome.Threw && outcome.ThrownCode == code && outcome.What.find(name) != std::string::npos &&
                   outcome.Errors.empty(),
               check, outcome.What);
    }

    /// A call refused, not thrown, by one error event of this name.
    static void ExpectEvent(const Outcome& outcome, const std::string& name, const std::string& check)
    {
        Expect(!outcome.Threw && outcome.Errors.size() == 1 && outcome.Errors[0].starts_with(name), check,
               outcome.Errors.empty() ? outcome.What : outcome.Errors[0]);
    }

    /// A polygon inside the picture selects something; one wholly outside it gives null.
    void AskPolygons(const Snapshot& model, const HostCall& call)
    {
        const int w = static_cast<int>(model.Width), h = static_cast<int>(model.Height);
        // A triangle with an inside: two corners on the top edge, the third below it.
        const int x = static_cast<int>(call.D % model.Width), y = std::max(2, static_cast<int>(call.E % model.Height));
        const IMaskContours::Contour inside{{0, 0}, {w - 1, 0}, {x, y}};
        const IMaskContours::Contour outside{{w + 5, h + 5}, {w + 20, h + 5}, {w + 9, h + 30}};
        Ptr<IMaskContours> in, out;
        const Outcome outcome =
            Attempt("editor->GetPolygonContours({{0, 0}, {" + std::to_string(w - 1) + ", 0}, {" + std::to_string(x) +
                        ", " + std::to_string(y) + "}}); editor->GetPolygonContours(outside);",
                    [&] {
                        in = Object().GetPolygonContours(inside);
                        out = Object().GetPolygonContours(outside);
                    });
        const bool hasInside = w >= 3 && y < h;
        Expect(!outcome.Refused() && (in || !hasInside) && !out,
               "GetPolygonContours selects a polygon's inside in the picture, and gives null for one outside it",
               outcome.What);
    }

    /// A call refused as the headers say: thrown, with LumetraError::InvalidInput, and no error event.
    static void ExpectInvalidInput(const Outcome& outcome, const std::string& check)
    {
        Expect(outcome.Threw && outcome.ThrownCode == LumetraError::InvalidInput && outcome.Errors.empty(), check,
               outcome.What);
    }

    /// The effects run on the host's own frames, on the calling thread: the first frame becomes the result, and the
    /// history does not change. A null effect is thrown at once and leaves the frame.
    void RunOnFrames(const HostCall& call)
    {
        Prediction predict;
        const auto [effects, code] = SimpleEffect(call.A, predict);
        const Proc::ConstFramePtr from = PictureOf(Shown());
        if (!from)
            return;
        std::vector<FramePtr> frames{from->Copy(Proc::CopyMode::Deep)};
        const bool withNull = call.B % 4 == 0;
        const bool converted = call.C % 2 == 0;
        const auto mode = converted ? ILumetraDrawer::ApplyEffectMode::Converted : ILumetraDrawer::ApplyEffectMode::Raw;
        const Outcome outcome = Attempt(
            std::string("{ std::vector<FramePtr> frames{editor->GetVideo()->Copy(Proc::CopyMode::Deep)}; ") +
                (withNull ? "editor->ApplyEffect(frames, Ptr<const IEffectSettings>(), "
                          : "editor->ApplyEffect(frames, " + code + ", ") +
                (converted ? "ILumetraDrawer::ApplyEffectMode::Converted" : "ILumetraDrawer::ApplyEffectMode::Raw") +
                "); }",
            [&] {
                if (withNull)
                    Object().ApplyEffect(frames, Ptr<const IEffectSettings>(), mode);
                else
                    Object().ApplyEffect(frames, effects, mode);
            });
        if (withNull) {
            ExpectInvalidInput(outcome, "ApplyEffect on frames refuses a null effect with InvalidInput");
            Expect(frames.size() == 1 && HashOf(frames[0]) == HashOf(from), "a refused run leaves the frame",
                   std::to_string(frames.size()) + " frames");
        } else {
            Expect(!outcome.Refused(), "effects that the model can compute run on the host's frames", outcome.What);
            // Left raw, the result may come in the effects' own format: its colours are what counts.
            const Proc::ConstFramePtr expected = predict(from);
            const Proc::ConstFramePtr result =
                frames.empty() || !frames[0] ? nullptr : Converted(frames[0], expected->GetPixelFormat());
            Expect(result && HashOf(result) == HashOf(expected) &&
                       (!converted || frames[0]->GetPixelFormat() == expected->GetPixelFormat()),
                   "ApplyEffect on frames gives what the effects make of the first, in the display format if asked",
                   std::to_string(frames.size()) + " frames; " +
                       (result ? Difference(expected, frames[0]) : std::string("no frame")));
        }
        Settle(outcome, false);
    }

    /// An effect that does not wait, and a second request right behind it. The second either finds the first still
    /// running, and is dropped with one Busy error event, or runs after it: one step or two, each of which the model
    /// computes. The object's own wait for a running effect, in the next call, bounds the wait.
    void NoWait(const HostCall& call)
    {
        Prediction first, second;
        auto [effects, code] = SimpleEffect(call.A, first);
        const auto [next, nextCode] = SimpleEffect(call.B, second);
        effects.SetWaitApply(false);
        const Proc::ConstFramePtr once = Expected(first);
        const Proc::ConstFramePtr twice = once ? second(once) : nullptr;
        const Outcome outcome = Attempt("{ auto effects = " + code +
                                            "; effects.SetWaitApply(false); editor->ApplyEffect(effects); "
                                            "editor->ApplyEffect(" +
                                            nextCode + "); }",
                                        [&] {
                                            Object().ApplyEffect(effects);
                                            Object().ApplyEffect(next);
                                        });
        Expect(!outcome.Threw, "a request while an effect runs is answered by an event, not thrown", outcome.What);
        const bool busy = outcome.Codes.size() == 1 && outcome.Codes[0] == LumetraError::Busy;
        Expect(busy || outcome.Errors.empty(), "a dropped request gives one error event, of Busy",
               std::to_string(outcome.Errors.size()) + " error events");
        if (m_depth == 0) {
            const auto applied = std::ranges::count(outcome.Frames, ChangeCode::Applied);
            Expect(applied == (busy ? 1 : 2), "each run that is not dropped ends with one Applied event",
                   std::to_string(applied) + " Applied events");
        }
        if (once) {
            const FramePtr shown = Object().GetVideo();
            const Proc::ConstFramePtr& expected = busy ? once : twice;
            Expect(HashOf(shown) == HashOf(expected),
                   busy ? "a dropped request changes nothing" : "a second request runs on the first one's result",
                   Difference(expected, shown));
            m_pictures[HashOf(once)] = once;
            m_pictures[HashOf(twice)] = twice;
        }
        Outcome settled = outcome;
        settled.Errors.clear();
        Settle(settled, true, busy ? 1 : 2);
    }

    /// A progress controller that hears an effect run begin and end, and may ask it to stop as it begins: it then
    /// either stops, with a Stopped event and no step, or ends as it would have.
    void Progress(const HostCall& call)
    {
        struct Controller final : Core::ProgressController
        {
            bool StopAtStart = false;
            std::mutex Mutex;
            std::vector<NotifyEvent> Heard;
            void Notify(NotifyEvent event) override
            {
                Core::ProgressController::Notify(event);
                {
                    const std::lock_guard lock(Mutex);
                    Heard.push_back(event);
                }
                if (StopAtStart && event == NotifyEvent::Started)
                    RequestStop();
            }
        };
        const Ptr<Controller> controller(new Controller);
        controller->StopAtStart = call.C % 2 == 0;
        Prediction predict;
        const auto [effects, code] = SimpleEffect(call.A, predict);
        const Proc::ConstFramePtr expected = Expected(predict);
        Attempt("editor->SetProgressController(controller); // Stops at the start: " +
                    std::string(controller->StopAtStart ? "yes" : "no"),
                [&] { Object().SetProgressController(controller); });
        const Outcome outcome = Attempt("editor->ApplyEffect(" + code + ");", [&] { Object().ApplyEffect(effects); });
        Attempt("editor->SetProgressController(nullptr);", [&] { Object().SetProgressController(nullptr); });
        std::vector<Core::IProgressController::NotifyEvent> heard;
        {
            const std::lock_guard lock(controller->Mutex);
            heard = controller->Heard;
        }
        using Event = Core::IProgressController::NotifyEvent;
        Expect(!heard.empty() && heard.front() == Event::Started, "a controller hears an effect run begin");
        const bool stopped = std::ranges::count(heard, Event::Stopped) > 0;
        Expect(controller->StopAtStart || !stopped, "a run that nobody stops is not stopped");
        if (m_depth == 0)
            Expect(std::ranges::count(outcome.Frames, stopped ? ChangeCode::Stopped : ChangeCode::Applied) == 1,
                   "a run ends with one event that says how, as the controller heard it");
        if (stopped) {
            Settle(outcome, false);
            return;
        }
        ExpectPicture(outcome, expected);
        Settle(outcome);
    }

    /// A handler that asks the getters when a run is applied and may start the next effect, which is then not waited
    /// for: it sees the new step and its picture, and the effect it starts runs on that picture as a step of its own.
    void FromHandler(const HostCall& call)
    {
        if (m_depth > 0)
            return; // A transaction holds the events back until it ends.
        struct Handler final : DrawerEventHandler
        {
            std::function<void(ChangeCode)> Act;
            void HandleFrame(const DrawerEventFrame& event) override { Act(event.Code); }
        };
        Prediction first, second;
        const auto [effects, code] = SimpleEffect(call.A, first);
        const auto [next, nextCode] = SimpleEffect(call.B, second);
        const bool startNext = call.C % 2 == 0;
        const Proc::ConstFramePtr once = Expected(first);
        const Proc::ConstFramePtr twice = once ? second(once) : nullptr;
        const std::uint32_t step = m_positions[m_current].Step;
        std::mutex mutex;
        std::vector<std::pair<std::uint32_t, std::uint64_t>> seen;
        Handler handler;
        handler.Act = [&](ChangeCode change) {
            if (change != ChangeCode::Applied)
                return;
            const std::lock_guard lock(mutex);
            seen.emplace_back(Object().GetCurrentIndex(), HashOf(Object().GetVideo()));
            if (startNext && seen.size() == 1)
                Object().ApplyEffect(next);
        };
        Object().RegisterDrawerEventHandler(&handler);
        const Outcome outcome =
            Attempt("// A handler asks GetCurrentIndex and GetVideo at Applied" +
                        std::string(startNext ? ", and then calls editor->ApplyEffect(" + nextCode + ")" : "") +
                        ".\neditor->ApplyEffect(" + code + ");",
                    [&] { Object().ApplyEffect(effects); });
        Object().UnregisterDrawerEventHandler(&handler);
        // The handler takes `mutex` under the object's lock: read what it saw without holding both the other way.
        std::vector<std::pair<std::uint32_t, std::uint64_t>> heard;
        {
            const std::lock_guard lock(mutex);
            heard = seen;
        }
        Expect(!outcome.Refused() && heard.size() == (startNext ? 2U : 1U),
               "a handler hears Applied once for each run, the one it started too",
               std::to_string(heard.size()) + " Applied events heard; " + outcome.What);
        Expect(heard[0].first == step + 1 && (!once || heard[0].second == HashOf(once)),
               "a handler at Applied sees the new step and its picture");
        if (startNext)
            Expect(heard[1].first == step + 2 && (!twice || heard[1].second == HashOf(twice)),
                   "an effect that a handler starts runs on the picture of the step it heard of");
        if (once) {
            m_pictures[HashOf(once)] = once;
            m_pictures[HashOf(twice)] = twice;
            Expect(HashOf(Object().GetVideo()) == HashOf(startNext ? twice : once),
                   "after the runs the picture is that of the last");
        }
        Settle(outcome, true, startNext ? 2 : 1);
    }

    /// Whether every pixel is opaque, so that dropping alpha changes no colour.
    static bool Opaque(const Proc::ConstFramePtr& frame)
    {
        const PixFmtDescription& format = frame->GetFormatDescription();
        if (!format.HasAlpha())
            return true;
        const Proc::ConstPlane plane = frame->GetPlane();
        for (std::uint32_t y = 0; y < plane.Height; ++y)
            for (std::uint32_t x = 0; x < frame->GetWidth(); ++x)
                if (plane.Row(y)[x * static_cast<std::size_t>(format.BytesPerPixel) + format.Alpha] != 255)
                    return false;
        return true;
    }

    /// Pictures handed out in another format show the same colours, and the display format comes back as it was.
    void Colorspace(const HostCall& call)
    {
        const Proc::ConstFramePtr model = PictureOf(Shown());
        if (!model)
            return;
        constexpr PixFmt kFormats[] = {PixFmt::Bgra, PixFmt::Rgba, PixFmt::Rgb, PixFmt::Bgr};
        const PixFmt format = kFormats[call.A % std::size(kFormats)];
        const bool keepsAlpha = PixFmtDescription::Find(format)->HasAlpha();
        FramePtr shown;
        const Outcome outcome = Attempt(
            "editor->SetColorspaceSettings(Proc::SettingsColorspaceConverter(PixFmt(" +
                std::to_string(static_cast<int>(format)) + "), " + (keepsAlpha ? "true" : "false") +
                ")); editor->GetVideo(); editor->SetColorspaceSettings(Proc::SettingsColorspaceConverter(PixFmt::Argb, "
                "true));",
            [&] {
                Object().SetColorspaceSettings(Proc::SettingsColorspaceConverter(format, keepsAlpha));
                shown = Object().GetVideo();
                Object().SetColorspaceSettings(Proc::SettingsColorspaceConverter(PixFmt::Argb, true));
            });
        Expect(!outcome.Refused() && shown && shown->GetPixelFormat() == format,
               "SetColorspaceSettings sets the format that pictures are handed out in", outcome.What);
        // Alpha that is dropped is laid on the pad colour, which the model does not blend.
        if (keepsAlpha || Opaque(model)) {
            const Proc::ConstFramePtr expected = Converted(model, format);
            Expect(HashOf(shown) == HashOf(expected), "a picture in another format shows the same colours",
                   Difference(expected, shown));
        }
        Settle(outcome, false);
    }

    /// How many steps the history has, as the model knows it.
    std::uint32_t StepCount() const
    {
        std::uint32_t count = 0;
        for (const Snapshot& position : m_positions)
            count = std::max(count, position.Step + 1);
        return count;
    }

    /// The first position that shows a step: every position of a step shows its picture. A step inside an undo step
    /// that holds several, as a stroke may, is no position.
    const Snapshot* PositionOf(std::uint32_t step) const
    {
        for (const Snapshot& position : m_positions)
            if (position.Step == step)
                return &position;
        return nullptr;
    }

    /// The position whose mask a step keeps when the history stands elsewhere: the last one reached before the
    /// current position, or the first one after it, where undoing left the step.
    const Snapshot& MaskPositionOf(std::uint32_t step) const
    {
        const Snapshot& current = m_positions[m_current];
        if (step == current.Step)
            return current;
        if (step < current.Step) {
            for (std::size_t i = m_current + 1; i-- > 0;)
                if (m_positions[i].Step == step)
                    return m_positions[i];
        }
        return *PositionOf(step);
    }

    /// After a Reset outside a transaction: a step that does not exist is refused with a "RESET" event; another adds a
    /// step that shows the picture of the step gone back to.
    void ExpectReset(const Outcome& outcome, std::uint32_t index)
    {
        const std::uint32_t count = StepCount();
        const bool exists = index == kNoIndex || index < count;
        Expect(exists != outcome.Refused(), "Reset is refused exactly for a step that does not exist",
               "step " + std::to_string(index) + " of " + std::to_string(count));
        if (!exists)
            ExpectEvent(outcome, "RESET", "a Reset to a step that does not exist is one \"RESET\" error event");
        const Snapshot& current = m_positions[m_current];
        if (!exists || index == current.Step || (index == kNoIndex && current.Step == 0))
            return;
        const Snapshot* position = PositionOf(index == kNoIndex ? 0 : index);
        if (!position)
            return;
        const Snapshot& source = *position;
        const Snapshot now = Observe();
        Expect(now.Step == current.Step + 1 && now.Picture == source.Picture && now.Effective == source.Effective,
               "Reset adds a step that shows the picture of the step gone back to",
               "expected step " + std::to_string(current.Step + 1) + " like " + source.Describe() + "\ngot " +
                   now.Describe());
    }

    /// What the current step's mask history showed at `maskIndex`, where the model knows it: the positions of the
    /// current step that lead up to the current one hold that history. State 0 selects nothing.
    std::optional<Snapshot> MaskStateOf(std::uint32_t maskIndex) const
    {
        if (m_depth > 0 || maskIndex >= m_positions[m_current].MaskStep)
            return std::nullopt;
        if (maskIndex == 0)
            return Snapshot{};
        for (std::size_t i = m_current + 1; i-- > 0 && m_positions[i].Step == m_positions[m_current].Step;)
            if (m_positions[i].MaskStep == maskIndex)
                return m_positions[i];
        return std::nullopt;
    }

    void UndoAll()
    {
        Say("while (editor->CanUndo()) editor->Undo();");
        std::size_t n = 0;
        while (Object().CanUndo()) {
            Expect(n++ < m_positions.size() + 1000, "while (CanUndo()) Undo(); ends");
            Object().Undo();
        }
        m_editor.Log.Take();
    }

    static Proc::CropInfo RectIn(const Conf::FrameInfo& size, const HostCall& call)
    {
        const auto at = [](std::uint32_t side, std::uint32_t share) { return side * (share % 101) / 100; };
        std::uint32_t left = at(size.Width, call.A), right = at(size.Width, call.B);
        std::uint32_t top = at(size.Height, call.C), bottom = at(size.Height, call.D);
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
        left = std::min(left, size.Width - 1);
        top = std::min(top, size.Height - 1);
        return {left, std::max(right, left + 1), top, std::max(bottom, top + 1)};
    }

    int Coordinate(std::uint32_t side, std::uint32_t value) const
    {
        if (value % 17 == 0)
            return kNone;
        return static_cast<int>(value % (side + 20)) - 10;
    }

    /// The effects of a request: several kinds, some with settings that their effect refuses.
    /// `predict`, where given, gets what the effects make of a picture when the model can compute it.
    std::pair<EffectsSettings, std::string> EffectsFor(std::uint32_t choice, std::uint32_t value,
                                                       Prediction* predict = nullptr) const
    {
        const Conf::FrameInfo size = Size();
        Prediction ignored;
        Prediction& prediction = predict ? *predict : ignored;
        switch (choice % 9) {
        case 0:
            return SimpleEffect(value, prediction);
        case 1: {
            Proc::SettingsEffectBlur blur;
            const double deviation = value % 5 == 0 ? -1.0 : 0.5 + value % 4;
            blur.SetDevX(deviation);
            blur.SetDevY(deviation);
            std::ostringstream code;
            code << "[] { Proc::SettingsEffectBlur blur; blur.SetDevX(" << deviation << "); blur.SetDevY(" << deviation
                 << "); return EffectsOf(blur); }()";
            return {EffectsOf(blur), code.str()};
        }
        case 2: {
            Proc::SettingsEffectPosterize posterize;
            const int levels = value % 4 == 0 ? 1 : 2 + value % 6;
            posterize.SetColorsNumber(levels);
            return {EffectsOf(posterize), "[] { Proc::SettingsEffectPosterize posterize; posterize.SetColorsNumber(" +
                                              std::to_string(levels) + "); return EffectsOf(posterize); }()"};
        }
        case 3: {
            // A crop, sometimes reaching out of the picture.
            const std::uint32_t x = value % (size.Width / 2 + 1), y = (value / 7) % (size.Height / 2 + 1);
            const std::uint32_t w = 1 + (value / 3) % size.Width, h = 1 + (value / 5) % size.Height;
            std::ostringstream code;
            code << "EffectsOf(Proc::SettingsEffectCrop(" << x << ", " << y << ", " << w << ", " << h << "))";
            prediction = [=](const Proc::ConstFramePtr& from) { return Cropped(from, x, y, w, h); };
            return {EffectsOf(Proc::SettingsEffectCrop(x, y, w, h)), code.str()};
        }
        case 4: {
            const std::uint32_t w = value % 11 == 0 ? 0 : 8 + value % 120, h = 6 + (value / 3) % 90;
            std::ostringstream code;
            code << "EffectsOf(Proc::SettingsResizer({" << w << ", " << h
                 << "}, Proc::SettingsResizer::ResizeMode::Exact))";
            return {EffectsOf(Proc::SettingsResizer({w, h}, Proc::SettingsResizer::ResizeMode::Exact)), code.str()};
        }
        case 5: {
            Proc::SettingsEffectTranspose turn;
            const int turns = 1 + static_cast<int>(value % 3);
            for (int i = 0; i < turns; ++i)
                turn.AddAngle90();
            prediction = [=](const Proc::ConstFramePtr& from) { return Turned(from, turns); };
            return {EffectsOf(turn), "[] { Proc::SettingsEffectTranspose turn; for (int i = 0; i < " +
                                         std::to_string(turns) +
                                         "; ++i) turn.AddAngle90(); return EffectsOf(turn); }()"};
        }
        case 6:
            // A list that holds a null effect: see kApplyEffect.
            return {EffectsOf(Proc::SettingsEffectNegateVideo()), ""};
        case 7: {
            Proc::SettingsEffectBlur blur;
            blur.SetDevX(1.5);
            blur.SetDevY(1.5);
            return {EffectsOf(Proc::SettingsEffectNegateVideo(), blur),
                    "[] { Proc::SettingsEffectBlur blur; blur.SetDevX(1.5); blur.SetDevY(1.5); return "
                    "EffectsOf(Proc::SettingsEffectNegateVideo(), blur); }()"};
        }
        default: {
            EffectsSettings effects;
            effects.PackageSettings().SetBlendSource(static_cast<int>(value % 101));
            return {effects, "[] { EffectsSettings effects; effects.PackageSettings().SetBlendSource(" +
                                 std::to_string(value % 101) + "); return effects; }()"};
        }
        }
    }

    /// An effect whose every pixel the model computes: a negative, a grey, or a flip.
    static std::pair<EffectsSettings, std::string> SimpleEffect(std::uint32_t value, Prediction& prediction)
    {
        switch (value % 5) {
        case 0:
            prediction = Negated;
            return {EffectsOf(Proc::SettingsEffectNegateVideo()), "EffectsOf(Proc::SettingsEffectNegateVideo())"};
        case 1:
            prediction = GreenGrey;
            return {EffectsOf(Proc::SettingsEffectGrayscale(Proc::SettingsEffectGrayscale::Method::Green)),
                    "EffectsOf(Proc::SettingsEffectGrayscale(Proc::SettingsEffectGrayscale::Method::Green))"};
        default: {
            const bool leftRight = value % 5 != 3, topBottom = value % 5 != 2;
            Proc::SettingsEffectFlip flip;
            flip.SetHorizontalFlip(leftRight);
            flip.SetVerticalFlip(topBottom);
            prediction = [=](const Proc::ConstFramePtr& from) { return Flipped(from, leftRight, topBottom); };
            return {EffectsOf(flip), std::string("[] { Proc::SettingsEffectFlip flip; flip.SetHorizontalFlip(") +
                                         (leftRight ? "true" : "false") + "); flip.SetVerticalFlip(" +
                                         (topBottom ? "true" : "false") + "); return EffectsOf(flip); }()"};
        }
        }
    }

    /// The mask of a rectangle, sometimes of another size than the picture.
    std::pair<FramePtr, std::string> MaskFor(const HostCall& call, Proc::CropInfo& rect) const
    {
        Conf::FrameInfo size = Size();
        if (call.E % 13 == 0) {
            size.Width += 3;
            size.Height = size.Height > 3 ? size.Height - 2 : size.Height + 2;
        }
        rect = RectIn(size, call);
        const std::uint8_t value = call.E % 3 == 0 ? 128 : 255;
        std::ostringstream code;
        code << "MakeMask(" << size.Width << ", " << size.Height << ", " << Rect(rect) << ", " << int(value) << ")";
        return {MakeMask(size.Width, size.Height, rect, value), code.str()};
    }

    ShapeInfo NewShape(std::uint32_t choice, std::uint32_t value, std::string& code) const
    {
        const double x = (value % 100) / 100.0, y = ((value / 100) % 100) / 100.0;
        std::ostringstream made;
        ShapeInfo shape;
        switch (choice % 4) {
        case 0:
            shape = RectangleInfo::Create(IToolsId::Value::NONE);
            made << "ShapeInfo shape = RectangleInfo::Create(IToolsId::Value::NONE);";
            break;
        case 1:
            shape = LineInfo::Create(IToolsId::Value::NONE);
            made << "ShapeInfo shape = LineInfo::Create(IToolsId::Value::NONE);";
            break;
        case 2:
            shape = EllipseInfo::Create(IToolsId::Value::NONE);
            made << "ShapeInfo shape = EllipseInfo::Create(IToolsId::Value::NONE);";
            break;
        default:
            shape = GroupInfo::Create(IToolsId::Value::NONE);
            shape->ToGroupInfo().Rendering.Items.push_back(LineInfo::Create(IToolsId::Value::NONE));
            made << "ShapeInfo shape = GroupInfo::Create(IToolsId::Value::NONE); "
                    "shape->ToGroupInfo().Rendering.Items.push_back(LineInfo::Create(IToolsId::Value::NONE));";
            break;
        }
        shape->MoveTo({x, y});
        made << " shape->MoveTo({" << x << ", " << y << "});";
        code = made.str();
        return shape;
    }

    static ShapeType KindsOf(std::uint32_t value)
    {
        constexpr ShapeType kinds[] = {ShapeType::All, ShapeType::Rectangle, ShapeType::Line, ShapeType::Group,
                                       ShapeType::Ellipse | ShapeType::Line};
        return kinds[value % std::size(kinds)];
    }

    static std::string KindsCode(std::uint32_t value)
    {
        constexpr const char* kinds[] = {"ShapeType::All", "ShapeType::Rectangle", "ShapeType::Line",
                                         "ShapeType::Group", "ShapeType::Ellipse | ShapeType::Line"};
        return kinds[value % std::size(kinds)];
    }

    /// Chooses a tool, and the effects that its stroke is given.
    std::pair<EffectsSettings, std::string> ChooseTool(std::uint32_t choice)
    {
        const char* key = kTools[choice % std::size(kTools)];
        const Ptr<ISettingsPainter> settings = ISettingsPainter::CreatePainterSettings(key);
        std::string code =
            std::string("{ Ptr<ISettingsPainter> tool = ISettingsPainter::CreatePainterSettings(\"") + key + "\");";
        if (auto* face = dynamic_cast<SettingsPainterFace*>(settings.get())) {
            face->SetFaces({Proc::Face()});
            code += " dynamic_cast<SettingsPainterFace&>(*tool).SetFaces({Proc::Face()});";
        }
        EffectsSettings effects = EffectsOf(Proc::SettingsEffectNegateVideo());
        std::string effectsCode = "EffectsOf(Proc::SettingsEffectNegateVideo())";
        if (dynamic_cast<SettingsPainterEffectsPackageWithBrush*>(settings.get())) {
            SettingsEffectMaskBlender package;
            package.SetForegroundEffects(effects.EffectsConst());
            package.SetUseExternalMask(true);
            effects = EffectsOf(package);
            effectsCode = "[] { SettingsEffectMaskBlender package; "
                          "package.SetForegroundEffects(EffectsOf(Proc::SettingsEffectNegateVideo()).EffectsConst()); "
                          "package.SetUseExternalMask(true); return EffectsOf(package); }()";
        }
        if (choice % 3 == 0) {
            effects.PackageSettings().SetBlendSource(60);
            effectsCode = "[] { auto effects = " + effectsCode +
                          "; effects.PackageSettings().SetBlendSource(60); return effects; }()";
        }
        Attempt(code + " editor->SetPainterSettings(tool); }", [&] { Object().SetPainterSettings(settings); });
        m_painter = settings;
        return {effects, effectsCode};
    }

    /// Asks for the pixels of every state of every shape, as a host that draws them all does. After a restore they are
    /// read from their records, and then stay in memory until the history holds far more than this host makes, so
    /// that, like the pictures of the steps that the walk through the history read, they outlive the session folder.
    void LoadShapePixels()
    {
        Say("// Every state of every shape: editor->GetShapeVideo(shape, state).");
        const std::uint64_t shapes = Object().GetShapeCount(ShapeType::All);
        for (std::uint32_t shape = 0; shape < shapes; ++shape)
            for (std::uint32_t state = 0;; ++state) {
                try {
                    Object().GetShapeVideo(shape, state);
                } catch (const LumetraException&) {
                    break; // Past its last state.
                }
            }
    }

    /// The file getters against the model: the opened file and what it was encoded with, the settings of the last save
    /// that wrote an image, whether they name a format that can be read but not written, and the opened file's
    /// metadata, which nothing that the host does afterwards changes.
    void CheckFileInfo() const
    {
        const ILumetraIO& io = static_cast<const ILumetra&>(Object()).GetIO();
        Expect(io.GetFilePath() == m_editor.Setup.File, "GetFilePath names the opened file",
               io.GetFilePath().utf8string());
        const Ptr<const Conf::IFormatCodecVideo>& codec = io.GetFormatCodec();
        Expect(codec && codec->GetCodecID() == m_openedCodec,
               "GetFormatCodec gives what the opened file was encoded with",
               codec ? codec->GetCodecID() : std::string("null"));
        const SettingsSave& saved = io.GetSettingsSave();
        Expect(&saved == &Object().GetIO().GetSettingsSave(), "GetSettingsSave gives the same settings, const or not");
        Expect(saved.GetFileName() == m_saveAs.Name && saved.GetFileExt() == m_saveAs.Ext &&
                   saved.GetCodecID() == m_saveAs.Codec,
               "GetSettingsSave gives those of the last save, and at first the opened file's name and format",
               "expected " + m_saveAs.Describe() + ", got " +
                   SaveTarget{saved.GetFileName(), saved.GetFileExt(), saved.GetCodecID()}.Describe());
        const bool readOnly = Tavrin::FormatHelper::GetFormatDescriptionForCodec(m_saveAs.Codec, false).Record.ReadOnly;
        Expect(io.IsFormatFlagSet() == readOnly,
               "IsFormatFlagSet tells whether the save settings name a format that can be read but not written");
        const MetadataSettings& metadata = io.GetMetadataSettings();
        Expect(&metadata == &Object().GetIO().GetMetadataSettings(),
               "GetMetadataSettings gives the same metadata, const or not");
        Expect(MetadataOf(metadata) == m_metadata, "the opened file's metadata stay as they were opened");
    }

    static std::string MetadataOf(const MetadataSettings& metadata)
    {
        return Core::PropertySerializer::ToJson(Save(metadata));
    }

    /// After a save that wrote an image: it is the last save.
    void SavedAs(const ioPath& file, const std::string& extension)
    {
        m_saveAs = {file.utf8string(), extension,
                    Tavrin::FormatHelper::GetFormatDescriptionForExtension(extension, false).CodecID};
    }

    /// Registers a handler through GetEventHandlerRegistrator, and unregisters it when it goes, whatever happened.
    template <class Handler>
    class Registration
    {
    public:
        Registration(ILumetraEventHandlerRegistrator& registrator, Handler& handler)
            : m_registrator(registrator), m_handler(handler)
        {
            Register();
        }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration() { Unregister(); }

        void Register()
        {
            if constexpr (std::is_base_of_v<ICoreEventHandler, Handler>)
                m_registrator.RegisterCoreEventHandler(&m_handler);
            else
                m_registrator.RegisterDrawerEventHandler(&m_handler);
        }
        void Unregister()
        {
            if constexpr (std::is_base_of_v<ICoreEventHandler, Handler>)
                m_registrator.UnregisterCoreEventHandler(&m_handler);
            else
                m_registrator.UnregisterDrawerEventHandler(&m_handler);
        }

    private:
        ILumetraEventHandlerRegistrator& m_registrator;
        Handler& m_handler;
    };

    /// A second core handler, registered once or twice, hears each error once, and nothing after it is unregistered;
    /// a null handler is ignored. The error is that of reading a mask that is not there, which changes nothing.
    void CoreHandlers(const HostCall& call)
    {
        struct Handler final : ICoreEventHandler
        {
            std::mutex Mutex;
            std::vector<std::string> Names;
            void OnThrow(const ThrowEvent& event) override
            {
                const std::lock_guard lock(Mutex);
                Names.push_back(event.Name);
            }
            void OnSaved(const SavedEvent&) override {}
            std::vector<std::string> Take()
            {
                const std::lock_guard lock(Mutex);
                return std::exchange(Names, {});
            }
        } extra;
        const bool twice = call.A % 2 == 0;
        ILumetraEventHandlerRegistrator& registrator = Object().GetEventHandlerRegistrator();
        Say(std::string("// A second core handler, registered through editor->GetEventHandlerRegistrator()") +
            (twice ? " twice" : "") + ", and a null one.");
        Registration<Handler> registration(registrator, extra);
        if (twice)
            registration.Register();
        registrator.RegisterCoreEventHandler(nullptr);
        const auto readAbsent = [&] {
            return Attempt("editor->GetIO().ReadMask(editor.Folder / \"absent.pgm\");",
                           [&] { Object().GetIO().ReadMask(m_editor.Folder / "absent.pgm"); });
        };
        const Outcome heard = readAbsent();
        const std::vector<std::string> first = extra.Take();
        Expect(heard.Errors.size() == 1 && first.size() == 1 && first[0] == "READ_MASK",
               "every core handler hears an error once, however often it was registered",
               std::to_string(heard.Errors.size()) + " and " + std::to_string(first.size()) + " events");
        Say("editor->GetEventHandlerRegistrator().UnregisterCoreEventHandler(&extra);");
        registration.Unregister();
        const Outcome after = readAbsent();
        Expect(after.Errors.size() == 1 && extra.Take().empty(),
               "an unregistered core handler hears no later event, and the others still do");
        Settle({}, false);
    }

    /// The range of a frame's alpha values, as the model works it out: empty without an alpha channel.
    static AlphaStatistics AlphaRangeOf(const Proc::ConstFramePtr& frame)
    {
        AlphaStatistics range;
        const PixFmtDescription& format = frame->GetFormatDescription();
        if (!format.HasAlpha())
            return range;
        const Proc::ConstPlane plane = frame->GetPlane();
        for (std::uint32_t y = 0; y < frame->GetHeight(); ++y)
            for (std::uint32_t x = 0; x < frame->GetWidth(); ++x) {
                const std::uint8_t alpha =
                    plane.Row(y)[x * static_cast<std::size_t>(format.BytesPerPixel) + format.Alpha];
                range.Min = std::min(range.Min, alpha);
                range.Max = std::max(range.Max, alpha);
            }
        return range;
    }

    static std::string Describe(const AlphaStatistics& range)
    {
        return "alpha " + std::to_string(range.Min) + " to " + std::to_string(range.Max);
    }

    /// Whether an answer of GetAlphaHelperResult gives the range of the frame, or, for a frame without an alpha
    /// channel or one whose alpha may have been left out on the way into the history, the empty range.
    static bool SameAlphaRange(const AlphaStatistics& got, const AlphaStatistics& expected, bool mayLackAlpha)
    {
        const bool empty = got.Min > got.Max;
        return (got.Min == expected.Min && got.Max == expected.Max) ||
               (empty && (expected.Min > expected.Max || (mayLackAlpha && expected.Min == 255)));
    }

    /// Previews of a host's frame, the alpha range of frames, the picture that the current step's package was applied
    /// to, and whether there is a mask or a background: none of it changes the history.
    void Previews(const HostCall& call)
    {
        const Snapshot& model = Shown();
        const Proc::ConstFramePtr picture = PictureOf(model);
        if (!picture)
            return;
        // With its alpha, which a cut-out may have given it even when the opened picture had none.
        const PixFmt format = PixFmt::Rgba;
        const FramePtr frame = Converted(picture, format);
        const std::uint32_t w = 1 + call.A % (2 * model.Width), h = 1 + call.B % (2 * model.Height);
        const unsigned seed = call.C % 1000 + 2;
        const FramePtr noise = NoiseFrame(call.D % 2 ? PixFmt::Rgba : PixFmt::Rgb, 9, 7, seed);
        const std::string package = Object().GetSettings(kNoIndex).SettingsEffects().PackageSettings().GetPackageName();
        FramePtr same, other, base, unknown, stepPreview;
        AlphaStatistics current, given;
        bool noMask = false;
        std::uint32_t baseStep = kNoIndex;
        bool background = false;
        const Outcome outcome = Attempt(
            "{ FramePtr frame = Converted(editor->GetVideo(), PixFmt::Rgba); editor->GetPreview(frame, {" +
                std::to_string(model.Width) + ", " + std::to_string(model.Height) + "}); editor->GetPreview(frame, {" +
                std::to_string(w) + ", " + std::to_string(h) +
                "}); } { ILumetraVideoProvider::PreviewOptions cut; cut.CropMode = "
                "ILumetraVideoProvider::PreviewOptions::Crop::AfterEffects; editor->GetPreviewWithSettings({}, {" +
                std::to_string(w) + ", " + std::to_string(h) +
                "}, cut, kNoIndex); } editor->HasNoMaskOrBackground(); editor->GetAlphaHelperResult(nullptr); "
                "editor->GetAlphaHelperResult(NoiseFrame(PixFmt::" +
                (call.D % 2 ? "Rgba" : "Rgb") + ", 9, 7, " + std::to_string(seed) +
                ")); editor->GetVideoPackageBase(\"no such package\"); editor->GetVideoPackageBase(\"" + package +
                "\");",
            [&] {
                same = Object().GetPreview(frame, {model.Width, model.Height});
                other = Object().GetPreview(frame, {w, h});
                ILumetraVideoProvider::PreviewOptions cut;
                cut.CropMode = ILumetraVideoProvider::PreviewOptions::Crop::AfterEffects;
                stepPreview = Object().GetPreviewWithSettings({}, {w, h}, cut, kNoIndex);
                noMask = Object().HasNoMaskOrBackground();
                background = Object().GetSettings(kNoIndex).GetBackgroundSettings() != nullptr;
                current = Object().GetAlphaHelperResult(nullptr);
                given = Object().GetAlphaHelperResult(noise);
                unknown = Object().GetVideoPackageBase("no such package");
                base = Object().GetVideoPackageBase(package);
                baseStep = Object().GetPackageIndex(package);
            });
        Expect(!outcome.Refused(), "the previews and getters answer", outcome.What);
        // A frame with a side shorter than the least side of a preview is enlarged to that and no further, and the
        // model does not say its pixels; but a preview of the current picture, cut to the size, is the one that
        // GetPreviewWithSettings gives of the current step, but for the rounding of another pixel format.
        const bool small = frame->GetWidth() < kLeastPreviewSide || frame->GetHeight() < kLeastPreviewSide;
        for (const auto& [preview, width, height] :
             {std::tuple{same, model.Width, model.Height}, std::tuple{other, w, h}})
            Expect(preview && (small ? preview->GetWidth() <= width && preview->GetHeight() <= height
                                     : preview->GetWidth() == width && preview->GetHeight() == height),
                   "a preview is scaled to cover the size asked for and cut to it",
                   preview ? std::to_string(preview->GetWidth()) + "x" + std::to_string(preview->GetHeight()) +
                                 " for " + std::to_string(width) + "x" + std::to_string(height)
                           : "null");
        const auto seen = [&](const FramePtr& preview) { return WithoutHiddenColours(Converted(preview, format)); };
        Expect(stepPreview && BytesApart(seen(stepPreview), seen(other), kRoundingTolerance) == 0,
               "a preview of the current picture is the preview of the current step, cut alike",
               stepPreview ? Difference(seen(stepPreview), seen(other)) : "null");
        Expect(noMask == (model.Mask == 0 && !background),
               "HasNoMaskOrBackground tells whether the current step has neither a selection nor a background",
               model.Describe());
        Expect(SameAlphaRange(current, AlphaRangeOf(picture), true),
               "GetAlphaHelperResult of null gives the alpha range of the current picture",
               "expected " + Describe(AlphaRangeOf(picture)) + ", got " + Describe(current));
        Expect(SameAlphaRange(given, AlphaRangeOf(noise), false),
               "GetAlphaHelperResult gives the alpha range of a frame, and an empty one without alpha",
               "expected " + Describe(AlphaRangeOf(noise)) + ", got " + Describe(given));
        Expect(!unknown, "GetVideoPackageBase is null for a package that the current step does not have");
        Expect((base != nullptr) == (baseStep != kNoIndex),
               "GetVideoPackageBase gives a picture exactly when GetPackageIndex names a step");
        const Snapshot* applied = base && m_depth == 0 ? PositionOf(baseStep) : nullptr;
        if (const Proc::ConstFramePtr expected = applied ? PictureOf(*applied) : nullptr)
            Expect(HashOf(Converted(base, expected->GetPixelFormat())) == HashOf(expected),
                   "GetVideoPackageBase gives the picture of the step that the package was applied to",
                   "step " + std::to_string(baseStep) + ": " +
                       Difference(expected, Converted(base, expected->GetPixelFormat())));
        Settle({}, false);
    }

    /// A grey picture of noise, as the host writes a background file by hand.
    static std::string GreyNoise(std::uint32_t width, std::uint32_t height, std::uint32_t seed)
    {
        std::string bytes(static_cast<std::size_t>(width) * height, '\0');
        std::uint32_t state = seed * 2654435761U + 1;
        for (char& byte : bytes) {
            state = state * 1664525U + 1013904223U;
            byte = static_cast<char>(state >> 24);
        }
        return bytes;
    }

    /// The picture of a background file shows the file's greys; it is kept once decoded, even when the file has gone.
    void ExpectBackground(const ioPath& file, const std::string& check)
    {
        const Background& expected = m_backgrounds.at(file.utf8string());
        FramePtr shown;
        const Outcome outcome = Attempt("editor->GetBackground().GetBackgroundVideo(editor.Folder / \"" +
                                            file.filename().utf8string() + "\");",
                                        [&] { shown = Object().GetBackground().GetBackgroundVideo(file); });
        Expect(!outcome.Refused() && shown && shown->GetWidth() == expected.Width &&
                   shown->GetHeight() == expected.Height,
               check, outcome.What);
        std::uint64_t differ = 0;
        for (std::uint32_t y = 0; y < expected.Height; ++y)
            for (std::uint32_t x = 0; x < expected.Width; ++x) {
                const auto grey = static_cast<std::uint8_t>(expected.Greys[y * expected.Width + x]);
                const Proc::Color colour = shown->GetPixel(x, y);
                differ += colour.Red != grey || colour.Green != grey || colour.Blue != grey;
            }
        Expect(differ == 0, check, std::to_string(differ) + " pixels differ");
    }

    void CheckBackgrounds(const std::string& check)
    {
        for (const auto& [file, background] : m_backgrounds)
            ExpectBackground(ioPath(file), check);
    }

    /// A background file, decoded and then removed, or one decoded before; or a cut-out merged into the picture.
    void BackgroundCall(const HostCall& call)
    {
        if (call.A % 3 == 0) {
            if (call.B % 2 == 0) {
                // A cut-out of the picture's size, as background removal leaves one.
                const Conf::FrameInfo size = Size();
                const unsigned seed = call.C % 1000 + 2;
                const FramePtr pixels = NoiseFrame(PixFmt::Rgba, size.Width, size.Height, seed);
                Settle(Attempt(
                    "editor->AddShape(ForegroundInfo::Create(IToolsId::Value::NONE), NoiseFrame(PixFmt::Rgba, " +
                        std::to_string(size.Width) + ", " + std::to_string(size.Height) + ", " + std::to_string(seed) +
                        "));",
                    [&] { Object().AddShape(ForegroundInfo::Create(IToolsId::Value::NONE), pixels); }));
            }
            Settle(Attempt("editor->GetBackground().MergeForeground();",
                           [&] { Object().GetBackground().MergeForeground(); }));
            return;
        }
        // A background decoded within a transaction goes with its rollback: only those decoded outside are kept.
        if (m_depth > 0 || (call.B % 3 == 0 && !m_backgrounds.empty())) {
            if (!m_backgrounds.empty()) {
                auto known = m_backgrounds.begin();
                std::advance(known, call.C % m_backgrounds.size());
                ExpectBackground(ioPath(known->first), "a background is kept once it has been decoded");
            }
            Settle({}, false);
            return;
        }
        const std::string name = "sky" + std::to_string(m_backgrounds.size()) + ".pgm";
        const ioPath file = m_editor.Folder / name;
        const Background background{1 + call.C % 40, 1 + call.D % 30,
                                    GreyNoise(1 + call.C % 40, 1 + call.D % 30, call.E)};
        Say("WriteText(editor.Folder / \"" + name + "\", \"P5 " + std::to_string(background.Width) + " " +
            std::to_string(background.Height) + " 255\\n\" + GreyNoise(" + std::to_string(background.Width) + ", " +
            std::to_string(background.Height) + ", " + std::to_string(call.E) + "));");
        WriteText(file, "P5 " + std::to_string(background.Width) + " " + std::to_string(background.Height) + " 255\n" +
                            background.Greys);
        m_backgrounds[file.utf8string()] = background;
        ExpectBackground(file, "GetBackgroundVideo gives the picture of a background file");
        Say("std::filesystem::remove((editor.Folder / \"" + name + "\").c_str());");
        std::filesystem::remove(file.c_str());
        ExpectBackground(file, "a background is kept once it has been decoded");
        Settle({}, false);
    }

    /// The largest value of a mask.
    static std::uint8_t Brightest(const Proc::ConstFramePtr& mask)
    {
        std::uint8_t most = 0;
        const Proc::ConstPlane plane = mask->GetPlane();
        for (std::uint32_t y = 0; y < plane.Height; ++y)
            for (std::uint32_t x = 0; x < plane.Width; ++x)
                most = std::max(most, plane.Row(y)[x]);
        return most;
    }

    static Proc::Color PaletteColour(std::uint32_t index)
    {
        const auto& palette = ILumetraBrush::GetPalette();
        const auto entry = palette.find(static_cast<std::uint8_t>(index));
        return entry != palette.end() && index <= 255 ? entry->second : palette.at(ILumetraBrush::INDEX_DEFAULT);
    }

    /// The brush: a round one of a size, whose stamp holds its index and is rewritten in place for a new index; one
    /// that stamps a host's mask; and none, with which a tool that needs a brush refuses to start.
    void BrushCall(const HostCall& call)
    {
        constexpr std::uint8_t kIndices[] = {ILumetraBrush::INDEX_TRANSPARENT,
                                             ILumetraBrush::INDEX_SELECT_FOUND,
                                             ILumetraBrush::INDEX_SELECT_FOREGROUND,
                                             ILumetraBrush::INDEX_SELECT_BACKGROUND,
                                             ILumetraBrush::INDEX_SELECT_REFINE_EDGE,
                                             ILumetraBrush::INDEX_TEST,
                                             17};
        const std::uint32_t index = kIndices[call.B % std::size(kIndices)];
        const std::uint32_t next = kIndices[call.C % std::size(kIndices)];
        switch (call.A % 3) {
        case 0: {
            SettingsBrush settings;
            settings.SetSize(call.D % 12);
            settings.SetIndex(static_cast<std::int32_t>(index));
            Ptr<ILumetraBrush> brush;
            FramePtr stamp, again;
            std::uint8_t first = 0;
            std::uint32_t firstIndex = 0;
            Proc::Color colour;
            const Outcome outcome =
                Attempt("{ SettingsBrush brush; brush.SetSize(" + std::to_string(settings.GetSize()) +
                            "); brush.SetIndex(" + std::to_string(index) +
                            "); editor->SetBrushSettings(brush); editor->GetBrush()->GetStamp(); "
                            "editor->GetBrush()->SetIndex(" +
                            std::to_string(next) + "); editor->GetBrush()->GetStamp(); }",
                        [&] {
                            Object().SetBrushSettings(settings);
                            brush = Object().GetBrush();
                            stamp = brush->GetStamp();
                            first = stamp ? Brightest(stamp) : 0;
                            firstIndex = brush->GetIndex();
                            brush->SetIndex(next);
                            again = brush->GetStamp();
                            colour = brush->GetColor();
                        });
            m_brushSize = settings.GetSize();
            Expect(!outcome.Refused() && brush, "SetBrushSettings makes a brush", outcome.What);
            Expect(brush->GetSettings().GetSize() == settings.GetSize() && firstIndex == index,
                   "a round brush has the size and index of its settings");
            if (settings.GetSize() == 0) {
                Expect(!stamp && !again, "a brush of size 0 has no stamp");
            } else {
                Expect(stamp && stamp->GetWidth() == settings.GetSize() && stamp->GetHeight() == settings.GetSize() &&
                           first == index,
                       "a round brush's stamp is a square of its size that holds its index",
                       stamp ? std::to_string(stamp->GetWidth()) + "x" + std::to_string(stamp->GetHeight()) +
                                   " holding up to " + std::to_string(first)
                             : "null");
                Expect(again == stamp && Brightest(again) == next && brush->GetIndex() == next,
                       "after SetIndex the stamp is the same frame, rewritten with the new index");
            }
            Expect(colour == PaletteColour(next), "GetColor gives the palette colour of the index, or of the default");
            break;
        }
        case 1: {
            const std::uint32_t side = 1 + call.D % 9;
            const FramePtr stamp = MakeMask(side, side, {0, side, 0, side}, static_cast<std::uint8_t>(index));
            FramePtr stamped;
            Ptr<SettingsBrush> settings;
            Attempt("editor->ResetBrush(MakeMask(" + std::to_string(side) + ", " + std::to_string(side) + ", {0, " +
                        std::to_string(side) + ", 0, " + std::to_string(side) + "}, " + std::to_string(index) + "));",
                    [&] {
                        Object().ResetBrush(stamp);
                        stamped = Object().GetBrush() ? Object().GetBrush()->GetStamp() : nullptr;
                        settings = Object().GetBrushSettings();
                    });
            Expect(stamped == stamp, "ResetBrush makes a brush that stamps the mask given");
            Expect(!m_brushSize || (settings && settings->GetSize() == m_brushSize),
                   "ResetBrush leaves the brush settings");
            break;
        }
        default: {
            // Without a brush, a brush tool refuses to start, and there is then no stroke to stop.
            if (m_depth > 0)
                return;
            const Ptr<ISettingsPainter> tool = ISettingsPainter::CreatePainterSettings("typePaintSelBrush");
            Attempt("editor->GetBrush() = nullptr; "
                    "editor->SetPainterSettings(ISettingsPainter::CreatePainterSettings(\"typePaintSelBrush\"));",
                    [&] {
                        Object().GetBrush() = nullptr;
                        Object().SetPainterSettings(tool);
                    });
            m_painter = tool;
            const Outcome started = Attempt("editor->PaintStart(1, 1);", [&] { Object().PaintStart(1, 1); });
            Expect(
                started.Threw && started.ThrownCode == LumetraError::InvalidInput && started.Errors.size() == 1 &&
                    started.Errors[0].starts_with("PAINT_START"),
                "a tool that needs a brush fails to start without one, with InvalidInput and a \"PAINT_START\" event",
                started.What);
            bool stopped = true;
            Attempt("editor->PaintStop(kNone, kNone, true);",
                    [&] { stopped = Object().PaintStop(kNone, kNone, true); });
            Expect(!stopped, "PaintStop after a failed PaintStart returns false");
            break;
        }
        }
        Settle({}, false);
    }

    /// What PaintLassoShapes must answer for a lasso that is one axis-aligned rectangle of points: whether a pixel
    /// lies inside it, or one that is not transparent. Unknown where the rectangle meets the picture only along its
    /// outline, which the model does not say whether it encloses.
    static std::optional<bool> LassoEncloses(const ShapeInfo& lasso, bool visibleOnly,
                                             const Proc::ConstFramePtr& picture)
    {
        const auto& outlines = lasso->ToLassoInfo().Rendering.LassoItems;
        if (outlines.size() != 1 || outlines[0].Points.size() != 4 || outlines[0].LassoIsMinus)
            return std::nullopt;
        int left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
        for (const LassoInfoDetails::Point& point : outlines[0].Points) {
            left = std::min(left, point.PositionX);
            right = std::max(right, point.PositionX);
            top = std::min(top, point.PositionY);
            bottom = std::max(bottom, point.PositionY);
        }
        const int w = static_cast<int>(picture->GetWidth()), h = static_cast<int>(picture->GetHeight());
        const PixFmtDescription& format = picture->GetFormatDescription();
        const auto visible = [&](int x, int y) {
            return !format.HasAlpha() ||
                   picture->GetPlane().Row(static_cast<std::uint32_t>(
                       y))[x * static_cast<std::size_t>(format.BytesPerPixel) + format.Alpha] != 0;
        };
        // Whether a pixel of the rectangle, within or also on its outline, is one that counts.
        const auto any = [&](int inset) {
            for (int y = std::max(top + inset, 0); y <= std::min(bottom - inset, h - 1); ++y)
                for (int x = std::max(left + inset, 0); x <= std::min(right - inset, w - 1); ++x)
                    if (!visibleOnly || visible(x, y))
                        return true;
            return false;
        };
        if (any(1))
            return true;
        if (!any(0))
            return false;
        return std::nullopt;
    }

    /// A lasso, a rectangle of points that may reach out of the picture; then whether the first visible lasso encloses
    /// a pixel, or one that is not transparent.
    void LassoCall(const HostCall& call)
    {
        if (call.A % 3 != 0) {
            // A corner is always a point, which may lie a little outside the picture.
            const auto corner = [](std::uint32_t side, std::uint32_t value) {
                return static_cast<int>(value % (side + 20)) - 10;
            };
            const Conf::FrameInfo size = Size();
            const int left = corner(size.Width, call.B), top = corner(size.Height, call.C);
            const int right = left + static_cast<int>(call.D % 30), bottom = top + static_cast<int>(call.E % 30);
            std::ostringstream code;
            code << "{ ShapeInfo shape = LassoInfo::Create(IToolsId::Value::NONE); "
                    "shape->ToLassoInfo().Rendering.LassoItems.push_back({{{"
                 << left << ", " << top << "}, {" << right << ", " << top << "}, {" << right << ", " << bottom << "}, {"
                 << left << ", " << bottom << "}}}); editor->AddShape(shape, nullptr); }";
            Settle(Attempt(code.str(), [&] {
                ShapeInfo shape = LassoInfo::Create(IToolsId::Value::NONE);
                shape->ToLassoInfo().Rendering.LassoItems.push_back(
                    {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}});
                Object().AddShape(shape, nullptr);
            }));
        }
        const Proc::ConstFramePtr picture = PictureOf(Shown());
        bool any = false, anyVisible = false;
        std::vector<ShapeInfo> lassos;
        const Outcome outcome = Attempt("editor->PaintLassoShapes(false); editor->PaintLassoShapes(true);", [&] {
            lassos = Object().GetVisibleShapes(ShapeType::Lasso);
            any = Object().PaintLassoShapes(false);
            anyVisible = Object().PaintLassoShapes(true);
        });
        Expect(!outcome.Refused(), "PaintLassoShapes answers", outcome.What);
        if (lassos.empty()) {
            Expect(!any && !anyVisible, "without a visible lasso PaintLassoShapes is false");
        } else if (picture) {
            const std::optional<bool> encloses = LassoEncloses(lassos.front(), false, picture);
            const std::optional<bool> enclosesVisible = LassoEncloses(lassos.front(), true, picture);
            Expect(!encloses || *encloses == any,
                   "PaintLassoShapes tells whether the first visible lasso encloses a pixel");
            Expect(!enclosesVisible || *enclosesVisible == anyVisible,
                   "PaintLassoShapes(true) tells whether the first visible lasso encloses a pixel that is not "
                   "transparent");
        }
        Settle({}, false);
    }

    /// The area that shapes are drawn on follows the picture of each new step, and is what the host sets.
    void Drawable(const HostCall& call)
    {
        Conf::FrameInfo info = Size();
        switch (call.A % 3) {
        case 1:
            info.Width += call.B % 50;
            info.Height += call.C % 50;
            break;
        case 2:
            info = {1 + call.B % 200, 1 + call.C % 200};
            break;
        default:
            break;
        }
        Conf::FrameInfo before, after;
        Attempt("editor->GetDrawableFrameInfo(); editor->SetDrawableFrameInfo({" + std::to_string(info.Width) + ", " +
                    std::to_string(info.Height) + ", " + std::to_string(info.AspectX) + ", " +
                    std::to_string(info.AspectY) + "}); editor->GetDrawableFrameInfo();",
                [&] {
                    before = Object().GetDrawableFrameInfo();
                    Object().SetDrawableFrameInfo(info);
                    after = Object().GetDrawableFrameInfo();
                });
        Expect(!m_drawable || before.HasSizeOf(*m_drawable),
               "the area that shapes are drawn on follows the picture of each new step, unless it is set",
               "expected " + std::to_string(m_drawable ? m_drawable->Width : 0) + "x" +
                   std::to_string(m_drawable ? m_drawable->Height : 0) + ", got " + std::to_string(before.Width) + "x" +
                   std::to_string(before.Height));
        Expect(after == info, "GetDrawableFrameInfo gives what SetDrawableFrameInfo set");
        m_drawable = info;
        Settle({}, false);
    }

    /// The catalogue of tools, by value and by name.
    static const std::vector<std::pair<IToolsId::Value, std::string>>& ToolCatalogue()
    {
        static const std::vector<std::pair<IToolsId::Value, std::string>> catalogue = {
#define LUMETRA_TOOL_ENTRY(name, value) {IToolsId::Value::name, #name},
            LUMETRA_TOOLS(LUMETRA_TOOL_ENTRY)
#undef LUMETRA_TOOL_ENTRY
        };
        return catalogue;
    }

    static bool IsTiltShift(IToolsId::Value tool)
    {
        using Tool = IToolsId::Value;
        return tool == Tool::TILTSHIFT_BIGAIM || tool == Tool::TILTSHIFT_SMALLAIM ||
               tool == Tool::TILTSHIFT_HORIZONTAL || tool == Tool::TILTSHIFT_VERTICAL || tool == Tool::TILTSHIFT_CUSTOM;
    }

    /// The current tool in its three ways of being set, the catalogue's names, and a shape made after it, which
    /// carries it.
    void Tools(const HostCall& call)
    {
        const auto& [tool, name] = ToolCatalogue()[call.A % ToolCatalogue().size()];
        const bool flag = call.B % 2 == 0;
        const int way = static_cast<int>(call.C % 3);
        const bool preserve = way == 0 ? !IsTiltShift(tool) : flag;
        const std::string value = "IToolsId::Value::" + name;
        const std::string flagCode = flag ? "true" : "false";
        const std::string code =
            way == 0   ? "editor->SetCurrentTool(" + value + ");"
            : way == 1 ? "editor->SetCurrentTool(ToolsId(" + value + ", " + flagCode + "));"
                       : "editor->SetCurrentTool(" + value + "); editor->SetPreserveToolIdOnUndo(" + flagCode + ");";
        IToolsId::Value current = IToolsId::Value::NONE, reported = IToolsId::Value::NONE;
        bool preserved = false, reportedPreserve = false;
        Attempt(code, [&] {
            if (way == 1) {
                Object().SetCurrentTool(ToolsId(tool, flag));
            } else {
                Object().SetCurrentTool(tool);
                if (way == 2)
                    Object().SetPreserveToolIdOnUndo(flag);
            }
            current = Object().GetCurrentToolID();
            preserved = Object().GetPreserveToolIdOnUndo();
            reported = Object().GetCurrentTool().GetCurrentToolID();
            reportedPreserve = Object().GetCurrentTool().GetPreserveToolIdOnUndo();
        });
        Expect(current == tool && reported == tool, "GetCurrentToolID and GetCurrentTool give the tool set", name);
        Expect(preserved == preserve && reportedPreserve == preserve,
               way == 0 ? "setting a tool returns its flag to the default, set for all but the tilt-shift tools"
                        : "the preserve-on-undo flag is the one set",
               name);
        Expect(IToolsId::GetToolName(tool) == name && IToolsId::GetToolID(name) == tool,
               "GetToolName and GetToolID turn the catalogue's values and names into each other", name);
        Expect(IToolsId::GetToolName(static_cast<IToolsId::Value>(1000 + call.D % 100)) == "NONE" &&
                   IToolsId::GetToolID("no such tool") == IToolsId::Value::NONE,
               "a value outside the catalogue is named \"NONE\", and a name outside it is NONE");
        Settle({}, false);
        if (call.D % 2 != 0)
            return;
        const std::uint64_t shapes = Object().GetShapeCount(ShapeType::All);
        std::string shapeCode;
        const ShapeInfo shape = NewShape(call.E, call.B, shapeCode);
        const Outcome added = Attempt("{ " + shapeCode + " editor->AddShape(shape, nullptr); }",
                                      [&] { Object().AddShape(shape, nullptr); });
        Expect(!added.Refused() && Object().GetShapeCount(ShapeType::All) == shapes + 1, "AddShape makes a new shape",
               added.What);
        const IToolsId::Value carried =
            Object().GetShapeInfo(static_cast<std::uint32_t>(shapes), kNoIndex)->GetCurrentToolID();
        Expect(carried == tool, "a shape is stored as a clone that carries the current tool",
               IToolsId::GetToolName(carried) + " in place of " + name);
        Settle(added);
    }

    /// Whether the host's settings hold what it wrote into them.
    void CheckUISettings(ILumetra& object, const std::string& check) const
    {
        const Tavrin::WriterPtr settings = object.GetUISettings();
        for (const auto& [key, value] : m_uiSettings) {
            const std::string read = settings ? settings->Get(key, std::string()) : std::string("no tree");
            Expect(read == value, check, key + " is \"" + read + "\" in place of \"" + value + "\"");
        }
    }

    void UISettings(const HostCall& call)
    {
        const std::string key = "host" + std::to_string(call.A % 6), value = std::to_string(call.B);
        Attempt("editor->GetUISettings()->Set(\"" + key + "\", std::string(\"" + value + "\"));",
                [&] { Object().GetUISettings()->Set(key, value); });
        m_uiSettings[key] = value;
        CheckUISettings(Object(), "GetUISettings keeps what the host wrote into it");
        Settle({}, false);
    }

    /// The tracker: entries that exist stay, the error parameters give the picture's size, an event of the host's
    /// reaches the statistics handler once, and a shape's parameters replace what was there.
    void Tracker(const HostCall& call)
    {
        ILumetraTracker& tracker = Object().GetTracker();
        const Snapshot& model = Shown();
        const std::string kept = "host " + std::to_string(call.A);
        ILumetraTracker::Parameters facts{{"HOST_ENTRY", kept},
                                          {StatisticsVocabulary::KEY_SAVING_IMAGE_ADDED_EDITED, kept}};
        ILumetraTracker::Parameters errors;
        const ILumetraTracker::Parameters own{{"HOST_KEY", std::to_string(call.B)}};
        const std::string event = "HOST_EVENT_" + std::to_string(call.C % 7);
        const Outcome outcome = Attempt("{ ILumetraTracker::Parameters facts{{\"HOST_ENTRY\", \"" + kept +
                                            "\"}, {StatisticsVocabulary::KEY_SAVING_IMAGE_ADDED_EDITED, \"" + kept +
                                            "\"}}; editor->GetTracker().TrackFileSaved(facts); "
                                            "editor->GetTracker().GetErrorParameters(); editor->GetTracker()."
                                            "SendStatistics(\"" +
                                            event + "\", {{\"HOST_KEY\", \"" + std::to_string(call.B) + "\"}}); }",
                                        [&] {
                                            tracker.TrackFileSaved(facts);
                                            errors = tracker.GetErrorParameters();
                                            tracker.SendStatistics(event, own);
                                        });
        Expect(!outcome.Refused(), "the tracker answers", outcome.What);
        Expect(facts.at("HOST_ENTRY") == kept && facts.at(StatisticsVocabulary::KEY_SAVING_IMAGE_ADDED_EDITED) == kept,
               "TrackFileSaved leaves the entries that exist");
        const auto at = [&](const char* key) {
            const auto found = errors.find(key);
            return found == errors.end() ? std::string("absent") : found->second;
        };
        Expect(errors.contains(StatisticsVocabulary::KEY_ERROR) ||
                   (errors.contains(StatisticsVocabulary::KEY_FILE_NAME) &&
                    at(StatisticsVocabulary::KEY_WIDTH) == std::to_string(model.Width) &&
                    at(StatisticsVocabulary::KEY_HEIGHT) == std::to_string(model.Height)),
               "GetErrorParameters gives the file name and size of the picture, or the reason why not",
               at(StatisticsVocabulary::KEY_WIDTH) + "x" + at(StatisticsVocabulary::KEY_HEIGHT));
        Expect(outcome.Statistics.size() == 1 && outcome.Statistics[0].Name == event &&
                   outcome.Statistics[0].Values == own && outcome.Statistics[0].Once,
               "SendStatistics passes a host's event to OnStatisticsOnce",
               std::to_string(outcome.Statistics.size()) + " events");

        // A shape of the history, or one that is not in it, which is refused.
        const std::uint64_t count = Object().GetShapeCount(ShapeType::All);
        const std::uint32_t index = static_cast<std::uint32_t>(call.D % (count + 1));
        const ShapeInfo shape = index < count ? ShapeInfo(Object().GetShapeInfo(index, kNoIndex).GetImpl())
                                              : RectangleInfo::Create(IToolsId::Value::NONE);
        ILumetraTracker::Parameters parameters{{"HOST_ENTRY", kept}};
        std::string kind;
        const Outcome preset =
            Attempt(std::string(index < count ? "{ ShapeInfo shape = editor->GetShapeInfo(" + std::to_string(index) +
                                                    ", kNoIndex);"
                                              : "{ ShapeInfo shape = RectangleInfo::Create(IToolsId::Value::NONE);") +
                        " ILumetraTracker::Parameters parameters{{\"HOST_ENTRY\", \"" + kept +
                        "\"}}; editor->GetTracker().GetPresetParameters(shape, parameters); }",
                    [&] { kind = tracker.GetPresetParameters(shape, parameters); });
        if (index >= count) {
            ExpectInvalidInput(preset,
                               "GetPresetParameters refuses a shape that is not in the history with InvalidInput");
        } else {
            Expect(!preset.Refused(), "GetPresetParameters answers for a shape of the history", preset.What);
            Expect(!parameters.contains("HOST_ENTRY"), "GetPresetParameters replaces the parameters by the shape's",
                   "for a shape of kind \"" + kind + "\"");
            const ShapeType type = shape->GetShapeType();
            Expect(kind.empty() == (type == ShapeType::Lasso || type == ShapeType::Foreground),
                   "GetPresetParameters names the shape's kind, and only a cut-out's and a lasso's not", kind);
        }
        Settle({}, false);
    }

    /// Sometimes a text, measured or not; then RefreshShapeItems asks the host to measure every text shape that has
    /// no measured size, and changes nothing.
    void RefreshShapes(const HostCall& call)
    {
        if (call.A % 2 == 0) {
            const bool measured = call.B % 2 == 0;
            const double x = (call.C % 100) / 100.0;
            Settle(Attempt(std::string("{ ShapeInfo shape = TextInfo::Create(IToolsId::Value::NONE); "
                                       "shape->ToTextInfo().Rendering.Text = \"text\"; ") +
                               (measured ? "shape->ToTextInfo().Rendering.LayoutWidth = 40; "
                                           "shape->ToTextInfo().Rendering.LayoutHeight = 12; "
                                         : "") +
                               "shape->MoveTo({" + std::to_string(x) + ", 0.5}); editor->AddShape(shape, nullptr); }",
                           [&] {
                               ShapeInfo shape = TextInfo::Create(IToolsId::Value::NONE);
                               auto& text = shape->ToTextInfo().Rendering;
                               text.Text = "text";
                               if (measured) {
                                   text.LayoutWidth = 40;
                                   text.LayoutHeight = 12;
                               }
                               shape->MoveTo({x, 0.5});
                               Object().AddShape(shape, nullptr);
                           }));
        }
        // A transaction holds the shape events back.
        if (m_depth > 0)
            return;
        struct Handler final : DrawerEventHandler
        {
            std::atomic<int> Measure = 0;
            void HandleShapeItem(const DrawerEventShapeItem& event) override
            {
                if (event.Code == ChangeCode::MeasureText)
                    ++Measure;
            }
        } handler;
        std::uint64_t unmeasured = 0;
        for (const ShapeInfo& shape : Object().GetShapes(ShapeType::Text))
            unmeasured += shape->GetShapeType() == ShapeType::Text && !shape->ToTextInfo().Rendering.IsMeasured();
        {
            Registration<Handler> registration(Object().GetEventHandlerRegistrator(), handler);
            Attempt("editor->RefreshShapeItems();", [&] { Object().RefreshShapeItems(); });
        }
        Expect(static_cast<std::uint64_t>(handler.Measure.load()) == unmeasured,
               "RefreshShapeItems raises MeasureText for every text shape that has no measured size",
               std::to_string(handler.Measure.load()) + " events for " + std::to_string(unmeasured) + " such shapes");
        Settle({}, false);
    }

    static bool SameBackground(const Ptr<const BackgroundSettings>& a, const Ptr<const BackgroundSettings>& b)
    {
        return a == b || (a && b && *a == *b);
    }

    /// The settings of a step that follows another: the request's effects, and its resolution and background where
    /// it has them, the current step's where not.
    void PrepareFrame(const HostCall& call)
    {
        SettingsCore current = Object().GetSettings(kNoIndex);
        if (call.A % 2 == 0)
            current.SettingsPassThrough().SetResolution(150);
        if (call.A % 3 == 0) {
            const Ptr<BackgroundSettings> background = MakeRef<BackgroundSettings>();
            background->SetBgColor(Proc::Color(1, 2, 3, 255));
            current.SetBackgroundSettings(background);
        }
        Prediction ignored;
        SettingsCore request;
        request.SettingsEffects() = SimpleEffect(call.B, ignored).first;
        if (call.C % 2 == 0)
            request.SettingsPassThrough().SetResolution(72 + call.C % 300);
        if (call.D % 2 == 0) {
            const Ptr<BackgroundSettings> background = MakeRef<BackgroundSettings>();
            background->SetBgFileName("sky.pgm");
            request.SetBackgroundSettings(background);
        }
        Say("ILumetra::PrepareFrameInfo(current, request); ILumetra::PrepareFrameInfo(current, "
            "request.SettingsEffects());");
        const SettingsCore next = ILumetra::PrepareFrameInfo(current, request);
        const SettingsCore fromEffects = ILumetra::PrepareFrameInfo(current, request.SettingsEffects());
        const double resolution = request.SettingsPassThrough().IsEmpty()
                                      ? current.SettingsPassThrough().GetResolution()
                                      : request.SettingsPassThrough().GetResolution();
        const Ptr<const BackgroundSettings> background =
            request.GetBackgroundSettings() ? request.GetBackgroundSettings() : current.GetBackgroundSettings();
        Expect(next.SettingsEffects() == request.SettingsEffects() &&
                   next.SettingsPassThrough().GetResolution() == resolution &&
                   SameBackground(next.GetBackgroundSettings(), background),
               "PrepareFrameInfo takes the request's effects, and its resolution and background where it has them");
        Expect(fromEffects.SettingsEffects() == request.SettingsEffects() &&
                   fromEffects.SettingsPassThrough().GetResolution() == current.SettingsPassThrough().GetResolution() &&
                   SameBackground(fromEffects.GetBackgroundSettings(), current.GetBackgroundSettings()),
               "PrepareFrameInfo of effects takes them, and the current step's resolution and background");
        Settle({}, false);
    }

    /// An effect whose statistics event the library sends itself, or leaves to the host: GetApplyStatistics is then
    /// empty, or that event, and only a sent event reaches the statistics handler.
    void ApplyStatisticsCall(const HostCall& call)
    {
        Prediction predict;
        auto [effects, code] = SimpleEffect(call.A, predict);
        const bool byCore = call.B % 2 == 0;
        const std::string name = "HOST_EVENT_" + std::to_string(call.C % 5);
        const std::string value = std::to_string(call.D);
        StatisticSettings& statistics = effects.StatisticsSettings();
        statistics.SetName(name);
        statistics.AddSetting("HOST_KEY", value);
        statistics.SetSendByCore(byCore);
        const Proc::ConstFramePtr expected = Expected(predict);
        ILumetraDrawer::ApplyStatistics seen;
        const Outcome outcome =
            Attempt("{ auto effects = " + code + "; effects.StatisticsSettings().SetName(\"" + name +
                        "\"); effects.StatisticsSettings().AddSetting(\"HOST_KEY\", \"" + value +
                        "\"); effects.StatisticsSettings().SetSendByCore(" + (byCore ? "true" : "false") +
                        "); editor->ApplyEffect(effects); editor->GetApplyStatistics(); }",
                    [&] {
                        Object().ApplyEffect(effects);
                        seen = Object().GetApplyStatistics();
                    });
        ExpectPicture(outcome, expected);
        Expect(!outcome.Refused(), "an effect that the model can compute runs", outcome.What);
        const auto sent = std::ranges::count_if(
            outcome.Statistics, [&](const EventLog::Statistic& statistic) { return statistic.Name.starts_with(name); });
        if (byCore) {
            Expect(seen.Name.empty() && seen.Parameters.empty(),
                   "GetApplyStatistics is empty after a run whose event the library sent", seen.Name);
            Expect(sent == 1, "the library sends a run's event itself when asked to", std::to_string(sent) + " events");
        } else {
            const auto found = seen.Parameters.find("HOST_KEY");
            Expect(seen.Name.starts_with(name) && found != seen.Parameters.end() && found->second == value,
                   "GetApplyStatistics gives the event of the last run, whose sending was left to the host", seen.Name);
            Expect(sent == 0, "the library does not send an event that it left to the host",
                   std::to_string(sent) + " events");
        }
        Settle(outcome);
    }

    /// The debug menu: the hooks do nothing, SetDebugValue sets the value that GetSettingsDebugInfo gives, and
    /// DebugResetMask brings back the state of the selection that it names. Nothing throws; a failure is an error event
    /// without a name.
    void DebugCall(const HostCall& call)
    {
        IDebug& debug = Object().GetDebug();
        const std::string text = "host " + std::to_string(call.B);
        const Outcome hooks =
            Attempt("editor->GetDebug().DebugHook2(text); DebugHook3, DebugHook5 and DebugHook6 too;", [&] {
                debug.DebugHook2(text);
                debug.DebugHook3(text);
                debug.DebugHook5(text);
                debug.DebugHook6(text);
            });
        Settle(hooks, false);
        // Mostly a state that the selection has had; now and then one past them, which fails.
        const std::uint32_t index = call.A % 4 == 0 ? m_last.MaskStep + 1 + call.C % 2 : call.A % (m_last.MaskStep + 1);
        const std::optional<Snapshot> state = MaskStateOf(index);
        std::int32_t value = -1;
        const Outcome outcome = Attempt("editor->GetDebug().SetDebugValue(" + std::to_string(index) +
                                            ", text); editor->GetDebug().DebugResetMask(text);",
                                        [&] {
                                            debug.SetDebugValue(static_cast<std::int32_t>(index), text);
                                            value = debug.GetSettingsDebugInfo().GetValue();
                                            debug.DebugResetMask(text);
                                        });
        Expect(!outcome.Threw, "the debug actions throw nothing", outcome.What);
        Expect(value == static_cast<std::int32_t>(index), "GetSettingsDebugInfo gives the debug value set");
        for (const std::string& error : outcome.Errors)
            Expect(error.empty() || error.starts_with(":"), "a failed debug action is an error event without a name",
                   error);
        if (state && !outcome.Refused() && m_depth == 0) {
            const Snapshot now = Observe();
            Expect(now.Mask == state->Mask && (state->Mask == 0 || now.MaskMaker == state->MaskMaker),
                   "DebugResetMask brings back the state of the selection that the debug value names",
                   "expected mask " + state->Describe() + "\ngot           " + now.Describe());
        }
        Settle(outcome);
    }

    /// The host's renderer of the finished picture: GetVideoFull gives what it renders, for the margins asked, and an
    /// image save writes it; when it renders none, both fail. Without it GetVideoFull is the whole current picture.
    void FullVideo(const HostCall& call)
    {
        struct Provider final : IFullVideoProvider
        {
            FramePtr Frame;
            std::vector<Proc::CropInfo> Asked;
            FramePtr GetVideoFull(const Proc::CropInfo& margins) override
            {
                Asked.push_back(margins);
                return Frame ? Frame->Copy(Proc::CopyMode::Deep) : nullptr;
            }
        } provider;
        const PixFmt format = m_options.Alpha ? PixFmt::Rgba : PixFmt::Rgb;
        const std::uint32_t w = 5 + call.A % 50, h = 5 + call.B % 40;
        const unsigned seed = call.C % 1000 + 2;
        const bool renders = call.D % 4 != 0;
        provider.Frame = renders ? NoiseFrame(format, w, h, seed) : nullptr;
        const Proc::CropInfo margins{call.E % 3, call.E % 5, call.E % 7, call.E % 2};
        const std::string frameCode = renders ? "NoiseFrame(PixFmt::" + std::string(m_options.Alpha ? "Rgba" : "Rgb") +
                                                    ", " + std::to_string(w) + ", " + std::to_string(h) + ", " +
                                                    std::to_string(seed) + ")"
                                              : std::string("nullptr");
        struct Unset
        {
            ILumetra& Object;
            ~Unset() { Object.SetFullVideoProvider(nullptr); }
        };
        FramePtr full;
        const Outcome outcome =
            Attempt("// A provider that renders " + frameCode +
                        "\neditor->SetFullVideoProvider(&provider); editor->GetVideoFull(" + Rect(margins) + ");",
                    [&] {
                        Object().SetFullVideoProvider(&provider);
                        full = Object().GetVideoFull(margins);
                    });
        const Unset unset{Object()};
        Expect(!provider.Asked.empty() && provider.Asked.back() == margins,
               "GetVideoFull asks the host's provider for the margins given");
        if (renders)
            Expect(full && !outcome.Refused() && HashOf(Converted(full, format)) == HashOf(provider.Frame),
                   "GetVideoFull gives what the host's IFullVideoProvider renders",
                   full ? Difference(provider.Frame, Converted(full, format)) : outcome.What);
        else
            Expect(!full && !outcome.Threw && outcome.Errors.size() == 1 &&
                       outcome.Errors[0].starts_with("SCENE_RENDERING"),
                   "a provider that renders nothing gives null and one \"SCENE_RENDERING\" event",
                   std::to_string(outcome.Errors.size()) + " error events");
        if (call.D % 2 == 0)
            SaveFull(provider.Frame, format);
        FramePtr whole;
        Attempt("editor->SetFullVideoProvider(nullptr); editor->GetVideoFull(" + Rect(margins) + ");", [&] {
            Object().SetFullVideoProvider(nullptr);
            whole = Object().GetVideoFull(margins);
        });
        Expect(whole && HashOf(whole) == Shown().Picture,
               "without a provider GetVideoFull is the whole current picture, whatever the margins");
        CheckFileInfo();
        Settle({}, false);
    }

    /// An image save through the host's provider writes what it renders, which a new object opens; a provider that
    /// renders nothing makes it fail with a "SAVE" event.
    void SaveFull(const FramePtr& rendered, PixFmt format)
    {
        const ioPath file = m_editor.Folder / "full.png";
        const SettingsSave settings = SaveTo(file);
        ILumetraIO::SaveStatus status = ILumetraIO::SaveStatus::Failed;
        const Outcome outcome =
            Attempt("{ SettingsSave save; save.SetFileName((editor.Folder / \"full.png\").utf8string()); "
                    "save.SetFileExt(\"png\"); "
                    "save.SetCodecID(Tavrin::FormatHelper::GetFormatDescriptionForExtension(\"png\", false).CodecID); "
                    "editor->GetIO().Save(save); }",
                    [&] { status = Object().GetIO().Save(settings); });
        if (!rendered) {
            // The rendering that failed says so first, as GetVideoFull does.
            Expect(status == ILumetraIO::SaveStatus::Failed && outcome.Errors.size() == 2 &&
                       outcome.Errors[0].starts_with("SCENE_RENDERING") && outcome.Errors[1].starts_with("SAVE"),
                   "a save when the provider renders no picture gives Failed, and a \"SAVE\" event after that of "
                   "the rendering",
                   std::to_string(outcome.Errors.size()) + " error events");
            return;
        }
        Expect(status == ILumetraIO::SaveStatus::Saved && !outcome.Refused(), "an image saves to its file",
               outcome.What);
        Expect(Object().GetIO().IsSaved(), "after an image save the document is saved");
        SavedAs(file, "png");
        TempDir other;
        Say("// A new object opens the saved file, which shows what the provider rendered.");
        const Ptr<ILumetra> opened = OpenElsewhere(other, file, "full");
        const FramePtr shown = opened->GetVideo();
        // A pixel that cannot be seen keeps no colour in the file.
        const Proc::ConstFramePtr expected = WithoutHiddenColours(rendered);
        const Proc::ConstFramePtr written = shown ? WithoutHiddenColours(Converted(shown, format)) : nullptr;
        Expect(written && HashOf(written) == HashOf(expected),
               "an image save writes what the host's IFullVideoProvider renders",
               written ? Difference(expected, written) : std::string("no picture"));
    }

    /// A new object on `file` in a session folder of its own within `folder`, as a second window would open it.
    Ptr<ILumetra> OpenElsewhere(const TempDir& folder, const ioPath& file, const char* session) const
    {
        ILumetra::Initializer setup;
        setup.ProductID = m_editor.Setup.ProductID;
        setup.SessionFolder = folder / "work";
        setup.SessionName = session;
        setup.File = file;
        const Ptr<ILumetra> opened = ILumetra::Create(setup);
        opened->GetIO().FinishSessionRestore();
        return opened;
    }

    void Make(const HostCall& call)
    {
        switch (call.Kind) {
        case kApplyEffect: {
            Prediction predict;
            const auto [effects, code] = EffectsFor(call.A, call.B, &predict);
            if (code.empty()) {
                const Outcome outcome =
                    Attempt("{ EffectsSettings effects = EffectsOf(Proc::SettingsEffectNegateVideo()); "
                            "effects.Effects().push_back(nullptr); editor->ApplyEffect(effects); }",
                            [&] {
                                EffectsSettings withNull = effects;
                                withNull.Effects().push_back(nullptr);
                                Object().ApplyEffect(withNull);
                            });
                ExpectInvalidInput(outcome, "ApplyEffect refuses a list that holds a null effect with InvalidInput");
                Settle(outcome);
                break;
            }
            const Proc::ConstFramePtr expected = Expected(predict);
            const Outcome outcome =
                Attempt("editor->ApplyEffect(" + code + ");", [&] { Object().ApplyEffect(effects); });
            ExpectPicture(outcome, expected);
            if (m_depth == 0) {
                // A run ends with one frame event that says how, and a failure is an error event too.
                const bool failed = std::ranges::count(outcome.Frames, ChangeCode::Failed) == 1;
                const bool applied = std::ranges::count(outcome.Frames, ChangeCode::Applied) == 1;
                Expect(
                    failed != applied && failed == !outcome.Errors.empty(),
                    "an effect run ends with one frame event of Applied or Failed, and a failure with an error event",
                    std::to_string(outcome.Frames.size()) + " frame events, " + std::to_string(outcome.Errors.size()) +
                        " error events");
            }
            Settle(outcome);
            break;
        }
        case kUndo:
        case kRedo: {
            const bool undo = call.Kind == kUndo;
            const bool can = undo ? Object().CanUndo() : Object().CanRedo();
            const Outcome outcome = Attempt(undo ? "editor->Undo();" : "editor->Redo();",
                                            [&] { undo ? Object().Undo() : Object().Redo(); });
            const Snapshot now = Observe();
            if (m_depth > 0) {
                m_tainted = true;
                m_last = now;
                m_lowestInTransaction = std::min(m_lowestInTransaction, now.Step);
                break;
            }
            const bool modelCan = undo ? m_current > 0 : m_current + 1 < m_positions.size();
            Expect(
                can == modelCan,
                undo ? "CanUndo is true exactly while steps are left" : "CanRedo is true exactly while steps are left",
                "the model has " + std::to_string(m_positions.size()) + " positions, at " + std::to_string(m_current));
            Expect(outcome.Errors.empty() && !outcome.Threw, "Undo and Redo of sound steps succeed", outcome.What);
            Expect(can || outcome.Frames.empty(), "at the ends of the history Undo and Redo raise no event");
            if (can)
                m_current += undo ? -1 : 1;
            Expect(now == m_positions[m_current],
                   undo ? "an undo leads back to the earlier state" : "undo then redo gives the identical picture",
                   "expected " + m_positions[m_current].Describe() + "\ngot      " + now.Describe());
            m_last = now;
            break;
        }
        case kUndoAll:
            if (m_depth > 0)
                break;
            Say("// The whole history, undone and redone.");
            CheckWholeHistory(Object());
            break;
        case kReset: {
            std::uint32_t index = call.A % 5 == 0 ? kNoIndex : call.B % (Object().GetCurrentIndex() + 2);
            ResetSettings settings(index);
            settings.SetKeepSrcMask(call.C % 2 == 1);
            settings.SetKeepCurrentMask(call.D % 2 == 1);
            std::ostringstream code;
            code << "{ ResetSettings reset(" << (index == kNoIndex ? "kNoIndex" : std::to_string(index))
                 << "); reset.SetKeepSrcMask(" << (call.C % 2 == 1) << "); reset.SetKeepCurrentMask("
                 << (call.D % 2 == 1) << "); editor->Reset(reset); }";
            const Outcome outcome = Attempt(code.str(), [&] { Object().Reset(settings); });
            if (m_depth > 0)
                m_tainted = true;
            else
                ExpectReset(outcome, index);
            Settle(outcome);
            break;
        }
        case kAddMask: {
            // `info.Rect` must cover every pixel that differs from the present mask. The model first gave only the
            // rectangle that the new mask selects, which leaves the old selection out of the step; now a whole new
            // mask names the whole picture, and only a mask that adds the rectangle to the present one names that.
            Proc::CropInfo rect;
            const auto [mask, code] = MaskFor(call, rect);
            const auto [maker, makerCode] = MakerFor(call.D);
            const Conf::FrameInfo size = Size();
            const Proc::CropInfo whole{0, size.Width, 0, size.Height};
            if (call.C % 2 == 0 || mask->GetWidth() != size.Width || mask->GetHeight() != size.Height) {
                const Outcome outcome =
                    Attempt("editor->AddMask(" + code + ", {" + Rect(whole) + ", " + makerCode + "});", [&] {
                        Object().AddMask(mask, {whole, maker});
                    });
                if (mask->GetWidth() != size.Width || mask->GetHeight() != size.Height)
                    Expect(outcome.Threw && outcome.ThrownCode == LumetraError::MaskSizeMismatch,
                           "a mask of another size than the picture is refused with MaskSizeMismatch", outcome.What);
                ExpectMask(outcome, mask, maker);
                Settle(outcome);
                break;
            }
            const std::uint8_t value = call.E % 3 == 0 ? 128 : 255;
            std::ostringstream statement;
            statement << "{ FramePtr mask = editor->GetMaskVideo(kNoIndex) ? "
                         "editor->GetMaskVideo(kNoIndex)->Copy(Proc::CopyMode::Deep) "
                         ": editor->CreateEmptyMask(); mask->Fill(Proc::Color("
                      << int(value) << ", " << int(value) << ", " << int(value) << "), " << Rect(rect)
                      << "); editor->AddMask(mask, {" << Rect(rect) << ", " << makerCode << "}); }";
            FramePtr grown;
            const Outcome outcome = Attempt(statement.str(), [&] {
                const FramePtr present = Object().GetMaskVideo(kNoIndex);
                grown = present ? present->Copy(Proc::CopyMode::Deep) : Object().CreateEmptyMask();
                grown->Fill(Proc::Color(value, value, value), rect);
                Object().AddMask(grown, {rect, maker});
            });
            ExpectMask(outcome, grown, maker);
            Settle(outcome);
            break;
        }
        case kAddEmptyMask: {
            const Proc::CropInfo rect = RectIn(Size(), call);
            const Proc::CropInfo whole{0, Size().Width, 0, Size().Height};
            const auto [maker, makerCode] = MakerFor(call.E);
            FramePtr mask;
            const Outcome outcome =
                Attempt("{ FramePtr mask = editor->CreateEmptyMask(); mask->Fill(Proc::Color(255, 255, 255), " +
                            Rect(rect) + "); editor->AddMask(mask, {" + Rect(whole) + ", " + makerCode + "}); }",
                        [&] {
                            mask = Object().CreateEmptyMask();
                            mask->Fill(Proc::Color(255, 255, 255), rect);
                            Object().AddMask(mask, {whole, maker});
                        });
            ExpectMask(outcome, mask, maker);
            Settle(outcome);
            break;
        }
        case kResetMask: {
            const std::uint32_t index = call.A % (m_last.MaskStep + 3);
            const std::optional<Snapshot> state = MaskStateOf(index);
            const Outcome outcome =
                Attempt("editor->ResetMask(" + std::to_string(index) + ");", [&] { Object().ResetMask(index); });
            if (state && !outcome.Refused()) {
                const Snapshot now = Observe();
                Expect(now.Mask == state->Mask && (state->Mask == 0 || now.MaskMaker == state->MaskMaker),
                       "ResetMask brings back that state of the mask",
                       "expected mask " + state->Describe() + "\ngot           " + now.Describe());
            }
            Settle(outcome);
            break;
        }
        case kInvertMask:
            // Without a stroke there is no mask to act on.
            Settle(Attempt(call.A % 2 ? "editor->InvertMask();" : "editor->ClearMask();",
                           [&] { call.A % 2 ? Object().InvertMask() : Object().ClearMask(); }),
                   false);
            break;
        case kResizePaintedArea: {
            const int delta = static_cast<int>(call.A % 7) - 3;
            Settle(Attempt("editor->ResizePaintedArea(" + std::to_string(delta) + ");",
                           [&] { Object().ResizePaintedArea(delta); }));
            break;
        }
        case kLoadMask: {
            Proc::CropInfo rect;
            const auto [mask, code] = MaskFor(call, rect);
            const ioPath path = m_editor.Folder / "mask.pgm";
            if (call.D % 4 == 0) {
                // A file that is not there gives no mask, and says so.
                FramePtr none;
                const Outcome outcome = Attempt("editor->GetIO().ReadMask(editor.Folder / \"absent.pgm\");", [&] {
                    none = Object().GetIO().ReadMask(m_editor.Folder / "absent.pgm");
                });
                Expect(!none && !outcome.Threw && outcome.Errors.size() == 1 &&
                           outcome.Errors[0].starts_with("READ_MASK"),
                       "ReadMask of a file that is not there gives null and one \"READ_MASK\" event");
                Settle({}, false);
                break;
            }
            FramePtr read;
            const Outcome outcome =
                Attempt("{ const ioPath path = editor.Folder / \"mask.pgm\"; editor->GetIO().SaveMask(path, " + code +
                            "); editor->GetIO().ReadMask(path); editor->GetIO().LoadMask(path); }",
                        [&] {
                            Object().GetIO().SaveMask(path, mask);
                            read = Object().GetIO().ReadMask(path);
                            Object().GetIO().LoadMask(path);
                        });
            Expect(HashOf(read) == HashOf(mask), "ReadMask gives the mask that SaveMask wrote");
            const Conf::FrameInfo picture = Size();
            if (mask->GetWidth() != picture.Width || mask->GetHeight() != picture.Height)
                Expect(outcome.Threw && outcome.ThrownCode == LumetraError::MaskSizeMismatch,
                       "LoadMask of a mask of another size than the picture throws MaskSizeMismatch", outcome.What);
            if (!outcome.Refused() && m_depth == 0)
                Expect(Observe().Mask == (SelectsAny(mask) ? HashOf(mask) : m_positions[m_current].Mask),
                       "LoadMask makes what ReadMask gives the selection, unless that selects nothing");
            Settle(outcome);
            break;
        }
        case kAddShape: {
            std::string code;
            const ShapeInfo shape = NewShape(call.A, call.B, code);
            Settle(Attempt("{ " + code + " editor->AddShape(shape, nullptr); }",
                           [&] { Object().AddShape(shape, nullptr); }));
            break;
        }
        case kAddShapeState:
        case kChangeShape: {
            const std::uint64_t count = Object().GetShapeCount(ShapeType::All);
            const std::uint32_t index = static_cast<std::uint32_t>(call.A % (count + 1));
            const double x = (call.B % 100) / 100.0, y = (call.C % 100) / 100.0;
            const bool change = call.Kind == kChangeShape;
            std::ostringstream code;
            code << "{ ShapeInfo shape(editor->GetShapeInfo(" << index << ", kNoIndex).GetImpl()); shape->MoveTo({" << x
                 << ", " << y << "});" << (call.D % 4 == 0 ? " shape->Visible = false;" : "")
                 << (change ? " editor->ChangeShape(shape); }" : " editor->AddShape(shape, nullptr); }");
            const Outcome outcome = Attempt(code.str(), [&] {
                ShapeInfo shape(Object().GetShapeInfo(index, kNoIndex).GetImpl());
                shape->MoveTo({x, y});
                if (call.D % 4 == 0)
                    shape->Visible = false;
                change ? Object().ChangeShape(shape) : Object().AddShape(shape, nullptr);
            });
            if (change && !outcome.Refused()) {
                // The model was wrong to see this as a step: a change replaces the shape's state wherever the history
                // shows that state, earlier positions included, and adds none.
                RelearnInPlace("a shape change adds no step");
                break;
            }
            Settle(outcome);
            break;
        }
        case kAddShapes: {
            std::string first, second;
            const ShapeInfo a = NewShape(call.A, call.B, first), b = NewShape(call.C, call.D, second);
            Settle(Attempt("{ std::vector<ShapeInfo> shapes; { " + first + " shapes.push_back(shape); } { " + second +
                               " shapes.push_back(shape); } editor->AddShapes(shapes); }",
                           [&] {
                               Object().AddShapes({a, b});
                           }));
            break;
        }
        case kRemoveShapes:
            Settle(Attempt("editor->RemoveShapes(" + KindsCode(call.A) + ");",
                           [&] { Object().RemoveShapes(KindsOf(call.A)); }));
            break;
        case kBegin: {
            const Snapshot before = Observe();
            Attempt("editor->GetUndoTransactionManager().BeginTransaction();",
                    [&] { Object().GetUndoTransactionManager().BeginTransaction(); });
            if (m_depth == 0) {
                m_outerPositions = m_positions;
                m_outerCurrent = m_current;
                m_tainted = false;
                m_inPlace = false;
                m_lowestInTransaction = before.Step;
            }
            m_begun.push_back(before);
            m_last = before;
            ++m_depth;
            Expect(Observe() == before, "beginning a transaction changes nothing");
            break;
        }
        case kCommit:
        case kRollback: {
            const bool commit = call.Kind == kCommit;
            const Outcome outcome = Attempt(commit ? "editor->GetUndoTransactionManager().CommitTransaction();"
                                                   : "editor->GetUndoTransactionManager().RollbackTransaction();",
                                            [&] {
                                                IUndoTransactionManager& manager = Object().GetUndoTransactionManager();
                                                commit ? manager.CommitTransaction() : manager.RollbackTransaction();
                                            });
            if (m_depth == 0) {
                // Without a transaction there is nothing to end.
                Settle(outcome, false);
                break;
            }
            const Snapshot began = m_begun.back();
            m_begun.pop_back();
            if (!commit)
                m_drawable.reset();
            --m_depth;
            const Snapshot now = Observe();
            // Whatever moved inside, an undo or a redo too, a rollback shows what was shown when its transaction
            // began; only a change that makes no undo step, which no rollback can take back, may still show.
            if (!commit)
                Expect(m_inPlace ? now.Step == began.Step : now == began,
                       "a rollback takes back the changes since its transaction began",
                       "began at " + began.Describe() + "\nnow      " + now.Describe());
            m_last = now;
            if (m_depth > 0)
                break;
            const bool inPlace = std::exchange(m_inPlace, false);
            if (commit && m_tainted) {
                Relearn();
                // An undo inside made a step of what came before it, so the transaction may have left mask states
                // in several undo steps, from the lowest step it went back to on: none is in a position.
                for (std::uint32_t step = m_lowestInTransaction; step < m_last.Step; ++step)
                    m_unknownMasks.insert(step);
                break;
            }
            if (inPlace) {
                // The positions are as many as at the begin, though the change in place may show in them.
                Relearn();
                Expect(m_current == m_outerCurrent && m_positions.size() == m_outerPositions.size(),
                       "a rollback takes back the changes since its transaction began",
                       "at the begin " + std::to_string(m_outerCurrent) + " of " +
                           std::to_string(m_outerPositions.size()) + " positions, now " + std::to_string(m_current) +
                           " of " + std::to_string(m_positions.size()));
                break;
            }
            m_positions = m_outerPositions;
            m_current = m_outerCurrent;
            if (!commit) {
                // The outermost one leaves the whole history as it was, what could be redone included.
                CheckWholeHistory(Object());
                break;
            }
            if (now == m_positions[m_current]) {
                Expect(Object().CanRedo() == (m_current + 1 < m_positions.size()),
                       "a commit without changes keeps what could be redone");
                break;
            }
            Expect(!Object().CanRedo(), "a new step leaves nothing to redo");
            // The mask states that the transaction gave its first step are in no position.
            const std::uint32_t first = m_positions[m_current].Step;
            LearnNewSteps(m_positions[m_current], 1);
            for (std::uint32_t step = first; step < m_last.Step; ++step)
                m_unknownMasks.insert(step);
            break;
        }
        case kStroke:
        case kRestartedStroke: {
            const auto [effects, effectsCode] = ChooseTool(call.A);
            SettingsBrush brush;
            brush.SetSize(2 + static_cast<int>(call.E % 20));
            Attempt("{ SettingsBrush brush; brush.SetSize(" + std::to_string(brush.GetSize()) +
                        "); editor->SetBrushSettings(brush); }",
                    [&] { Object().SetBrushSettings(brush); });
            m_brushSize = brush.GetSize();
            const Conf::FrameInfo size = Size();
            const int x0 = Coordinate(size.Width, call.B), y0 = Coordinate(size.Height, call.C);
            const int x1 = Coordinate(size.Width, call.C * 7 + 3), y1 = Coordinate(size.Height, call.D);
            const int x2 = Coordinate(size.Width, call.D * 5 + 1), y2 = Coordinate(size.Height, call.B * 3 + 2);
            const Snapshot before = Observe();
            const Outcome started = Attempt("editor->PaintStart(" + Point(x0) + ", " + Point(y0) + ");",
                                            [&] { Object().PaintStart(x0, y0); });
            const bool storeOnly = call.E % 5 == 0;
            Attempt("if (editor->IsEffectPainter()) editor->SetPainterEffect(" + effectsCode + ", " +
                        (storeOnly ? "true" : "false") + ");",
                    [&] {
                        if (Object().IsEffectPainter())
                            Object().SetPainterEffect(effects, storeOnly);
                    });
            Attempt("editor->Paint(" + Point(x1) + ", " + Point(y1) + ");", [&] { Object().Paint(x1, y1); });
            if (call.E % 7 == 1)
                Attempt("editor->InvertMask();", [&] { Object().InvertMask(); });
            else if (call.E % 7 == 2)
                Attempt("editor->ClearMask();", [&] { Object().ClearMask(); });
            if (call.Kind == kRestartedStroke) {
                // A second start ends the first stroke without applying it.
                Attempt("editor->PaintStart(" + Point(x1) + ", " + Point(y1) + ");",
                        [&] { Object().PaintStart(x1, y1); });
                Attempt("if (editor->IsEffectPainter()) editor->SetPainterEffect(" + effectsCode + ", false);", [&] {
                    if (Object().IsEffectPainter())
                        Object().SetPainterEffect(effects, false);
                });
            }
            Attempt("editor->Paint(" + Point(x2) + ", " + Point(y2) + ");", [&] { Object().Paint(x2, y2); });
            const int ending = static_cast<int>(call.D % 4);
            if (ending == 3) {
                Settle(Attempt(std::string("editor->PaintCancel(") + (call.B % 2 ? "true" : "false") + ");",
                               [&] { Object().PaintCancel(call.B % 2 == 1); }),
                       false);
                break;
            }
            const bool apply = ending != 2;
            bool stopped = false;
            const Outcome outcome =
                Attempt(std::string("editor->PaintStop(kNone, kNone, ") + (apply ? "true" : "false") + ");",
                        [&] { stopped = Object().PaintStop(kNone, kNone, apply); });
            Say(std::string("// PaintStop returned ") + (stopped ? "true" : "false"));
            if (started.Threw)
                Expect(!stopped, "PaintStop after a failed PaintStart returns false");
            if (stopped && std::string(kTools[call.A % std::size(kTools)]) ==
                               SettingsPainterSelBrushRefineRemoveBackground::CLASS_ID) {
                // The model was wrong to look at the history as soon as PaintStop returned: the refinement of the
                // edge ends on another thread, and the next PaintStart waits for it.
                Attempt("editor->PaintStart(kNone, kNone); editor->PaintCancel(true); // Waits for the refinement.",
                        [&] {
                            try {
                                Object().PaintStart(kNone, kNone);
                            } catch (const std::exception&) {
                            }
                            Object().PaintCancel(true);
                        });
            }
            m_last = m_depth > 0 ? m_last : before;
            Settle(outcome, stopped && apply);
            break;
        }
        case kStrayStroke: {
            // Calls out of order, with no stroke begun.
            const int x = Coordinate(Size().Width, call.B), y = Coordinate(Size().Height, call.C);
            switch (call.A % 3) {
            case 0: {
                bool stopped = false;
                Attempt("editor->PaintStop(" + Point(x) + ", " + Point(y) + ", true);",
                        [&] { stopped = Object().PaintStop(x, y, true); });
                Say(std::string("// PaintStop returned ") + (stopped ? "true" : "false"));
                Expect(!stopped, "PaintStop without a stroke returns false");
                Settle({}, false);
                break;
            }
            case 1:
                Settle(Attempt("editor->Paint(" + Point(x) + ", " + Point(y) + ");", [&] { Object().Paint(x, y); }),
                       false);
                break;
            default:
                Settle(Attempt("editor->PaintCancel(false);", [&] { Object().PaintCancel(false); }), false);
                break;
            }
            break;
        }
        case kRecipe: {
            // The README's way to run effects inside the selection.
            const FramePtr picture = Object().GetVideo()->Copy(Proc::CopyMode::Deep);
            const FramePtr mask = Object().GetMaskVideo(kNoIndex);
            SettingsEffectMaskBlender package;
            package.SetForegroundEffects({EffectOf(Proc::SettingsEffectNegateVideo())});
            package.SetUseExternalMask(true);
            m_painter = SettingsPainterOneInputEffectStub::Create();
            Attempt("editor->SetPainterSettings(SettingsPainterOneInputEffectStub::Create());",
                    [&] { Object().SetPainterSettings(m_painter); });
            const Snapshot before = Observe();
            const Outcome started =
                Attempt("editor->PaintStart(kNone, kNone);", [&] { Object().PaintStart(kNone, kNone); });
            Attempt(
                "{ SettingsEffectMaskBlender package; "
                "package.SetForegroundEffects({EffectOf(Proc::SettingsEffectNegateVideo())}); "
                "package.SetUseExternalMask(true); "
                "editor->SetPainterEffect(EffectsSettings(EffectsPackageWithBrushSettings::Create(package)), true); }",
                [&] {
                    Object().SetPainterEffect(EffectsSettings(EffectsPackageWithBrushSettings::Create(package)), true);
                });
            bool stopped = false;
            const Outcome outcome = Attempt("editor->PaintStop(kNone, kNone, true);",
                                            [&] { stopped = Object().PaintStop(kNone, kNone, true); });
            Say(std::string("// PaintStop returned ") + (stopped ? "true" : "false"));
            if (started.Threw)
                Expect(!stopped, "PaintStop after a failed PaintStart returns false");
            if (stopped && mask && m_depth == 0) {
                // Outside the selection the picture stays as the earlier edits left it.
                const FramePtr result = Object().GetVideo();
                if (result->GetFrameInfo() == picture->GetFrameInfo() && mask->GetWidth() == picture->GetWidth() &&
                    mask->GetHeight() == picture->GetHeight()) {
                    const Proc::ConstPlane was = picture->GetPlane(), is = result->GetPlane(),
                                           selected = mask->GetPlane();
                    const std::size_t channels = was.Width / picture->GetWidth();
                    std::uint64_t changed = 0;
                    for (std::uint32_t y = 0; y < picture->GetHeight(); ++y)
                        for (std::uint32_t x = 0; x < picture->GetWidth(); ++x)
                            if (selected.Row(y)[x] == 0)
                                for (std::size_t c = 0; c < channels; ++c)
                                    changed += was.Row(y)[x * channels + c] != is.Row(y)[x * channels + c];
                    Expect(changed == 0, "effects inside the selection leave the rest of the picture as it was",
                           std::to_string(changed) + " bytes outside the selection changed");
                }
            }
            m_last = m_depth > 0 ? m_last : before;
            Settle(outcome, stopped);
            break;
        }
        case kAddSettings:
        case kReplaceCurrent: {
            // A host often replaces the step that an undo has just gone back to, with something left to redo.
            if (call.Kind == kReplaceCurrent && call.C % 3 == 0)
                Make(HostCall{.Kind = kUndo});
            const Conf::FrameInfo size = Size();
            const bool replace = call.Kind == kReplaceCurrent;
            const std::uint32_t choice = call.A % 5;
            const std::uint32_t w = choice == 1 ? size.Width + 2 : size.Width, h = size.Height;
            const PixFmt format = m_options.Alpha ? PixFmt::Rgba : PixFmt::Rgb;
            const FramePtr frame = choice == 3 ? nullptr : NoiseFrame(format, w, h, call.B % 1000 + 2);
            const FramePtr mask = choice == 2   ? MakeMask(w + 1, h)
                                  : choice == 4 ? MakeMask(w, h, {0, 5, 0, 5})
                                                : nullptr;
            std::ostringstream code;
            code << "editor->" << (replace ? "ReplaceCurrent" : "AddSettings") << "(editor->GetSettings(kNoIndex), "
                 << (frame ? "NoiseFrame(PixFmt::" + std::string(m_options.Alpha ? "Rgba" : "Rgb") + ", " +
                                 std::to_string(w) + ", " + std::to_string(h) + ", " +
                                 std::to_string(call.B % 1000 + 2) + ")"
                           : std::string("nullptr"))
                 << ", "
                 << (choice == 2   ? "MakeMask(" + std::to_string(w + 1) + ", " + std::to_string(h) + ")"
                     : choice == 4 ? "MakeMask(" + std::to_string(w) + ", " + std::to_string(h) + ", {0, 5, 0, 5})"
                                   : std::string("nullptr"))
                 << ", " << (choice == 4 ? "{{0, 5, 0, 5}, {}}" : "{}") << ");";
            const MaskInfo info = choice == 4 ? MaskInfo({0, 5, 0, 5}, {}) : MaskInfo();
            const Outcome outcome = Attempt(code.str(), [&] {
                const SettingsCore settings = Object().GetSettings(kNoIndex);
                replace ? Object().ReplaceCurrent(settings, frame, mask, info)
                        : Object().AddSettings(settings, frame, mask, info);
            });
            if (choice == 3)
                ExpectInvalidInput(outcome, "a step without a picture is refused with InvalidInput");
            else if (choice == 2)
                Expect(outcome.Threw && outcome.ThrownCode == LumetraError::MaskSizeMismatch,
                       "a step whose mask has another size than its picture is refused with MaskSizeMismatch",
                       outcome.What);
            else
                Expect(!outcome.Refused(), "a step with a picture and a mask of its size is recorded", outcome.What);
            if (replace && !outcome.Refused()) {
                // The model was wrong to see this as a step: the step is overwritten where it stands, and every
                // position that shows its picture shows the new one.
                RelearnInPlace("ReplaceCurrent adds no step");
                break;
            }
            Settle(outcome);
            break;
        }
        case kSaveSession: {
            // Now and then the session folder has gone, as when a cleaner of temporary files took it: the save makes
            // it again, and the pictures it needs are still in memory, since none is large enough to swap.
            // Only the background in use stays in memory, so the folder goes only while there is no other.
            if (call.A % 4 == 1 && m_backgrounds.size() <= 1) {
                Say("std::filesystem::remove_all(editor->GetIO().GetSessionFolder().c_str());");
                std::filesystem::remove_all(Object().GetIO().GetSessionFolder().c_str());
            }
            const Outcome outcome = Attempt("editor->GetIO().SaveSession();", [&] { Object().GetIO().SaveSession(); });
            Expect(!outcome.Refused(), "a session saves", outcome.What);
            Settle(outcome, false);
            if (m_depth > 0 || !m_options.CheckSessions)
                break;
            // A new object restores the session at the same step, with the same pictures, selection, shapes and steps
            // to redo; the host goes on with it.
            Say("editor.Open(); // Releases the object and restores the session in a new one.");
            m_editor.Object = nullptr;
            m_editor.Object = ILumetra::Create(m_editor.Setup);
            Object().GetIO().FinishSessionRestore();
            Object().RegisterCoreEventHandler(&m_editor.Log);
            Object().RegisterDrawerEventHandler(&m_editor.Log);
            m_editor.Log.Take();
            // The restored tool is a new object, with the settings of the one saved.
            m_painter = nullptr;
            CheckWholeHistory(Object());
            LoadShapePixels();
            m_drawable.reset();
            CheckFileInfo();
            CheckUISettings(Object(), "the host's settings are saved and restored with the session");
            CheckBackgrounds("a background is saved with the history");
            break;
        }
        case kSaveProject: {
            const ioPath project = m_editor.Folder / "work.lumetra";
            const SettingsSave settings = SaveTo(project);
            ILumetraIO::SaveStatus status = ILumetraIO::SaveStatus::Failed;
            const Outcome outcome = Attempt(
                "{ SettingsSave save; save.SetFileName((editor.Folder / \"work.lumetra\").utf8string()); "
                "save.SetFileExt(\"lumetra\"); "
                "save.SetCodecID(Tavrin::FormatHelper::GetFormatDescriptionForExtension(\"lumetra\", false).CodecID); "
                "EXPECT_EQ(editor->GetIO().Save(save), ILumetraIO::SaveStatus::Saved); }",
                [&] { status = Object().GetIO().Save(settings); });
            Expect(status == ILumetraIO::SaveStatus::Saved && !outcome.Refused(), "a project saves", outcome.What);
            Settle(outcome, false);
            // A new object on the project, in a session folder of its own, gives the same picture.
            TempDir other;
            Say("// A new object opens the project, in another session folder, and shows the same picture.");
            const Ptr<ILumetra> opened = OpenElsewhere(other, project, "project");
            const FramePtr shown = opened->GetVideo();
            Expect(shown != nullptr, "GetVideo is null outside the fatal state");
            Expect(HashOf(shown) == m_last.Picture || (m_depth > 0 && m_tainted),
                   "a reopened project gives the same picture");
            CheckUISettings(*opened, "a project holds the host's settings");
            CheckFileInfo();
            break;
        }
        case kSaveImage: {
            if (call.A % 3 != 0) {
                SaveImage(call);
                break;
            }
            ioPath copy;
            ILumetraIO::SaveStatus status = ILumetraIO::SaveStatus::Failed;
            const Outcome outcome =
                Attempt("{ ioPath copy; EXPECT_EQ(editor->GetIO().SaveCopy(copy), ILumetraIO::SaveStatus::Saved); }",
                        [&] { status = Object().GetIO().SaveCopy(copy); });
            Expect(status == ILumetraIO::SaveStatus::Saved && !outcome.Refused(), "a copy of the picture saves",
                   outcome.What);
            Expect(Object().GetIO().IsSaved(), "after an image save the document is saved");
            // The copy goes through Save, under a free name beside the last one: it is the last save.
            m_saveAs.Name = copy.utf8string();
            CheckFileInfo();
            Settle(outcome, false);
            break;
        }
        case kGetters: {
            Attempt("editor->GetVideoMasked(); editor->GetVideoWithAlpha(); editor->GetVideoFull({}); "
                    "editor->HasSelection({}); editor->IsModified();",
                    [&] {
                        Object().GetVideoMasked();
                        Object().GetVideoWithAlpha();
                        Object().GetVideoFull({});
                        Object().HasSelection({});
                        Object().IsModified();
                    });
            AskCurrent();
            Settle({}, false);
            break;
        }
        case kPaste: {
            // A pasted picture, of the picture's size or larger, or none, which is refused.
            const Conf::FrameInfo size = Size();
            const std::uint32_t grow = call.B % 3 == 0 ? 8 : 0;
            const std::uint32_t w = size.Width + grow, h = size.Height;
            const PixFmt format = m_options.Alpha ? PixFmt::Rgba : PixFmt::Rgb;
            const FramePtr picture = call.C % 5 == 0 ? nullptr : NoiseFrame(format, w, h, call.D % 1000 + 2);
            const std::string pictureCode =
                picture
                    ? "NoiseFrame(PixFmt::" + std::string(m_options.Alpha ? "Rgba" : "Rgb") + ", " + std::to_string(w) +
                          ", " + std::to_string(h) + ", " + std::to_string(call.D % 1000 + 2) + ")"
                    : std::string("nullptr");
            const double x = (call.A % 100) / 100.0;
            // The step records the pasted picture itself, in the format that pictures are handed out in.
            const Proc::ConstFramePtr shown = PictureOf(Shown());
            const Proc::ConstFramePtr expected =
                picture && shown && Shown().Mask == 0 ? Converted(picture, shown->GetPixelFormat()) : nullptr;
            const Outcome outcome =
                Attempt("{ ShapeInfo shape = PixmapInfo::Create(IToolsId::Value::NONE); shape->MoveTo({" +
                            std::to_string(x) + ", 0.5}); editor->Paste(shape, " + pictureCode + "); }",
                        [&] {
                            ShapeInfo shape = PixmapInfo::Create(IToolsId::Value::NONE);
                            shape->MoveTo({x, 0.5});
                            Object().Paste(shape, picture);
                        });
            if (picture)
                Expect(!outcome.Refused(), "Paste records a picture", outcome.What);
            else
                ExpectEvent(outcome, "COPYPASTE", "a Paste without a picture is one \"COPYPASTE\" error event");
            ExpectPicture(outcome, expected);
            Settle(outcome);
            break;
        }
        case kApplyShapes: {
            struct Renderer final : IShapeRenderer
            {
                RenderResult RenderShape(FramePtr picture, const ShapeInfo&) override
                {
                    picture->Fill(Proc::Color(9, 9, 9), {0, 4, 0, 4});
                    return {picture, {0, 0, 4, 4}};
                }
            } renderer;
            Settle(Attempt(
                "{ struct Renderer final : IShapeRenderer { RenderResult RenderShape(FramePtr picture, const "
                "ShapeInfo&) override { picture->Fill(Proc::Color(9, 9, 9), {0, 4, 0, 4}); return {picture, {0, "
                "0, 4, 4}}; } } renderer; editor->ApplyShapes(renderer); }",
                [&] { Object().ApplyShapes(renderer); }));
            break;
        }
        case kCopyPaste: {
            const Proc::CropInfo rect = RectIn(Size(), call);
            if (call.E % 4 == 0) {
                const Outcome outcome = Attempt("editor->CopyPaste(CutSettings::CreateBase());",
                                                [&] { Object().CopyPaste(CutSettings::CreateBase()); });
                Expect(outcome.Threw && outcome.IsLibraryError && outcome.Errors.empty(),
                       "CopyPaste of settings without contours throws LumetraException", outcome.What);
                Settle(outcome);
                break;
            }
            Settle(Attempt("editor->CopyPaste(CutSettings::Create(editor->GetRectangleContours(" + Rect(rect) + ")));",
                           [&] { Object().CopyPaste(CutSettings::Create(Object().GetRectangleContours(rect))); }));
            break;
        }
        case kSetSaved: {
            // Whether the document is saved is not a change that a transaction takes back: asked outside one.
            if (m_depth > 0)
                break;
            const bool saved = call.A % 2 == 0;
            Attempt(std::string("editor->GetIO().SetSaved(") + (saved ? "true" : "false") + ");",
                    [&] { Object().GetIO().SetSaved(saved); });
            Expect(Object().GetIO().IsSaved() == saved, "IsSaved answers what SetSaved set");
            Settle({}, false);
            break;
        }
        case kAskSteps:
            AskSteps(call);
            break;
        case kAskMore:
            AskMore(call);
            break;
        case kRunOnFrames:
            RunOnFrames(call);
            break;
        case kFromHandler:
            FromHandler(call);
            break;
        case kColorspace:
            Colorspace(call);
            break;
        case kOtherThread: {
            // A call from a second host thread while this one waits: one thread at a time, as the object asks.
            HostCall other = call;
            other.Kind = call.A % kOtherThread;
            if (other.Kind == kSaveSession)
                other.Kind = kSaveProject; // A restore replaces the object, which this thread's caller holds.
            Say("// On a second thread, joined before the next call:");
            std::async(std::launch::async, [&] { Make(other); }).get();
            break;
        }
        case kNoWait:
            NoWait(call);
            break;
        case kProgress:
            Progress(call);
            break;
        case kFileInfo:
            Say("// The file getters.");
            CheckFileInfo();
            Settle({}, false);
            break;
        case kCoreHandlers:
            CoreHandlers(call);
            break;
        case kPreviews:
            Previews(call);
            break;
        case kBackground:
            BackgroundCall(call);
            break;
        case kBrush:
            BrushCall(call);
            break;
        case kLasso:
            LassoCall(call);
            break;
        case kDrawable:
            Drawable(call);
            break;
        case kToolCalls:
            Tools(call);
            break;
        case kUISettings:
            UISettings(call);
            break;
        case kTracker:
            Tracker(call);
            break;
        case kRefreshShapes:
            RefreshShapes(call);
            break;
        case kPrepareFrameInfo:
            PrepareFrame(call);
            break;
        case kApplyStatistics:
            ApplyStatisticsCall(call);
            break;
        case kDebug:
            DebugCall(call);
            break;
        case kFullVideo:
            FullVideo(call);
            break;
        case kTrial: {
            // A change tried in a transaction of its own and taken back, as a host tries an edit out: the rollback
            // must leave what could be redone before it.
            Make(HostCall{.Kind = kBegin});
            HostCall change = call;
            change.Kind = call.E % 3 == 0 ? kAddMask : call.E % 3 == 1 ? kAddShapes : kApplyEffect;
            Make(change);
            Make(HostCall{.Kind = kRollback});
            break;
        }
        default:
            break;
        }
    }

    HostOptions m_options;
    Editor m_editor;
    /// The model's pictures by their hash: those it computed, and those it could not, as the object showed them.
    mutable std::map<std::uint64_t, Proc::ConstFramePtr> m_pictures;
    /// What the host gave the tools last, which their getters must give back.
    Ptr<ISettingsPainter> m_painter;
    /// Steps whose last mask state the model did not see.
    std::set<std::uint32_t> m_unknownMasks;
    std::uint32_t m_brushSize = 0;
    std::ostringstream m_code;
    /// The model: what every position of the history shows, and where the object is.
    std::vector<Snapshot> m_positions;
    std::size_t m_current = 0;
    Snapshot m_last;
    /// Transactions that are open, with what was shown when each began.
    int m_depth = 0;
    std::vector<Snapshot> m_begun;
    std::vector<Snapshot> m_outerPositions;
    std::size_t m_outerCurrent = 0;
    /// Whether an open transaction has moved the history in a way that the model does not follow step by step.
    bool m_tainted = false;
    /// Whether it has also changed a position in place, by a change that makes no undo step.
    bool m_inPlace = false;
    /// The lowest step that the open transactions went back to by an undo.
    std::uint32_t m_lowestInTransaction = 0;

    /// Where and how an image save writes.
    struct SaveTarget
    {
        std::string Name, Ext, Codec;
        std::string Describe() const { return Name + " as " + Ext + " with codec " + Codec; }
    };
    /// The files: what the opened one was encoded with, the settings of the last save that wrote an image, and the
    /// opened file's metadata as they were at the open.
    std::string m_openedCodec;
    SaveTarget m_saveAs;
    std::string m_metadata;
    /// The background files that have been decoded, by name, with their greys: the files themselves are gone.
    struct Background
    {
        std::uint32_t Width = 0, Height = 0;
        std::string Greys;
    };
    std::map<std::string, Background> m_backgrounds;
    /// What the host wrote into its own settings.
    std::map<std::string, std::string> m_uiSettings;
    /// The area that shapes are drawn on, where the model knows it.
    std::optional<Conf::FrameInfo> m_drawable;
};

} // namespace

std::vector<HostCall> CallsOf(std::uint64_t seed, std::size_t fewest, std::size_t most)
{
    std::mt19937_64 random(seed);
    std::uint32_t total = 0;
    for (const std::uint32_t weight : kWeights)
        total += weight;
    const std::size_t count = fewest + random() % (most - fewest + 1);
    std::vector<HostCall> calls(count);
    for (HostCall& call : calls) {
        std::uint32_t pick = static_cast<std::uint32_t>(random() % total);
        while (pick >= kWeights[call.Kind])
            pick -= kWeights[call.Kind++];
        call.A = static_cast<std::uint32_t>(random() % 10007);
        call.B = static_cast<std::uint32_t>(random() % 10007);
        call.C = static_cast<std::uint32_t>(random() % 10007);
        call.D = static_cast<std::uint32_t>(random() % 10007);
        call.E = static_cast<std::uint32_t>(random() % 10007);
    }
    return calls;
}

std::optional<HostFailure> RunHost(const std::vector<HostCall>& calls, const HostOptions& options)
{
    Host host(options);
    return host.Run(calls);
}

std::pair<std::vector<HostCall>, HostFailure> Shrink(std::vector<HostCall> calls, const HostOptions& options,
                                                     const HostFailure& failure)
{
    HostFailure last = failure;
    // A failure shows at its call: what follows it is not needed.
    calls.resize(std::min(calls.size(), failure.Call + 1));
    const auto stillFails = [&](const std::vector<HostCall>& candidate) {
        const std::optional<HostFailure> seen = RunHost(candidate, options);
        if (seen && seen->Check == failure.Check) {
            last = *seen;
            return true;
        }
        return false;
    };
    for (std::size_t chunk = std::max<std::size_t>(calls.size() / 2, 1);; chunk /= 2) {
        for (std::size_t start = 0; start < calls.size();) {
            std::vector<HostCall> candidate(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(start));
            candidate.insert(candidate.end(),
                             calls.begin() + static_cast<std::ptrdiff_t>(std::min(calls.size(), start + chunk)),
                             calls.end());
            if (!candidate.empty() && stillFails(candidate))
                calls = std::move(candidate);
            else
                start += chunk;
        }
        if (chunk == 1)
            break;
    }
    stillFails(calls);
    return {calls, last};
}

} // namespace Dravik::Test
