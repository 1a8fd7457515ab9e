// The model: the positions of the history that it predicts, and how it learns those it cannot.

#include "random_host/Host.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace Dravik::Test::Random {

namespace {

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

} // namespace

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

Host::Host(const HostOptions& options)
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

std::optional<HostFailure> Host::Run(const std::vector<HostCall>& calls)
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

void Host::CloseTransactions(std::size_t length)
{
    for (std::size_t i = 0; m_depth > 0; ++i)
        Make(HostCall{.Kind = (length >> i) % 2 == 0 ? kCommit : kRollback});
}

HostFailure Host::Escaped(const std::exception& error, std::size_t call) const
{
    return HostFailure{"no exception escapes the calls and checks", call, OneLine(error.what()), m_code.str()};
}

Snapshot Host::Observe() const
{
    FramePtr picture;
    const Snapshot seen = ObserveIn(Object(), &picture);
    if (!m_pictures.contains(seen.Picture))
        m_pictures.emplace(seen.Picture, picture->Copy(Proc::CopyMode::Deep));
    return seen;
}

Proc::ConstFramePtr Host::PictureOf(const Snapshot& position) const
{
    const auto found = m_pictures.find(position.Picture);
    return found == m_pictures.end() ? nullptr : found->second;
}

Snapshot Host::ObserveIn(ILumetra& object, FramePtr* shown)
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
    seen.Resolution = object.GetSettings(kNoIndex).SettingsPassThrough().GetResolution();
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

void Host::Settle(const Outcome& outcome, bool mayChange, int steps)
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

void Host::LearnNewSteps(const Snapshot before, int most)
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
    // One that makes a step together with mask states of it, as a reset that takes over the mask history of its
    // source does, leaves that step, once undone, at a mask state that no position shows.
    std::uint32_t reached = before.Step;
    for (std::size_t i = seen.size(); i-- > 0; reached = seen[i].Step)
        if (seen[i].Step > reached && seen[i].MaskStep > 0)
            m_unknownMasks.insert(seen[i].Step);
}

void Host::CheckWholeHistory(ILumetra& object) const
{
    CheckHistoryOf(object, m_positions, m_current);
}

void Host::CheckHistoryOf(ILumetra& object, const std::vector<Snapshot>& positions, std::size_t current)
{
    Expect(ObserveIn(object) == positions[current], "the current position is the model's",
           "model: " + positions[current].Describe() + "\nobject: " + ObserveIn(object).Describe());
    for (std::size_t i = current; i-- > 0;) {
        Expect(object.CanUndo(), "CanUndo is true while steps are left", "towards " + positions[i].Describe());
        object.Undo();
        const Snapshot seen = ObserveIn(object);
        Expect(seen == positions[i], "an undo leads back to the earlier state",
               "expected " + positions[i].Describe() + "\ngot      " + seen.Describe());
    }
    Expect(!object.CanUndo(), "CanUndo is false at the start of the history");
    for (std::size_t i = 1; i < positions.size(); ++i) {
        Expect(object.CanRedo(), "CanRedo is true while steps are left", "towards " + positions[i].Describe());
        object.Redo();
        const Snapshot seen = ObserveIn(object);
        Expect(seen == positions[i], "undo then redo gives the identical picture",
               "expected " + positions[i].Describe() + "\ngot      " + seen.Describe());
    }
    Expect(!object.CanRedo(), "CanRedo is false at the end of the history");
    for (std::size_t i = positions.size() - 1; i > current; --i)
        object.Undo();
    Expect(ObserveIn(object) == positions[current], "the walk ends where it began");
}

void Host::RelearnInPlace(const char* check)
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
    Expect(m_current <= before && m_current + ownMasks >= before && m_positions.size() - m_current - 1 == after, check,
           "the model had " + std::to_string(before) + " undo and " + std::to_string(after) +
               " redo steps; the object has " + std::to_string(m_current) + " and " +
               std::to_string(m_positions.size() - m_current - 1));
}

void Host::Relearn()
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

Proc::ConstFramePtr Host::Expected(const Prediction& predict) const
{
    const Snapshot& shown = Shown();
    const Proc::ConstFramePtr from = PictureOf(shown);
    return predict && from && shown.Mask == 0 ? predict(from) : nullptr;
}

std::uint32_t Host::StepCount() const
{
    std::uint32_t count = 0;
    for (const Snapshot& position : m_positions)
        count = std::max(count, position.Step + 1);
    return count;
}

const Snapshot* Host::PositionOf(std::uint32_t step) const
{
    for (const Snapshot& position : m_positions)
        if (position.Step == step)
            return &position;
    return nullptr;
}

const Snapshot& Host::MaskPositionOf(std::uint32_t step) const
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

std::optional<Snapshot> Host::MaskStateOf(std::uint32_t maskIndex) const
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

void Host::UndoAll()
{
    Say("while (editor->CanUndo()) editor->Undo();");
    std::size_t n = 0;
    while (Object().CanUndo()) {
        Expect(n++ < m_positions.size() + 1000, "while (CanUndo()) Undo(); ends");
        Object().Undo();
    }
    m_editor.Log.Take();
}

std::string Host::CallText(std::string statement, const std::vector<Written>& values)
{
    // One pass over the names in the statement as written, so that a value's own text is never read as a name.
    const auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::string text;
    std::vector<bool> used(values.size());
    for (std::size_t at = 0; at < statement.size();) {
        if (statement[at] == '"') {
            // A string literal is text of its own, names and all.
            std::size_t end = at + 1;
            while (end < statement.size() && statement[end] != '"')
                end += statement[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, statement.size());
            text.append(statement, at, end - at);
            at = end;
            continue;
        }
        if (!isName(statement[at])) {
            text += statement[at++];
            continue;
        }
        std::size_t end = at;
        while (end < statement.size() && isName(statement[end]))
            ++end;
        const std::string_view name(statement.data() + at, end - at);
        const auto value = std::ranges::find(values, name, &Written::Name);
        if (value == values.end()) {
            text += name;
        } else {
            const auto index = static_cast<std::size_t>(value - values.begin());
            text += value->Declared && !used[index] ? "auto " + value->Text : value->Text;
            used[index] = true;
        }
        at = end;
    }
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!used[i])
            throw std::logic_error("the call " + statement + " has no value named " + values[i].Name);
    return text.ends_with('}') || text.ends_with(';') ? text : text + ";";
}

/// Makes one call, by the function of its kind.
void Host::Make(const HostCall& call)
{
    static constexpr void (Host::*kCalls[kKinds])(const HostCall&) = {
#define LUMETRA_HOST_FUNCTION(kind, weight, function, thread) &Host::function,
        LUMETRA_HOST_CALLS(LUMETRA_HOST_FUNCTION)
#undef LUMETRA_HOST_FUNCTION
    };
    // A call that declares its arguments is a block of its own in the text, so that they are its own, as they are
    // in a test; the block closes however the call ends, a failing check too.
    struct Block
    {
        Host& Of;
        std::streamoff Start;
        bool Outer;
        explicit Block(Host& host) : Of(host), Start(host.m_code.tellp()), Outer(std::exchange(host.m_declares, false))
        {}
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
        ~Block()
        {
            if (Of.m_declares) {
                std::string text = Of.m_code.str();
                text.insert(static_cast<std::size_t>(Start), "{\n");
                Of.m_code.str(text + "}\n");
                Of.m_code.seekp(0, std::ios::end);
            }
            Of.m_declares = Outer;
        }
    } block(*this);
    if (call.Kind < kKinds)
        (this->*kCalls[call.Kind])(call);
}

} // namespace Dravik::Test::Random
