/*
 * Converts frames between pixel formats and moves alpha between a frame and a separate mask.
 * Convert picks a target from the accepted formats, then either copies the pixels across or, when
 * transparency has to go, flattens them onto a ground colour. The extractors return a mask and
 * InsertAlpha writes one back. Frames that need no change are returned as they are, so a result
 * may be the very frame that came in.
 */
#include "Proc/Effects/Families.h"
#include "Proc/Effects/Masks.h"
#include "Proc/Effects/Rows.h"

#include <Dravik/Proc/Settings/Frame.h>

#include <algorithm>
#include <cstring>

namespace Dravik::Proc {
namespace {

const PixFmtDescription& ChooseFormat(const std::vector<PixFmt>& formats, bool withAlpha)
{
    // Remembers the first format as a fallback for when none matches in alpha. The list must not
    // be empty, which Convert ensures.
    const PixFmtDescription* chosen = nullptr;
    for (const PixFmt format : formats) {
        const PixFmtDescription* candidate = PixFmtDescription::Find(format);
        // Formats are looked up only until one matches, so an unknown entry after the match goes
        // unnoticed.
        if (!candidate)
            ThrowEffectError("SettingsColorspaceConverter: PixFmts cannot hold " +
                             std::to_string(static_cast<int>(format)));
        if (candidate->HasAlpha() == withAlpha)
            return *candidate;
        chosen = chosen ? chosen : candidate;
    }
    return *chosen;
}

FramePtr Flatten(const IDataVideo& source, const PixFmtDescription& format, Color ground, Job& job)
{
    const std::uint32_t width = source.GetWidth();
    // The ground is made opaque whatever the pad colour's alpha, since it has to stand in for the
    // transparency.
    ground.Alpha = 255;
    // One row in the target format, so that each band can start a line with a plain copy instead
    // of converting the colour again.
    const FramePtr groundRow = DataVideoFF::Create(format.Format, {width, 1}, ground);
    FramePtr result = DataVideoFF::Create(format.Format, source.GetFrameInfo());
    const ConstPlane from = source.GetPlane();
    const Plane to = result->GetWritablePlane();
    const RowConverter extractAlpha = RowConverter::AlphaOf(source.GetFormatDescription());
    job.ForEachBand(source, [&](std::uint32_t begin, std::uint32_t end) {
        // The mixer and the alpha row belong to one band and are reused for its rows.
        RowMixer mix(source.GetFormatDescription(), format, width);
        std::vector<std::uint8_t> alpha(width);
        for (std::uint32_t y = begin; y < end; ++y) {
            std::memcpy(to.Row(y), groundRow->GetPlane().Data, to.Width);
            extractAlpha(from.Row(y), alpha.data(), width);
            // The source's alpha is the weight: a level of 200 at alpha 128 over a ground of 100
            // comes out near 150.
            mix(to.Row(y), from.Row(y), alpha.data());
        }
    });
    return result;
}

FramePtr Convert(const FramePtr& source, const SettingsColorspaceConverter& settings, Job& job)
{
    const std::vector<PixFmt>& formats = settings.GetPixFmts();
    // A frame already in an accepted format is returned before the alpha setting is looked at.
    if (formats.empty() || std::ranges::count(formats, source->GetPixelFormat()) > 0)
        return source;

    const PixFmtDescription& format = ChooseFormat(formats, source->HasAlpha() && settings.GetHasAlpha());
    // Also true when the target could hold alpha but the settings refuse it. The frame is then
    // flattened, as a bare copy would bring out colours that were hidden under transparent pixels.
    const bool dropsAlpha = source->HasAlpha() && !(format.HasAlpha() && settings.GetHasAlpha());
    FramePtr result =
        dropsAlpha ? Flatten(*source, format, settings.GetPadColor(), job) : CopyAs(*source, format.Format, job);
    // The result is a new frame, so the extra planes have to be passed on by hand.
    for (std::size_t i = 0; i < IDataVideo::kExtraPlaneCount; ++i)
        result->SetExtraPlane(i, source->GetExtraPlane(i));
    return result;
}

FramePtr ExtractAlpha(const FramePtr& source, const SettingsEffectAlphaExtractor&, Job& job)
{
    // Null tells the caller that the frame has no alpha; it is not an opaque mask.
    if (!source->HasAlpha())
        return nullptr;
    return ConvertRows(*source, PixFmt::Gray, RowConverter::AlphaOf(source->GetFormatDescription()), job);
}

FramePtr ExtractExtraAlpha(const FramePtr& source, const SettingsEffectExtraAlphaExtractor&, Job& job)
{
    // A grey frame is taken to be a mask already. Otherwise the frame's own alpha wins over extra
    // plane 0, and the result is null when there is neither.
    if (source->GetPixelFormat() == PixFmt::Gray)
        return source;
    return source->HasAlpha() ? ExtractAlpha(source, {}, job) : source->GetExtraPlane(0);
}

void InsertAlphaRow(const std::uint8_t* alpha, std::size_t pixels, std::uint8_t* firstAlphaByte)
{
    // Writes every fourth byte, so the colour bytes between stay as they are and the pixels must
    // be four bytes wide.
    for (std::size_t x = 0; x < pixels; ++x)
        firstAlphaByte[4 * x] = alpha[x];
}

FramePtr InsertAlpha(const FramePtr& source, const ConstFramePtr& alpha, const SettingsEffectAlphaInserter&, Job& job)
{
    // Comes before the mask checks, so a frame without alpha passes through whatever the mask is.
    if (!source->HasAlpha())
        return source;
    RequireMask(alpha.get());
    RequireSameSize(*source, *alpha);

    FramePtr result = InPlaceTarget(source);
    const ConstPlane from = source->GetPlane();
    const ConstPlane mask = alpha->GetPlane();
    const Plane to = result->GetWritablePlane();
    job.ForEachBand(*source, [&](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t y = begin; y < end; ++y) {
            // The row has to be copied before its alpha is written, or the copy would bring the
            // old alpha back.
            if (result != source)
                std::memcpy(to.Row(y), from.Row(y), to.Width);
            InsertAlphaRow(mask.Row(y), mask.Width, to.GetOffsetPtr(source->GetFormatDescription().Alpha, y));
        }
    });
    return result;
}

template <class EffectSettings>
FramePtr Keep(const FramePtr& source, const EffectSettings&, Job&)
{
    // A template, so that several settings types can share this pass-through; each one registered
    // below gets its own instance.
    return source;
}

} // namespace

void AddConversionEffects(IEffectFactory& factory)
{
    AddEffect(factory, Convert);
    AddEffect(factory, ExtractAlpha);
    AddEffect(factory, ExtractExtraAlpha);
    AddEffect(factory, InsertAlpha);
    AddEffect(factory, &Keep<SettingsFrameDownloader>);
    AddEffect(factory, &Keep<SettingsEffectEmpty>);
}

} // namespace Dravik::Proc
