// The calls of shapes, tools and backgrounds.

#include "random_host/Host.h"

namespace Dravik::Test::Random {

// Takes one of three ways: work on a foreground when A is a multiple of three, a second look at a
// known background, or a new background file that is decoded, deleted and asked for again.
void Host::BackgroundCall(const HostCall& call)
{
    if (call.A % 3 == 0) {
        if (call.B % 2 == 0) {
            // A cut-out of the picture's size, as background removal leaves one.
            const Conf::FrameInfo size = Size();
            // Seeds run from 2 to 1001. The seed is written down with the size, so that the same
            // noise can be made again.
            const unsigned seed = call.C % 1000 + 2;
            const std::uint32_t width = size.Width, height = size.Height;
            LUMETRA_HOST_STATEMENT((LUMETRA_WRITTEN(width), LUMETRA_WRITTEN(height), LUMETRA_WRITTEN(seed)),
                                   const FramePtr pixels = NoiseFrame(PixFmt::Rgba, width, height, seed));
            // Adding and merging are settled one by one, since each is an action of its own. With
            // an odd B only the merge runs, on whatever foreground there is.
            Settle(LUMETRA_HOST_CALL(editor->AddShape(ForegroundInfo::Create(IToolsId::Value::NONE), pixels)));
        }
        Settle(LUMETRA_HOST_CALL(editor->GetBackground().MergeForeground()));
        return;
    }
    // A background decoded within a transaction goes with its rollback: only those decoded outside are kept.
    if (m_depth > 0 || (call.B % 3 == 0 && !m_backgrounds.empty())) {
        if (!m_backgrounds.empty()) {
            auto known = m_backgrounds.begin();
            // The remainder stays below the size, so the iterator never reaches the end; the map
            // is known not to be empty here.
            std::advance(known, call.C % m_backgrounds.size());
            ExpectBackground(ioPath(known->first), "a background is kept once it has been decoded");
        }
        Settle({}, false);
        return;
    }
    // The number is the count of known backgrounds, so the first file is sky0.pgm and the next
    // sky1.pgm.
    const std::string name = "sky" + std::to_string(m_backgrounds.size()) + ".pgm";
    LUMETRA_HOST_STATEMENT((EditorText(), LUMETRA_WRITTEN(name)), const ioPath file = m_editor.Folder / name);
    // The size is 1 to 40 by 1 to 30. GreyNoise gets the same two expressions, because the bytes
    // have to match the size that the header states.
    const Background background{1 + call.C % 40, 1 + call.D % 30, GreyNoise(1 + call.C % 40, 1 + call.D % 30, call.E)};
    // WriteText is called outside the macros, so its text is put together by hand. C of 4 and D of
    // 9 give the header "P5 5 10 255".
    Say("WriteText(file, \"P5 " + std::to_string(background.Width) + " " + std::to_string(background.Height) +
        " 255\\n\" + GreyNoise(" + std::to_string(background.Width) + ", " + std::to_string(background.Height) + ", " +
        std::to_string(call.E) + "));");
    WriteText(file, "P5 " + std::to_string(background.Width) + " " + std::to_string(background.Height) + " 255\n" +
                        background.Greys);
    // Recorded before the first check, under the same path text that the second way later turns
    // back into a path.
    m_backgrounds[file.utf8string()] = background;
    ExpectBackground(file, "GetBackgroundVideo gives the picture of a background file");
    // With the file gone, the second check can only be met by a picture that was kept.
    LUMETRA_HOST_STATEMENT((), std::filesystem::remove(file.c_str()));
    ExpectBackground(file, "a background is kept once it has been decoded");
    Settle({}, false);
}

// Sets the area that shapes are drawn on and reads it before and after. The size is the picture's
// own, one that is up to 49 larger each way, or a free one from 1 to 200 a side.
void Host::Drawable(const HostCall& call)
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
    LUMETRA_HOST_BLOCK((LUMETRA_WRITTEN(info), LUMETRA_KEPT(before), LUMETRA_KEPT(after)), {
        before = editor->GetDrawableFrameInfo();
        editor->SetDrawableFrameInfo(info);
        after = editor->GetDrawableFrameInfo();
    });
    // Checked against the value from before this call, and only when the model has one; m_drawable
    // is overwritten further down.
    Expect(!m_drawable || before.HasSizeOf(*m_drawable),
           "the area that shapes are drawn on follows the picture of each new step, unless it is set",
           "expected " + std::to_string(m_drawable ? m_drawable->Width : 0) + "x" +
               std::to_string(m_drawable ? m_drawable->Height : 0) + ", got " + std::to_string(before.Width) + "x" +
               std::to_string(before.Height));
    Expect(after == info, "GetDrawableFrameInfo gives what SetDrawableFrameInfo set");
    m_drawable = info;
    Settle({}, false);
}

// Pairs each tool's value with its name. The macro turns one list into both, so a name cannot
// drift from its enumerator. The list is built on the first call and lives until the program ends,
// which lets callers hold references into it.
const std::vector<std::pair<IToolsId::Value, std::string>>& Host::ToolCatalogue()
{
    static const std::vector<std::pair<IToolsId::Value, std::string>> catalogue = {
#define LUMETRA_TOOL_ENTRY(name, value) {IToolsId::Value::name, #name},
        LUMETRA_TOOLS(LUMETRA_TOOL_ENTRY)
#undef LUMETRA_TOOL_ENTRY
    };
    return catalogue;
}

// Names the tools for which setting the tool alone leaves the preserve-on-undo flag off. Tools
// derives its expected default from this.
bool Host::IsTiltShift(IToolsId::Value tool)
{
    using Tool = IToolsId::Value;
    return tool == Tool::TILTSHIFT_BIGAIM || tool == Tool::TILTSHIFT_SMALLAIM || tool == Tool::TILTSHIFT_HORIZONTAL ||
           tool == Tool::TILTSHIFT_VERTICAL || tool == Tool::TILTSHIFT_CUSTOM;
}

// Sets a tool in one of three ways and reads it back through both pairs of getters, then checks
// the names of the catalogue. With an even D it also adds a shape, to see which tool the shape
// carries.
void Host::Tools(const HostCall& call)
{
    const auto& [tool, name] = ToolCatalogue()[call.A % ToolCatalogue().size()];
    const bool flag = call.B % 2 == 0;
    // 0 sets the tool alone, 1 sets tool and flag together, 2 sets the tool and then the flag.
    const int way = static_cast<int>(call.C % 3);
    // Way 0 ignores the drawn flag: TILTSHIFT_CUSTOM is expected to give false and a tool outside
    // that group true.
    const bool preserve = way == 0 ? !IsTiltShift(tool) : flag;
    IToolsId::Value current = IToolsId::Value::NONE, reported = IToolsId::Value::NONE;
    bool preserved = false, reportedPreserve = false;
    LUMETRA_HOST_BLOCK((LUMETRA_WRITTEN(way), Written{"tool", "IToolsId::Value::" + name}, LUMETRA_WRITTEN(flag),
                        LUMETRA_KEPT(current), LUMETRA_KEPT(preserved), LUMETRA_KEPT(reported),
                        LUMETRA_KEPT(reportedPreserve)),
                       {
                           if (way == 1) {
                               editor->SetCurrentTool(ToolsId(tool, flag));
                           } else {
                               // The tool goes first, because setting it returns the flag to its
                               // default and would undo a flag set earlier.
                               editor->SetCurrentTool(tool);
                               if (way == 2)
                                   editor->SetPreserveToolIdOnUndo(flag);
                           }
                           current = editor->GetCurrentToolID();
                           preserved = editor->GetPreserveToolIdOnUndo();
                           reported = editor->GetCurrentTool().GetCurrentToolID();
                           reportedPreserve = editor->GetCurrentTool().GetPreserveToolIdOnUndo();
                       });
    Expect(current == tool && reported == tool, "GetCurrentToolID and GetCurrentTool give the tool set", name);
    Expect(preserved == preserve && reportedPreserve == preserve,
           way == 0 ? "setting a tool returns its flag to the default, set for all but the tilt-shift tools"
                    : "the preserve-on-undo flag is the one set",
           name);
    Expect(IToolsId::GetToolName(tool) == name && IToolsId::GetToolID(name) == tool,
           "GetToolName and GetToolID turn the catalogue's values and names into each other", name);
    // The numbers 1000 to 1099 serve as values outside the catalogue.
    Expect(IToolsId::GetToolName(static_cast<IToolsId::Value>(1000 + call.D % 100)) == "NONE" &&
               IToolsId::GetToolID("no such tool") == IToolsId::Value::NONE,
           "a value outside the catalogue is named \"NONE\", and a name outside it is NONE");
    Settle({}, false);
    if (call.D % 2 != 0)
        return;
    // The count from before the addition is also the index of the new shape: with 3 shapes
    // present, the new one is number 3.
    const std::uint64_t shapes = Object().GetShapeCount(ShapeType::All);
    std::string shapeCode;
    const ShapeInfo shape = NewShape(call.E, call.B, shapeCode);
    const Outcome added = LUMETRA_HOST_CALL(editor->AddShape(shape, nullptr), Made("shape", shapeCode, "shape"));
    Expect(!added.Refused() && Object().GetShapeCount(ShapeType::All) == shapes + 1, "AddShape makes a new shape",
           added.What);
    const IToolsId::Value carried =
        Object().GetShapeInfo(static_cast<std::uint32_t>(shapes), kNoIndex)->GetCurrentToolID();
    // NewShape is not told the tool, so a match shows that the stored shape took it from the
    // editor.
    Expect(carried == tool, "a shape is stored as a clone that carries the current tool",
           IToolsId::GetToolName(carried) + " in place of " + name);
    Settle(added);
}

// First adds a text, with or without a measured size, when A is even. Then it counts the texts
// that lack a size and expects RefreshShapeItems to raise as many MeasureText events.
void Host::RefreshShapes(const HostCall& call)
{
    if (call.A % 2 == 0) {
        const bool measured = call.B % 2 == 0;
        const double x = (call.C % 100) / 100.0;
        Settle(LUMETRA_HOST_BLOCK((LUMETRA_WRITTEN(measured), LUMETRA_WRITTEN(x)), {
            ShapeInfo shape = TextInfo::Create(IToolsId::Value::NONE);
            auto& text = shape->ToTextInfo().Rendering;
            text.Text = "text";
            if (measured) {
                text.LayoutWidth = 40;
                text.LayoutHeight = 12;
            }
            shape->MoveTo({x, 0.5});
            editor->AddShape(shape, nullptr);
        }));
    }
    // A transaction holds the shape events back.
    if (m_depth > 0)
        return;
    struct Handler final : DrawerEventHandler
    {
        // Atomic, so that the count stays right even if events arrive on another thread.
        std::atomic<int> Measure = 0;
        void HandleShapeItem(const DrawerEventShapeItem& event) override
        {
            if (event.Code == ChangeCode::MeasureText)
                ++Measure;
        }
    } handler;
    // Counted before the refresh, so that nothing done in answer to an event can change the
    // expected number.
    std::uint64_t unmeasured = 0;
    for (const ShapeInfo& shape : Object().GetShapes(ShapeType::Text))
        unmeasured += shape->GetShapeType() == ShapeType::Text && !shape->ToTextInfo().Rendering.IsMeasured();
    {
        // The inner scope ends the registration before the count is read. The handler is declared
        // outside it and so outlives the registration.
        Registration<Handler> registration(Object().GetEventHandlerRegistrator(), handler);
        LUMETRA_HOST_CALL(editor->RefreshShapeItems());
    }
    Expect(static_cast<std::uint64_t>(handler.Measure.load()) == unmeasured,
           "RefreshShapeItems raises MeasureText for every text shape that has no measured size",
           std::to_string(handler.Measure.load()) + " events for " + std::to_string(unmeasured) + " such shapes");
    Settle({}, false);
}

void Host::AddShapeCall(const HostCall& call)
{
    std::string code;
    const ShapeInfo shape = NewShape(call.A, call.B, code);
    Settle(LUMETRA_HOST_CALL(editor->AddShape(shape, nullptr), Made("shape", code, "shape")));
}

// Moves an existing shape, hides it when D is a multiple of four, and hands it back. The kind of
// the call decides whether it replaces the shape or is added as another one.
void Host::ChangeShapeCall(const HostCall& call)
{
    const std::uint64_t count = Object().GetShapeCount(ShapeType::All);
    // With 3 shapes the index is 0 to 3, and 3 names none, so refusals are tried as well.
    const std::uint32_t index = static_cast<std::uint32_t>(call.A % (count + 1));
    const double x = (call.B % 100) / 100.0, y = (call.C % 100) / 100.0;
    const bool change = call.Kind == kChangeShape;
    const bool hidden = call.D % 4 == 0;
    const Outcome outcome =
        LUMETRA_HOST_BLOCK((LUMETRA_WRITTEN(index), LUMETRA_WRITTEN(x), LUMETRA_WRITTEN(y), LUMETRA_WRITTEN(hidden),
                            LUMETRA_WRITTEN(change)),
                           {
                               ShapeInfo shape(editor->GetShapeInfo(index, kNoIndex).GetImpl());
                               shape->MoveTo({x, y});
                               if (hidden)
                                   shape->Visible = false;
                               change ? editor->ChangeShape(shape) : editor->AddShape(shape, nullptr);
                           });
    // A change that went through leaves here, past Settle; a refused change and an added shape go
    // on to it.
    if (change && !outcome.Refused()) {
        // The model was wrong to see this as a step: a change replaces the shape's state wherever the history
        // shows that state, earlier positions included, and adds none.
        RelearnInPlace("a shape change adds no step");
        return;
    }
    Settle(outcome);
}

// Both shapes go into one AddShapes call, which is settled once.
void Host::AddShapesCall(const HostCall& call)
{
    std::string first, second;
    const ShapeInfo a = NewShape(call.A, call.B, first), b = NewShape(call.C, call.D, second);
    Settle(LUMETRA_HOST_CALL(editor->AddShapes({a, b}), Made("a", first, "shape"), Made("b", second, "shape")));
}

// The kinds and their text come from the same number, so what is written down matches what is
// removed.
void Host::RemoveShapesCall(const HostCall& call)
{
    const ShapeType kinds = KindsOf(call.A);
    Settle(LUMETRA_HOST_CALL(editor->RemoveShapes(kinds), Written{"kinds", KindsCode(call.A)}));
}

// Pastes a picture at a drawn position, or none when C is a multiple of five. The first has to be
// recorded, the second has to raise one error event.
void Host::PasteCall(const HostCall& call)
{
    // A pasted picture, of the picture's size or larger, or none, which is refused.
    const Conf::FrameInfo size = Size();
    const std::uint32_t grow = call.B % 3 == 0 ? 8 : 0;
    const std::uint32_t w = size.Width + grow, h = size.Height;
    const PixFmt format = m_options.Alpha ? PixFmt::Rgba : PixFmt::Rgb;
    const FramePtr picture = call.C % 5 == 0 ? nullptr : NoiseFrame(format, w, h, call.D % 1000 + 2);
    const std::string pictureCode = picture ? "NoiseFrame(PixFmt::" + std::string(m_options.Alpha ? "Rgba" : "Rgb") +
                                                  ", " + std::to_string(w) + ", " + std::to_string(h) + ", " +
                                                  std::to_string(call.D % 1000 + 2) + ")"
                                            : std::string("nullptr");
    const double x = (call.A % 100) / 100.0;
    // The step records the pasted picture itself, in the format that pictures are handed out in.
    const Proc::ConstFramePtr shown = PictureOf(Shown());
    // A picture is expected only when there is no selection and the present picture is known;
    // otherwise ExpectPicture gets null.
    const Proc::ConstFramePtr expected =
        picture && shown && Shown().Mask == 0 ? Converted(picture, shown->GetPixelFormat()) : nullptr;
    const Outcome outcome = LUMETRA_HOST_BLOCK((LUMETRA_WRITTEN(x), Written{"picture", pictureCode}), {
        ShapeInfo shape = PixmapInfo::Create(IToolsId::Value::NONE);
        shape->MoveTo({x, 0.5});
        editor->Paste(shape, picture);
    });
    if (picture)
        Expect(!outcome.Refused(), "Paste records a picture", outcome.What);
    else
        ExpectEvent(outcome, "COPYPASTE", "a Paste without a picture is one \"COPYPASTE\" error event");
    ExpectPicture(outcome, expected);
    Settle(outcome);
}

// Applies the shapes with a renderer that fills a small corner in one fixed colour, so that the
// result does not depend on real drawing.
void Host::ApplyShapesCall(const HostCall&)
{
    LUMETRA_HOST_STATEMENT((), struct Renderer final
                           : IShapeRenderer {
                               RenderResult RenderShape(FramePtr picture, const ShapeInfo&) override
                               {
                                   // The frame that was passed in is painted and returned, not a
                                   // new one.
                                   picture->Fill(Proc::Color(9, 9, 9), {0, 4, 0, 4});
                                   return {picture, {0, 0, 4, 4}};
                               }
                           } renderer);
    Settle(LUMETRA_HOST_CALL(editor->ApplyShapes(renderer)));
}

void Host::CopyPasteCall(const HostCall& call)
{
    const Proc::CropInfo rect = RectIn(Size(), call);
    // Base settings carry no contours, so the call has to throw. The error arrives as an exception
    // alone, without an error event.
    if (call.E % 4 == 0) {
        const Outcome outcome = LUMETRA_HOST_CALL(editor->CopyPaste(CutSettings::CreateBase()));
        Expect(outcome.Threw && outcome.IsLibraryError && outcome.Errors.empty(),
               "CopyPaste of settings without contours throws LumetraException", outcome.What);
        Settle(outcome);
        return;
    }
    // The contours come from a rectangle made from the picture's size, and the same rectangle is
    // written down.
    Settle(LUMETRA_HOST_CALL(editor->CopyPaste(CutSettings::Create(editor->GetRectangleContours(rect))),
                             LUMETRA_WRITTEN(rect)));
}

} // namespace Dravik::Test::Random
