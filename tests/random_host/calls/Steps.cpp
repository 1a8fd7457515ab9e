// The calls that ask about steps and pictures.

#include "random_host/Host.h"

namespace Dravik::Test::Random {

// Asks for a step's mask, maker, effective index and preview, and compares them with the model's
// position for that step. The drawn step may be one past the last, which has to be refused.
void Host::AskSteps(const HostCall& call)
{
    // Positions describe the history outside a transaction, so there is nothing to compare with
    // while one is open.
    if (m_depth > 0)
        return;
    const std::uint32_t count = StepCount();
    // With 4 steps the index is 0 to 4, and 4 is the one that does not exist.
    const std::uint32_t step = call.A % (count + 1);
    const std::string index = std::to_string(step);
    std::uint64_t mask = 0, preview = 0;
    Conf::FrameInfo previewSize;
    int previewFormat = -1;
    std::string maker;
    std::uint32_t effective = 0;
    const Snapshot* known = PositionOf(step);
    // The step exists but the model has no position for it, so no expectation can be stated.
    if (step < count && !known)
        return;
    // For the step that does not exist, the current position lends its size, so that the preview
    // request is still well formed.
    const Snapshot& shown = known ? *known : m_positions[m_current];
    const std::uint32_t width = shown.Width, height = shown.Height;
    // A call that throws ends the block, and the values after it keep their starting state. They
    // are therefore compared only for a step that exists.
    const Outcome outcome = LUMETRA_HOST_BLOCK(
        (LUMETRA_WRITTEN(step), LUMETRA_WRITTEN(width), LUMETRA_WRITTEN(height), LUMETRA_KEPT(mask),
         LUMETRA_KEPT(maker), LUMETRA_KEPT(effective), LUMETRA_KEPT(preview), LUMETRA_KEPT(previewSize),
         LUMETRA_KEPT(previewFormat)),
        {
            mask = HashOf(editor->GetMaskVideo(step));
            maker = MakerOf(editor->GetMaskInfo(step).InfoEx);
            effective = editor->GetEffectiveIndex(step);
            const FramePtr frame = editor->GetPreviewWithSettings(EffectsSettings(), {width, height}, {}, step);
            preview = HashOf(frame);
            if (frame) {
                previewSize = frame->GetFrameInfo();
                previewFormat = static_cast<int>(frame->GetPixelFormat());
            }
        });
    // Checked in both directions: a missing step must throw, and an existing one must not.
    Expect(outcome.Threw == (step >= count), "a step that does not exist is refused, and only such a step",
           "step " + index + " of " + std::to_string(count) + ": " + outcome.What);
    if (step >= count)
        ExpectNamedRefusal(outcome, LumetraError::InvalidInput, index,
                           "a step that does not exist throws InvalidInput, naming the index");
    if (step < count) {
        // The mask may belong to another position than the picture does, so it is looked up
        // separately.
        const Snapshot& masked = MaskPositionOf(step);
        // Steps listed in m_unknownMasks pass whatever mask they show; for the rest both the mask
        // and its maker must agree.
        Expect(m_unknownMasks.contains(step) || (mask == masked.Mask && maker == masked.MaskMaker),
               "a step keeps the mask that it was left with",
               "step " + index + ": expected " + masked.Describe() + "\ngot mask " + std::to_string(mask) +
                   " made by " + maker);
        // A step need not have a picture of its own, so the index may differ from the one asked
        // for.
        Expect(effective == shown.Effective, "GetEffectiveIndex names the step whose picture a step shows",
               "step " + index + ": expected " + std::to_string(shown.Effective) + ", got " +
                   std::to_string(effective));
        // A small picture is previewed larger, which still covers the size asked for.
        const bool sameSize = previewSize.Width == shown.Width && previewSize.Height == shown.Height;
        // The hashes can agree only at equal sizes. A 10 by 10 step that is previewed at 40 by 40
        // is merely checked to be no smaller than the step.
        Expect(sameSize ? preview == shown.Picture
                        : previewSize.Width >= shown.Width && previewSize.Height >= shown.Height,
               "a preview of a step at its own size shows its picture",
               "step " + index + ": expected " + shown.Describe() + "\ngot " + std::to_string(previewSize.Width) + "x" +
                   std::to_string(previewSize.Height) + " in format " + std::to_string(previewFormat));
    }
    Settle({}, false);
}

// Compares what the editor says of the present picture and selection with the model. It changes
// nothing and does not settle, which is left to the caller, as in GettersCall.
void Host::AskCurrent()
{
    // Inside a transaction the newest snapshot is the model; outside, it is the position that undo
    // and redo have led to.
    const Snapshot& model = m_depth > 0 ? m_last : m_positions[m_current];
    bool selected = false;
    FramePtr composed, original;
    Conf::FrameInfo size;
    std::uint32_t package = 0;
    LUMETRA_HOST_BLOCK((LUMETRA_KEPT(size), LUMETRA_KEPT(selected), LUMETRA_KEPT(composed), LUMETRA_KEPT(original),
                        LUMETRA_KEPT(package)),
                       {
                           size = editor->GetVideoInfo(kNoIndex);
                           selected = editor->HasMaskPixels({});
                           composed = editor->GetVideoCompose({});
                           original = editor->GetVideoOriginal();
                           package = editor->GetPackageIndex("no such package");
                       });
    Expect(size.Width == model.Width && size.Height == model.Height, "GetVideoInfo gives the picture's size",
           std::to_string(size.Width) + "x" + std::to_string(size.Height) + " for " + model.Describe());
    // A mask hash of 0 means that nothing is selected, so this and the next check use the same
    // condition.
    Expect(selected == (model.Mask != 0), "HasMaskPixels tells whether anything is selected", model.Describe());
    Expect((composed != nullptr) == (model.Mask != 0), "GetVideoCompose gives a picture exactly when a selection does",
           model.Describe());
    // A composed picture may be smaller than the whole, so only its upper bounds are checked.
    if (composed) {
        const Proc::CropInfo rect = Object().GetMaskInfo(kNoIndex).Rect;
        Expect(composed->GetWidth() <= model.Width && composed->GetHeight() <= model.Height,
               "the selected pixels lie within the picture", Rect(rect));
    }
    // The first step's picture, which ReplaceCurrent may have overwritten.
    const Snapshot* first = m_depth > 0 ? nullptr : PositionOf(0);
    const Proc::ConstFramePtr firstPicture = first ? PictureOf(*first) : nullptr;
    // Both sides are brought to one pixel format first, since the same picture in another byte
    // order would hash differently.
    Expect(original != nullptr &&
               (!firstPicture || HashOf(Converted(original, firstPicture->GetPixelFormat())) == HashOf(firstPicture)),
           "GetVideoOriginal gives the first step's picture",
           original && firstPicture ? Difference(firstPicture, original) : std::string());
    Expect(package == kNoIndex, "no step has a package of an unknown name");
}

// Asks a broad set of getters in one block that must not fail, then tries a shape index that may
// not exist, then the polygons. The three are kept apart so that an expected refusal cannot hide a
// failure of the getters.
void Host::AskMore(const HostCall& call)
{
    const Snapshot& model = m_depth > 0 ? m_last : m_positions[m_current];
    const std::uint64_t shapes = Object().GetShapeCount(ShapeType::All);
    // With 2 shapes the index is 0 to 2, and 2 is the one to be refused. Without shapes it is
    // always 0 and always refused.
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
    // Columns end at Width - 1, so Width + 3 lies clearly outside on the right, while row 0 is a
    // valid row.
    const std::uint32_t beyond = model.Width + 3;
    const Outcome outcome = LUMETRA_HOST_BLOCK(
        (LUMETRA_WRITTEN(beyond), Written{"kinds", KindsCode(call.C)}, LUMETRA_KEPT(outside), LUMETRA_KEPT(bytes),
         LUMETRA_KEPT(visible), LUMETRA_KEPT(listed), LUMETRA_KEPT(contours), LUMETRA_KEPT(again), LUMETRA_KEPT(found),
         LUMETRA_KEPT(brush), LUMETRA_KEPT(painter), LUMETRA_KEPT(session), LUMETRA_KEPT(folder)),
        {
            outside = editor->GetPixelColor(beyond, 0);
            bytes = editor->GetDataSize();
            visible = editor->GetVisibleShapeCount(kinds);
            listed = editor->GetVisibleShapes(kinds).size();
            contours = editor->GetMaskContours({});
            again = editor->GetMaskContours({});
            found = editor->FindEffectSettings("no such effect");
            brush = editor->GetBrushSettings();
            painter = editor->GetPainterSettings().get();
            session = editor->GetIO().GetSessionName();
            folder = editor->GetIO().GetSessionFolder();
        });
    Expect(!outcome.Refused(), "the getters answer", outcome.What);
    Expect(outside == Proc::Color::Black(), "GetPixelColor is opaque black outside the picture");
    Expect(bytes > 0, "the history holds the bytes of its pictures");
    // Both getters are given the same kinds, one counting and the other listing, so they check
    // each other without the model.
    Expect(visible == listed, "GetVisibleShapeCount counts what GetVisibleShapes lists");
    // The pointers are compared and not the contents: a second request without a change between
    // them must not build a new object.
    Expect(contours && contours == again, "GetMaskContours gives the same object until the mask changes");
    Expect(!found, "FindEffectSettings finds no effect of an unknown class");
    // Without a known brush size there is nothing to compare with. The same holds for the painter
    // below.
    Expect(!m_brushSize || (brush && brush->GetSize() == m_brushSize), "GetBrushSettings gives the brush set");
    // A blending tool takes a copy that carries the effects of SetPainterEffect: the tool stays the one chosen.
    Expect(!m_painter || (painter && painter->GetClassId() == m_painter->GetClassId()),
           "GetPainterSettings gives the tool chosen");
    Expect(session == m_editor.Setup.SessionName && folder == m_editor.Setup.SessionFolder,
           "the session's name and folder are those it was created with");

    // A shape that does not exist is refused with the index in the description.
    const Outcome pixels = LUMETRA_HOST_BLOCK((LUMETRA_WRITTEN(shape)), {
        editor->GetShapeFrameIndex(shape, kNoIndex);
        editor->GetShapeVideo(shape, kNoIndex);
    });
    // Unlike the getters above, this block is allowed to throw, but exactly when the index is past
    // the last shape.
    Expect(pixels.Threw == (shape >= shapes), "a shape that does not exist is refused, and only such a shape",
           pixels.What);
    if (shape >= shapes)
        ExpectNamedRefusal(pixels, LumetraError::InvalidInput, std::to_string(shape),
                           "a shape that does not exist throws InvalidInput, naming the index");
    AskPolygons(model, call);
    Settle({}, false);
}

// Asks for the contours of one triangle that touches the picture and of one that lies wholly
// beyond its lower right corner.
void Host::AskPolygons(const Snapshot& model, const HostCall& call)
{
    const int w = static_cast<int>(model.Width), h = static_cast<int>(model.Height);
    // A triangle with an inside: two corners on the top edge, the third below it.
    const int x = static_cast<int>(call.D % model.Width), y = std::max(2, static_cast<int>(call.E % model.Height));
    const int right = w - 1;
    LUMETRA_HOST_STATEMENT((LUMETRA_WRITTEN(right), LUMETRA_WRITTEN(x), LUMETRA_WRITTEN(y)),
                           const IMaskContours::Contour inside{{0, 0}, {right, 0}, {x, y}});
    // For a picture of 100 by 50 the corners are (105, 55), (120, 55) and (109, 80), so no edge
    // reaches the picture.
    const int left = w + 5, top = h + 5, across = w + 20, middle = w + 9, bottom = h + 30;
    LUMETRA_HOST_STATEMENT((LUMETRA_WRITTEN(left), LUMETRA_WRITTEN(top), LUMETRA_WRITTEN(across),
                            LUMETRA_WRITTEN(middle), LUMETRA_WRITTEN(bottom)),
                           const IMaskContours::Contour outside{{left, top}, {across, top}, {middle, bottom}});
    Ptr<IMaskContours> in, out;
    const Outcome outcome = LUMETRA_HOST_BLOCK((LUMETRA_KEPT(in), LUMETRA_KEPT(out)), {
        in = editor->GetPolygonContours(inside);
        out = editor->GetPolygonContours(outside);
    });
    // In a narrower picture, or with the tip below the last row, the triangle may hold no pixel.
    // Either answer is then accepted for it, while the outer triangle must still give null.
    const bool hasInside = w >= 3 && y < h;
    Expect(!outcome.Refused() && (in || !hasInside) && !out,
           "GetPolygonContours selects a polygon's inside in the picture, and gives null for one outside it",
           outcome.What);
}

// Tells whether dropping the alpha would lose nothing: true without an alpha channel, and
// otherwise only if every pixel has 255. Colorspace needs this to know when a converted picture
// can be predicted.
bool Host::Opaque(const Proc::ConstFramePtr& frame)
{
    const PixFmtDescription& format = frame->GetFormatDescription();
    if (!format.HasAlpha())
        return true;
    const Proc::ConstPlane plane = frame->GetPlane();
    // The alpha byte is found by offset: with 4 bytes to a pixel and alpha at 3, pixel 2 has it at
    // byte 11 of the row. The first value below 255 ends the search.
    for (std::uint32_t y = 0; y < plane.Height; ++y)
        for (std::uint32_t x = 0; x < frame->GetWidth(); ++x)
            if (plane.Row(y)[x * static_cast<std::size_t>(format.BytesPerPixel) + format.Alpha] != 255)
                return false;
    return true;
}

// Switches the format in which pictures are handed out, fetches one, and switches back. The
// picture is compared with the model's own conversion.
void Host::Colorspace(const HostCall& call)
{
    const Proc::ConstFramePtr model = PictureOf(Shown());
    if (!model)
        return;
    // Four byte layouts, two of them without alpha, so that both reordering and dropping the alpha
    // are tried.
    constexpr PixFmt kFormats[] = {PixFmt::Bgra, PixFmt::Rgba, PixFmt::Rgb, PixFmt::Bgr};
    const PixFmt format = kFormats[call.A % std::size(kFormats)];
    // Derived from the format itself, so the converter is asked to keep alpha only where the
    // format can store it.
    const bool keepsAlpha = PixFmtDescription::Find(format)->HasAlpha();
    FramePtr shown;
    // The last statement goes back to Argb with alpha, so that the drawn format does not stay in
    // force for later calls.
    const Outcome outcome =
        LUMETRA_HOST_BLOCK((Written{"format", "PixFmt(" + std::to_string(static_cast<int>(format)) + ")"},
                            LUMETRA_WRITTEN(keepsAlpha), LUMETRA_KEPT(shown)),
                           {
                               editor->SetColorspaceSettings(Proc::SettingsColorspaceConverter(format, keepsAlpha));
                               shown = editor->GetVideo();
                               editor->SetColorspaceSettings(Proc::SettingsColorspaceConverter(PixFmt::Argb, true));
                           });
    Expect(!outcome.Refused() && shown && shown->GetPixelFormat() == format,
           "SetColorspaceSettings sets the format that pictures are handed out in", outcome.What);
    // Alpha that is dropped is laid on the pad colour, which the model does not blend.
    if (keepsAlpha || Opaque(model)) {
        const Proc::ConstFramePtr expected = Converted(model, format);
        Expect(HashOf(shown) == HashOf(expected), "a picture in another format shows the same colours",
               Difference(expected, shown));
    }
    // The outcome is passed on although the editor's settings end as the block leaves them, so
    // that a refusal is settled as one.
    Settle(outcome, false);
}

// Finds the least and the greatest alpha of a frame, as the model's counterpart to
// GetAlphaHelperResult. Alphas of 0, 128 and 255 give 0 to 255. A frame without alpha returns the
// range as it was constructed, which the comparison treats as empty.
AlphaStatistics Host::AlphaRangeOf(const Proc::ConstFramePtr& frame)
{
    AlphaStatistics range;
    const PixFmtDescription& format = frame->GetFormatDescription();
    if (!format.HasAlpha())
        return range;
    const Proc::ConstPlane plane = frame->GetPlane();
    for (std::uint32_t y = 0; y < frame->GetHeight(); ++y)
        for (std::uint32_t x = 0; x < frame->GetWidth(); ++x) {
            const std::uint8_t alpha = plane.Row(y)[x * static_cast<std::size_t>(format.BytesPerPixel) + format.Alpha];
            range.Min = std::min(range.Min, alpha);
            range.Max = std::max(range.Max, alpha);
        }
    return range;
}

std::string Host::Describe(const AlphaStatistics& range)
{
    // The bounds are bytes, and to_string widens them to numbers, so 65 is printed as "65" and not
    // as a letter.
    return "alpha " + std::to_string(range.Min) + " to " + std::to_string(range.Max);
}

// Compares an answer with the range that AlphaRangeOf found. Two empty ranges agree whatever their
// bounds hold. With mayLackAlpha, an empty answer also stands for an opaque picture: expected 255
// to 255 then accepts it, and expected 0 to 255 does not.
bool Host::SameAlphaRange(const AlphaStatistics& got, const AlphaStatistics& expected, bool mayLackAlpha)
{
    // A minimum above the maximum marks a range into which no pixel was counted.
    const bool empty = got.Min > got.Max;
    return (got.Min == expected.Min && got.Max == expected.Max) ||
           (empty && (expected.Min > expected.Max || (mayLackAlpha && expected.Min == 255)));
}

// Asks for previews, alpha ranges and package pictures of the current step in one block, then
// checks each against the model or against another getter.
void Host::Previews(const HostCall& call)
{
    const Snapshot& model = Shown();
    const Proc::ConstFramePtr picture = PictureOf(model);
    if (!picture)
        return;
    // With its alpha, which a cut-out may have given it even when the opened picture had none.
    const PixFmt format = PixFmt::Rgba;
    // One converted frame serves both GetPreview requests, so the two results differ only by the
    // size asked for.
    const FramePtr frame = Converted(picture, format);
    // Each side is between 1 and twice the picture's, so the preview may shrink, grow or change
    // proportions. A width of 100 gives 1 to 200.
    const std::uint32_t w = 1 + call.A % (2 * model.Width), h = 1 + call.B % (2 * model.Height);
    const unsigned seed = call.C % 1000 + 2;
    // Noise with or without alpha by the parity of D, so that the frame's alpha range is sometimes
    // a real one and sometimes empty.
    const FramePtr noise = NoiseFrame(call.D % 2 ? PixFmt::Rgba : PixFmt::Rgb, 9, 7, seed);
    // Read before the block, so that the package lookups ask for the name that the current step
    // carries.
    const std::string package = Object().GetSettings(kNoIndex).SettingsEffects().PackageSettings().GetPackageName();
    FramePtr same, other, base, unknown, stepPreview;
    AlphaStatistics current, given;
    bool noMask = false;
    std::uint32_t baseStep = kNoIndex;
    bool background = false;
    const std::uint32_t modelWidth = model.Width, modelHeight = model.Height;
    const Outcome outcome = LUMETRA_HOST_BLOCK(
        (Written{"frame", "Converted(editor->GetVideo(), PixFmt::Rgba)"}, LUMETRA_WRITTEN(modelWidth),
         LUMETRA_WRITTEN(modelHeight), LUMETRA_WRITTEN(w), LUMETRA_WRITTEN(h),
         Written{"noise", "NoiseFrame(PixFmt::" + std::string(call.D % 2 ? "Rgba" : "Rgb") + ", 9, 7, " +
                              std::to_string(seed) + ")"},
         LUMETRA_WRITTEN(package), LUMETRA_KEPT(same), LUMETRA_KEPT(other), LUMETRA_KEPT(stepPreview),
         LUMETRA_KEPT(noMask), LUMETRA_KEPT(background), LUMETRA_KEPT(current), LUMETRA_KEPT(given),
         LUMETRA_KEPT(unknown), LUMETRA_KEPT(base), LUMETRA_KEPT(baseStep)),
        {
            same = editor->GetPreview(frame, {modelWidth, modelHeight});
            other = editor->GetPreview(frame, {w, h});
            ILumetraVideoProvider::PreviewOptions cut;
            cut.CropMode = ILumetraVideoProvider::PreviewOptions::Crop::AfterEffects;
            stepPreview = editor->GetPreviewWithSettings({}, {w, h}, cut, kNoIndex);
            noMask = editor->HasNoMaskOrBackground();
            background = editor->GetSettings(kNoIndex).GetBackgroundSettings() != nullptr;
            current = editor->GetAlphaHelperResult(nullptr);
            given = editor->GetAlphaHelperResult(noise);
            unknown = editor->GetVideoPackageBase("no such package");
            base = editor->GetVideoPackageBase(package);
            baseStep = editor->GetPackageIndex(package);
        });
    Expect(!outcome.Refused(), "the previews and getters answer", outcome.What);
    // A frame with a side shorter than the least side of a preview is enlarged to that and no further, and the
    // model does not say its pixels; but a preview of the current picture, cut to the size, is the one that
    // GetPreviewWithSettings gives of the current step, but for the rounding of another pixel format.
    const bool small = frame->GetWidth() < kLeastPreviewSide || frame->GetHeight() < kLeastPreviewSide;
    // Both previews are held to the same rule. For a frame with no short side the size must match
    // exactly; for a small one it may fall short of the size asked for but not exceed it.
    for (const auto& [preview, width, height] : {std::tuple{same, model.Width, model.Height}, std::tuple{other, w, h}})
        Expect(preview && (small ? preview->GetWidth() <= width && preview->GetHeight() <= height
                                 : preview->GetWidth() == width && preview->GetHeight() == height),
               "a preview is scaled to cover the size asked for and cut to it",
               preview ? std::to_string(preview->GetWidth()) + "x" + std::to_string(preview->GetHeight()) + " for " +
                             std::to_string(width) + "x" + std::to_string(height)
                       : "null");
    // Two previews may differ in the colour stored under a fully transparent pixel. Such colours
    // are removed after conversion, so that only what can be seen is compared.
    const auto seen = [&](const FramePtr& preview) { return WithoutHiddenColours(Converted(preview, format)); };
    // The two previews may pass through different pixel formats, so rounding within the tolerance
    // is accepted; a plain comparison of hashes would fail on it.
    Expect(stepPreview && BytesApart(seen(stepPreview), seen(other), kRoundingTolerance) == 0,
           "a preview of the current picture is the preview of the current step, cut alike",
           stepPreview ? Difference(seen(stepPreview), seen(other)) : "null");
    Expect(noMask == (model.Mask == 0 && !background),
           "HasNoMaskOrBackground tells whether the current step has neither a selection nor a background",
           model.Describe());
    // The model's picture may have an alpha channel that is 255 throughout where the editor
    // answers with an empty range, hence the true.
    Expect(SameAlphaRange(current, AlphaRangeOf(picture), true),
           "GetAlphaHelperResult of null gives the alpha range of the current picture",
           "expected " + Describe(AlphaRangeOf(picture)) + ", got " + Describe(current));
    // Here the frame is the one passed in, so whether it has alpha is known exactly and an empty
    // answer for an opaque frame is not accepted.
    Expect(SameAlphaRange(given, AlphaRangeOf(noise), false),
           "GetAlphaHelperResult gives the alpha range of a frame, and an empty one without alpha",
           "expected " + Describe(AlphaRangeOf(noise)) + ", got " + Describe(given));
    Expect(!unknown, "GetVideoPackageBase is null for a package that the current step does not have");
    // Two independent getters are compared, so this holds whether or not the step has a package.
    Expect((base != nullptr) == (baseStep != kNoIndex),
           "GetVideoPackageBase gives a picture exactly when GetPackageIndex names a step");
    // The picture itself is compared only outside a transaction, and only if the model knows the
    // step that GetPackageIndex named.
    const Snapshot* applied = base && m_depth == 0 ? PositionOf(baseStep) : nullptr;
    if (const Proc::ConstFramePtr expected = applied ? PictureOf(*applied) : nullptr)
        Expect(HashOf(Converted(base, expected->GetPixelFormat())) == HashOf(expected),
               "GetVideoPackageBase gives the picture of the step that the package was applied to",
               "step " + std::to_string(baseStep) + ": " +
                   Difference(expected, Converted(base, expected->GetPixelFormat())));
    Settle({}, false);
}

// Pointers to one object agree, and so do two nulls. Otherwise both must be present and equal in
// value; one null against a background is a difference.
bool Host::SameBackground(const Ptr<const BackgroundSettings>& a, const Ptr<const BackgroundSettings>& b)
{
    return a == b || (a && b && *a == *b);
}

// Builds a current state and a request whose resolution and background are each present or absent,
// merges them with both forms of PrepareFrameInfo, and works out the expected merge by hand.
void Host::PrepareFrame(const HostCall& call)
{
    SettingsCore current = Object().GetSettings(kNoIndex);
    // 150 can be told apart from most requested values. An A of 6 sets both the resolution and the
    // background, 2 only the resolution, 3 only the background.
    if (call.A % 2 == 0)
        current.SettingsPassThrough().SetResolution(150);
    if (call.A % 3 == 0) {
        const Ptr<BackgroundSettings> background = MakeRef<BackgroundSettings>();
        background->SetBgColor(Proc::Color(1, 2, 3, 255));
        current.SetBackgroundSettings(background);
    }
    // SimpleEffect also predicts a picture, which is not needed here because no effect is run.
    Prediction ignored;
    SettingsCore request;
    request.SettingsEffects() = SimpleEffect(call.B, ignored).first;
    // C of 10 requests a resolution of 82. An odd C leaves the pass-through settings empty, which
    // is how a request says that it has no resolution.
    if (call.C % 2 == 0)
        request.SettingsPassThrough().SetResolution(72 + call.C % 300);
    // This background names a file while the current one has a colour, so the two cannot be equal
    // by chance.
    if (call.D % 2 == 0) {
        const Ptr<BackgroundSettings> background = MakeRef<BackgroundSettings>();
        background->SetBgFileName("sky.pgm");
        request.SetBackgroundSettings(background);
    }
    // The second form is given only the effects, so the request's resolution and background must
    // not show up in its result.
    LUMETRA_HOST_STATEMENT((), const SettingsCore next = ILumetra::PrepareFrameInfo(current, request));
    LUMETRA_HOST_STATEMENT((), const SettingsCore fromEffects =
                                   ILumetra::PrepareFrameInfo(current, request.SettingsEffects()));
    // The fallback is decided for each setting on its own: a request may bring a background and
    // still inherit the resolution.
    const double resolution = request.SettingsPassThrough().IsEmpty() ? current.SettingsPassThrough().GetResolution()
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

// Has the editor fetch its full picture from a provider of the host, with one that renders and one
// that gives null, then removes the provider and expects the current picture instead.
void Host::FullVideo(const HostCall& call)
{
    struct Provider final : IFullVideoProvider
    {
        FramePtr Frame;
        // Keeps the margins of each request, so that the last one can be compared with what
        // GetVideoFull was given.
        std::vector<Proc::CropInfo> Asked;
        FramePtr GetVideoFull(const Proc::CropInfo& margins) override
        {
            Asked.push_back(margins);
            // A deep copy is handed out, so that nothing the editor does to its frame can alter
            // the one used as the expectation.
            return Frame ? Frame->Copy(Proc::CopyMode::Deep) : nullptr;
        }
    } provider;
    const PixFmt format = m_options.Alpha ? PixFmt::Rgba : PixFmt::Rgb;
    // The size is 5 to 54 by 5 to 44, chosen apart from the picture's own size.
    const std::uint32_t w = 5 + call.A % 50, h = 5 + call.B % 40;
    const unsigned seed = call.C % 1000 + 2;
    const bool renders = call.D % 4 != 0;
    provider.Frame = renders ? NoiseFrame(format, w, h, seed) : nullptr;
    // Different divisors keep the four margins mostly unequal, so that swapped ones would be
    // noticed. An E of 5 gives 2, 0, 5 and 1.
    const Proc::CropInfo margins{call.E % 3, call.E % 5, call.E % 7, call.E % 2};
    const std::string frameCode = renders ? "NoiseFrame(PixFmt::" + std::string(m_options.Alpha ? "Rgba" : "Rgb") +
                                                ", " + std::to_string(w) + ", " + std::to_string(h) + ", " +
                                                std::to_string(seed) + ")"
                                          : std::string("nullptr");
    Say("// A provider that renders " + frameCode);
    // Takes the provider out again when the method is left, because the editor was given a pointer
    // to a local object.
    struct Unset
    {
        ILumetra& Object;
        ~Unset() { Object.SetFullVideoProvider(nullptr); }
    };
    FramePtr full;
    const Outcome outcome = LUMETRA_HOST_BLOCK((LUMETRA_WRITTEN(margins), LUMETRA_KEPT(full)), {
        editor->SetFullVideoProvider(&provider);
        full = editor->GetVideoFull(margins);
    });
    // Declared after the provider and therefore destroyed before it, so the pointer is withdrawn
    // while the provider still exists.
    const Unset unset{Object()};
    Expect(!provider.Asked.empty() && provider.Asked.back() == margins,
           "GetVideoFull asks the host's provider for the margins given");
    // The result is converted back to the provider's format before the hashes are compared, since
    // the editor may hand out another one.
    if (renders)
        Expect(full && !outcome.Refused() && HashOf(Converted(full, format)) == HashOf(provider.Frame),
               "GetVideoFull gives what the host's IFullVideoProvider renders",
               full ? Difference(provider.Frame, Converted(full, format)) : outcome.What);
    else
        Expect(!full && !outcome.Threw && outcome.Errors.size() == 1 &&
                   outcome.Errors[0].starts_with("SCENE_RENDERING"),
               "a provider that renders nothing gives null and one \"SCENE_RENDERING\" event",
               std::to_string(outcome.Errors.size()) + " error events");
    // Runs while the provider is still set, because the save is meant to go through it. A D of 2
    // saves a rendered frame, and a D of 4 saves with a provider that gives null.
    if (call.D % 2 == 0)
        SaveFull(provider.Frame, format);
    FramePtr whole;
    // From here on the provider is gone, so the same margins must no longer have an effect.
    LUMETRA_HOST_BLOCK((LUMETRA_WRITTEN(margins), LUMETRA_KEPT(whole)), {
        editor->SetFullVideoProvider(nullptr);
        whole = editor->GetVideoFull(margins);
    });
    Expect(whole && HashOf(whole) == Shown().Picture,
           "without a provider GetVideoFull is the whole current picture, whatever the margins");
    CheckFileInfo();
    Settle({}, false);
}

// Saves through the provider that FullVideo has set and, if it rendered a picture, opens the file
// in a second object to compare pixels and resolution. A null frame means that the save has to
// fail.
void Host::SaveFull(const FramePtr& rendered, PixFmt format)
{
    LUMETRA_HOST_STATEMENT((EditorText()), const ioPath file = m_editor.Folder / "full.png");
    LUMETRA_HOST_STATEMENT((), const SettingsSave settings = SaveTo(file));
    // Starts as Failed, so that a call that gives no status cannot pass for a save.
    ILumetraIO::SaveStatus status = ILumetraIO::SaveStatus::Failed;
    const Outcome outcome = LUMETRA_HOST_RESULT(status, editor->GetIO().Save(settings));
    // Nothing was written in this case, so the method returns before any check that opens the
    // file.
    if (!rendered) {
        // The rendering that failed says so first, as GetVideoFull does.
        Expect(status == ILumetraIO::SaveStatus::Failed && outcome.Errors.size() == 2 &&
                   outcome.Errors[0].starts_with("SCENE_RENDERING") && outcome.Errors[1].starts_with("SAVE"),
               "a save when the provider renders no picture gives Failed, and a \"SAVE\" event after that of "
               "the rendering",
               std::to_string(outcome.Errors.size()) + " error events");
        return;
    }
    Expect(status == ILumetraIO::SaveStatus::Saved && !outcome.Refused(), "an image saves to its file", outcome.What);
    Expect(Object().GetIO().IsSaved(), "after an image save the document is saved");
    SavedAs(file, "png");
    // Declared before the opened object, which is therefore released before its folder goes.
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

    // The settings carry no metadata: the file states the step's resolution where the host gave it one, in the whole
    // dots per metre of a pHYs chunk, and none where it is still the default that a picture given as pixels opens at,
    // which a file that states none opens at too.
    constexpr double kMetresPerInch = 0.0254;
    constexpr double kDefaultDpi = 96;
    // Zero counts as no resolution, and a value within a millionth of 96 counts as the default.
    const double given = Shown().Resolution;
    const bool stated = given > 0 && std::abs(given - kDefaultDpi) > 1e-6;
    // The resolution is first rounded to whole dots per inch, then to whole dots per metre. 150
    // gives 5905.5, stored as 5906, which reads back as about 150.012. Comparing with 150 itself
    // would fail.
    const double dpi = stated ? std::round(std::round(given) / kMetresPerInch) * kMetresPerInch : kDefaultDpi;
    // Step 0 is asked, the step that a newly opened file starts with.
    const double reopened = opened->GetSettings(0).SettingsPassThrough().GetResolution();
    Expect(
        std::abs(reopened - dpi) < 1e-6,
        "a file saved without metadata opens at the step's resolution, or at the default where it had none of its own",
        "expected " + std::to_string(dpi) + " dpi, got " + std::to_string(reopened));
}

// Runs several getters just to see them called in the present state; their results are not
// compared here. AskCurrent then does the checks against the model.
void Host::GettersCall(const HostCall&)
{
    LUMETRA_HOST_CALL(editor->GetVideoMasked(); editor->GetVideoWithAlpha(); editor->GetVideoFull({});
                      editor->HasSelection({}); editor->IsModified());
    AskCurrent();
    Settle({}, false);
}

} // namespace Dravik::Test::Random
