// The calls of the selection.

#include "random_host/Host.h"

namespace Dravik::Test::Random {

// Predicts the answer of PaintLassoShapes for a single, non-subtracting outline of four points,
// treating it as the upright rectangle that spans them. True and false are definite answers;
// nullopt means that the model cannot tell, and LassoCall then compares nothing. With visibleOnly
// set, a pixel whose alpha is 0 does not count.
std::optional<bool> Host::LassoEncloses(const ShapeInfo& lasso, bool visibleOnly, const Proc::ConstFramePtr& picture)
{
    const auto& outlines = lasso->ToLassoInfo().Rendering.LassoItems;
    if (outlines.size() != 1 || outlines[0].Points.size() != 4 || outlines[0].LassoIsMinus)
        return std::nullopt;
    // The bounds start inverted, so that the first point replaces all four of them.
    int left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
    for (const LassoInfoDetails::Point& point : outlines[0].Points) {
        left = std::min(left, point.PositionX);
        right = std::max(right, point.PositionX);
        top = std::min(top, point.PositionY);
        bottom = std::max(bottom, point.PositionY);
    }
    // The sizes are made signed because corners may be negative, and an unsigned comparison would
    // turn -10 into a huge number.
    const int w = static_cast<int>(picture->GetWidth()), h = static_cast<int>(picture->GetHeight());
    const PixFmtDescription& format = picture->GetFormatDescription();
    const auto visible = [&](int x, int y) {
        // A format without alpha has no hidden pixels. Otherwise the alpha byte lies format.Alpha
        // bytes into the pixel.
        return !format.HasAlpha() || picture->GetPlane().Row(static_cast<std::uint32_t>(
                                         y))[x * static_cast<std::size_t>(format.BytesPerPixel) + format.Alpha] != 0;
    };
    // Whether a pixel of the rectangle, within or also on its outline, is one that counts.
    const auto any = [&](int inset) {
        // The rectangle is clipped to the picture, so Row is not asked for a row outside it. With
        // left -5, right 3 and an inset of 1, x runs from 0 to 2. A rectangle of no width leaves
        // nothing to visit at that inset.
        for (int y = std::max(top + inset, 0); y <= std::min(bottom - inset, h - 1); ++y)
            for (int x = std::max(left + inset, 0); x <= std::min(right - inset, w - 1); ++x)
                if (!visibleOnly || visible(x, y))
                    return true;
        return false;
    };
    // A counting pixel strictly inside decides the answer, however pixels on the outline are
    // treated.
    if (any(1))
        return true;
    if (!any(0))
        return false;
    // The only pixels that count lie on the outline itself, and whether those are enclosed is left
    // open.
    return std::nullopt;
}

// Adds a rectangular lasso unless A is a multiple of three, then in either case compares both
// forms of PaintLassoShapes with LassoEncloses. Without a new lasso, the question is about
// whatever lassos earlier calls left visible.
void Host::LassoCall(const HostCall& call)
{
    if (call.A % 3 != 0) {
        // A corner is always a point, which may lie a little outside the picture.
        const auto corner = [](std::uint32_t side, std::uint32_t value) {
            // For a side of 100 the remainder is 0 to 119 and the corner -10 to 109. The cast
            // comes before the subtraction, which would wrap around in unsigned arithmetic.
            return static_cast<int>(value % (side + 20)) - 10;
        };
        const Conf::FrameInfo size = Size();
        const int left = corner(size.Width, call.B), top = corner(size.Height, call.C);
        // Right and bottom lie 0 to 29 past left and top, so the corners keep their order, but the
        // rectangle may have no width or no height.
        const int right = left + static_cast<int>(call.D % 30), bottom = top + static_cast<int>(call.E % 30);
        Settle(LUMETRA_HOST_BLOCK(
            (LUMETRA_WRITTEN(left), LUMETRA_WRITTEN(top), LUMETRA_WRITTEN(right), LUMETRA_WRITTEN(bottom)), {
                ShapeInfo shape = LassoInfo::Create(IToolsId::Value::NONE);
                shape->ToLassoInfo().Rendering.LassoItems.push_back(
                    {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}});
                editor->AddShape(shape, nullptr);
            }));
    }
    const Proc::ConstFramePtr picture = PictureOf(Shown());
    bool any = false, anyVisible = false;
    std::vector<ShapeInfo> lassos;
    // The list and both answers are taken in one block, so that they describe the same shapes.
    const Outcome outcome = LUMETRA_HOST_BLOCK((LUMETRA_KEPT(lassos), LUMETRA_KEPT(any), LUMETRA_KEPT(anyVisible)), {
        lassos = editor->GetVisibleShapes(ShapeType::Lasso);
        any = editor->PaintLassoShapes(false);
        anyVisible = editor->PaintLassoShapes(true);
    });
    Expect(!outcome.Refused(), "PaintLassoShapes answers", outcome.What);
    if (lassos.empty()) {
        Expect(!any && !anyVisible, "without a visible lasso PaintLassoShapes is false");
    } else if (picture) {
        const std::optional<bool> encloses = LassoEncloses(lassos.front(), false, picture);
        const std::optional<bool> enclosesVisible = LassoEncloses(lassos.front(), true, picture);
        // An undecided prediction passes; only a definite one is held against the answer.
        Expect(!encloses || *encloses == any,
               "PaintLassoShapes tells whether the first visible lasso encloses a pixel");
        Expect(!enclosesVisible || *enclosesVisible == anyVisible,
               "PaintLassoShapes(true) tells whether the first visible lasso encloses a pixel that is not "
               "transparent");
    }
    Settle({}, false);
}

// Calls the debug hooks with a text, then returns to a state of the selection through the debug
// interface: the debug value carries the index, and DebugResetMask acts on it.
void Host::DebugCall(const HostCall& call)
{
    LUMETRA_HOST_STATEMENT((EditorText()), IDebug& debug = m_editor->GetDebug());
    const std::string text = "host " + std::to_string(call.B);
    const Outcome hooks = LUMETRA_HOST_BLOCK((LUMETRA_WRITTEN(text)), {
        debug.DebugHook2(text);
        debug.DebugHook3(text);
        debug.DebugHook5(text);
        debug.DebugHook6(text);
    });
    Settle(hooks, false);
    // Mostly a state that the selection has had; now and then one past them, which fails.
    const std::uint32_t index = call.A % 4 == 0 ? m_last.MaskStep + 1 + call.C % 2 : call.A % (m_last.MaskStep + 1);
    // Looked up before the block, because DebugResetMask is about to change the selection.
    const std::optional<Snapshot> state = MaskStateOf(index);
    // The index is never -1, so a block that ends before the getter cannot pass the check of the
    // value.
    std::int32_t value = -1;
    // The value has to be set before DebugResetMask, which is given only a text and no index.
    const Outcome outcome = LUMETRA_HOST_BLOCK((LUMETRA_WRITTEN(index), LUMETRA_WRITTEN(text), LUMETRA_KEPT(value)), {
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
        // A mask of 0 stands for no selection, and then the maker is not compared.
        Expect(now.Mask == state->Mask && (state->Mask == 0 || now.MaskMaker == state->MaskMaker),
               "DebugResetMask brings back the state of the selection that the debug value names",
               "expected mask " + state->Describe() + "\ngot           " + now.Describe());
    }
    Settle(outcome);
}

// Gives the editor either a whole new mask or a copy of the present one with a rectangle filled
// in. Both ways end in ExpectMask and Settle.
void Host::AddMaskCall(const HostCall& call)
{
    // `info.Rect` must cover every pixel that differs from the present mask. The model first gave only the
    // rectangle that the new mask selects, which leaves the old selection out of the step; now a whole new
    // mask names the whole picture, and only a mask that adds the rectangle to the present one names that.
    Proc::CropInfo rect;
    // MaskFor also fills in rect, which only the second way uses.
    const auto [mask, code] = MaskFor(call, rect);
    const auto [maker, makerCode] = MakerFor(call.D);
    const Conf::FrameInfo size = Size();
    const Proc::CropInfo whole{0, size.Width, 0, size.Height};
    // A mask of another size has to take this way whatever C is, because its refusal is checked
    // here.
    if (call.C % 2 == 0 || mask->GetWidth() != size.Width || mask->GetHeight() != size.Height) {
        const Outcome outcome = LUMETRA_HOST_CALL(editor->AddMask(mask, {whole, maker}), Written{"mask", code},
                                                  LUMETRA_WRITTEN(whole), Written{"maker", makerCode});
        if (mask->GetWidth() != size.Width || mask->GetHeight() != size.Height)
            Expect(outcome.Threw && outcome.ThrownCode == LumetraError::MaskSizeMismatch,
                   "a mask of another size than the picture is refused with MaskSizeMismatch", outcome.What);
        ExpectMask(outcome, mask, maker);
        Settle(outcome);
        return;
    }
    const std::uint8_t value = call.E % 3 == 0 ? 128 : 255;
    FramePtr grown;
    // The present mask is copied deeply, so that Fill does not write into pixels that the editor
    // may still hold. Without a present mask the rectangle is painted into an empty one.
    const Outcome outcome =
        LUMETRA_HOST_BLOCK((Written{"value", std::to_string(value)}, LUMETRA_WRITTEN(rect), Written{"maker", makerCode},
                            LUMETRA_KEPT(grown)),
                           {
                               const FramePtr present = editor->GetMaskVideo(kNoIndex);
                               grown = present ? present->Copy(Proc::CopyMode::Deep) : editor->CreateEmptyMask();
                               grown->Fill(Proc::Color(value, value, value), rect);
                               editor->AddMask(grown, {rect, maker});
                           });
    ExpectMask(outcome, grown, maker);
    Settle(outcome);
}

// The mask comes from the editor itself, so its size needs no check. It replaces the present
// selection, which is why the whole picture is named and not just the filled rectangle.
void Host::AddEmptyMaskCall(const HostCall& call)
{
    const Proc::CropInfo rect = RectIn(Size(), call);
    const Proc::CropInfo whole{0, Size().Width, 0, Size().Height};
    const auto [maker, makerCode] = MakerFor(call.E);
    FramePtr mask;
    const Outcome outcome = LUMETRA_HOST_BLOCK(
        (LUMETRA_WRITTEN(rect), LUMETRA_WRITTEN(whole), Written{"maker", makerCode}, LUMETRA_KEPT(mask)), {
            mask = editor->CreateEmptyMask();
            mask->Fill(Proc::Color(255, 255, 255), rect);
            editor->AddMask(mask, {whole, maker});
        });
    ExpectMask(outcome, mask, maker);
    Settle(outcome);
}

void Host::ResetMaskCall(const HostCall& call)
{
    // With a MaskStep of 3 this gives 0 to 5, so the last two indices lie past the known states.
    const std::uint32_t index = call.A % (m_last.MaskStep + 3);
    const std::optional<Snapshot> state = MaskStateOf(index);
    const Outcome outcome = LUMETRA_HOST_CALL(editor->ResetMask(index), LUMETRA_WRITTEN(index));
    // The state is compared before Settle runs, and only where the model knows one and the call
    // went through.
    if (state && !outcome.Refused()) {
        const Snapshot now = Observe();
        Expect(now.Mask == state->Mask && (state->Mask == 0 || now.MaskMaker == state->MaskMaker),
               "ResetMask brings back that state of the mask",
               "expected mask " + state->Describe() + "\ngot           " + now.Describe());
    }
    Settle(outcome);
}

void Host::InvertMaskCall(const HostCall& call)
{
    // Without a stroke there is no mask to act on.
    Settle(call.A % 2 ? LUMETRA_HOST_CALL(editor->InvertMask()) : LUMETRA_HOST_CALL(editor->ClearMask()), false);
}

void Host::ResizePaintedAreaCall(const HostCall& call)
{
    // Gives -3 to 3, zero included, so that the area is asked to shrink, stay and grow.
    const int delta = static_cast<int>(call.A % 7) - 3;
    Settle(LUMETRA_HOST_CALL(editor->ResizePaintedArea(delta), LUMETRA_WRITTEN(delta)));
}

// Takes a mask through a file: SaveMask writes it, ReadMask hands it back and LoadMask makes it
// the selection. When D is a multiple of four, only the reading of an absent file is checked.
void Host::LoadMaskCall(const HostCall& call)
{
    Proc::CropInfo rect;
    const auto [mask, code] = MaskFor(call, rect);
    LUMETRA_HOST_STATEMENT((EditorText()), const ioPath path = m_editor.Folder / "mask.pgm");
    if (call.D % 4 == 0) {
        // A file that is not there gives no mask, and says so.
        FramePtr none;
        const Outcome outcome = LUMETRA_HOST_RESULT(none, editor->GetIO().ReadMask(editor.Folder / "absent.pgm"));
        Expect(!none && !outcome.Threw && outcome.Errors.size() == 1 && outcome.Errors[0].starts_with("READ_MASK"),
               "ReadMask of a file that is not there gives null and one \"READ_MASK\" event");
        Settle({}, false);
        return;
    }
    FramePtr read;
    // The order matters: the file must exist before it is read, and ReadMask comes before LoadMask
    // so that its result is kept even when LoadMask throws.
    const Outcome outcome = LUMETRA_HOST_BLOCK((Written{"mask", code}, LUMETRA_KEPT(read)), {
        editor->GetIO().SaveMask(path, mask);
        read = editor->GetIO().ReadMask(path);
        editor->GetIO().LoadMask(path);
    });
    // This holds for a mask of any size, since only LoadMask compares it with the picture.
    Expect(HashOf(read) == HashOf(mask), "ReadMask gives the mask that SaveMask wrote");
    const Conf::FrameInfo picture = Size();
    if (mask->GetWidth() != picture.Width || mask->GetHeight() != picture.Height)
        Expect(outcome.Threw && outcome.ThrownCode == LumetraError::MaskSizeMismatch,
               "LoadMask of a mask of another size than the picture throws MaskSizeMismatch", outcome.What);
    // A mask that selects nothing is expected to leave the selection of the current position as it
    // was. That position is the model only outside a transaction.
    if (!outcome.Refused() && m_depth == 0)
        Expect(Observe().Mask == (SelectsAny(mask) ? HashOf(mask) : m_positions[m_current].Mask),
               "LoadMask makes what ReadMask gives the selection, unless that selects nothing");
    Settle(outcome);
}

} // namespace Dravik::Test::Random
