/*
 * Makes round, square-framed brush stamps and gives the colours in which their indices are shown.
 * The constructor computes a profile of coverage values from 0 to 1, and GetStamp multiplies it by
 * the index to fill the gray frame when that is first needed. SetIndex only marks the stamp as out
 * of date, so changing the index never recomputes the profile.
 */
#include "CoreUtil/LumetraBrush.h"

#include <cmath>

namespace Dravik::Lumetra {

const std::map<std::uint8_t, Proc::Color>& ILumetraBrush::GetPalette()
{
    static const std::map<std::uint8_t, Proc::Color> palette{
        {INDEX_TRANSPARENT, Proc::Color::Transparent()},          {INDEX_SELECT_FOUND, Proc::Color(255, 255, 0, 0)},
        {INDEX_SELECT_FOREGROUND, Proc::Color(18, 255, 46, 90)},  {INDEX_SELECT_BACKGROUND, Proc::Color(255, 0, 0, 90)},
        {INDEX_SELECT_REFINE_EDGE, Proc::Color(0, 159, 255, 90)}, {INDEX_TEST, Proc::Color::Black()},
    };
    return palette;
}

namespace CoreUtil {
namespace {

/// The cubic Hermite curve from 1 at t = 0 to 0 at t = 1, with the same gentle slope at both ends.
double Falloff(double t)
{
    // At t = 0.25 the curve gives about 0.82, and at t = 0.5 exactly 0.5.
    constexpr double kSlope = -0.25;
    return ((t - 2) * t * t + t) * kSlope + ((2 * t - 3) * t * t + 1) + (t - 1) * t * t * kSlope;
}

std::vector<float> RoundProfile(std::uint32_t size, std::uint32_t smoothPercent)
{
    const double radius = size * 0.5;
    // Coverage is full inside this radius and falls off from here to the rim. Size 10 with 40
    // percent gives a radius of 5 and an inner radius of 3; 0 percent makes both equal, and 100
    // percent starts the falloff at the centre.
    const double inner = (1.0 - smoothPercent / 100.0) * radius;

    std::vector<float> profile;
    // The product is taken in size_t, so a large size does not overflow 32 bits.
    profile.reserve(std::size_t{size} * size);
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            // Distances are measured from pixel centres, which keeps the stamp symmetric: for size
            // 3 the offsets are -1, 0 and 1.
            const double dx = x + 0.5 - radius;
            const double dy = y + 0.5 - radius;
            const double distance = std::sqrt(dx * dx + dy * dy);
            // No pixel centre lies exactly on the rim, so a hard brush never divides by its band of width 0.
            if (distance > radius)
                profile.push_back(0);
            else if (distance < inner)
                profile.push_back(1);
            else
                profile.push_back(static_cast<float>(Falloff((distance - inner) / (radius - inner))));
        }
    }
    return profile;
}

} // namespace

Ptr<ILumetraBrush> LumetraBrush::Create(const SettingsBrush& settings)
{
    // The frame comes first: it refuses an absurd size before the profile is allocated.
    const std::uint32_t size = settings.GetSize();
    // Size 0 gives a null frame and an empty profile, and GetStamp then returns null.
    return new LumetraBrush(settings, size != 0 ? Proc::DataVideoFF::Create(PixFmt::Gray, {size, size}) : nullptr);
}

Ptr<ILumetraBrush> LumetraBrush::CreateFromFrame(const Proc::FramePtr& stamp)
{
    return new LumetraBrush(SettingsBrush(), stamp);
}

LumetraBrush::LumetraBrush(const SettingsBrush& settings, Proc::FramePtr stamp)
    : m_settings(settings), m_stamp(std::move(stamp)), m_profile(RoundProfile(settings.GetSize(), settings.GetSmooth()))
{}

const Proc::FramePtr& LumetraBrush::GetStamp()
{
    // With an empty profile there is nothing to draw, so the frame is handed out just as it was
    // given.
    if (m_stampReady || m_profile.empty())
        return m_stamp;

    const auto index = static_cast<float>(m_settings.GetIndex());
    const std::uint32_t size = m_settings.GetSize();
    const Proc::Plane plane = m_stamp->GetWritablePlane();
    // The profile was filled row by row, so one pointer moving forward matches the two loops
    // below. With index 200, a coverage of 0.5 becomes 100 and full coverage becomes 200.
    const float* coverage = m_profile.data();
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x)
            plane.Row(y)[x] = static_cast<std::uint8_t>(std::lround(index * *coverage++));
    }
    m_stampReady = true;
    return m_stamp;
}

std::uint32_t LumetraBrush::GetIndex() const
{
    return static_cast<std::uint32_t>(m_settings.GetIndex());
}

void LumetraBrush::SetIndex(std::uint32_t index)
{
    // An unchanged index keeps the finished stamp and saves filling it again.
    if (index == GetIndex())
        return;
    m_settings.SetIndex(static_cast<std::int32_t>(index));
    // The pixels still hold the old index until the next GetStamp rewrites them.
    m_stampReady = false;
}

Proc::Color LumetraBrush::GetColor() const
{
    const auto& palette = GetPalette();
    const auto entry = palette.find(static_cast<std::uint8_t>(GetIndex()));
    // An index without an entry gets the default's colour. INDEX_DEFAULT must therefore be one of
    // the palette's keys, or at() throws.
    return entry != palette.end() ? entry->second : palette.at(INDEX_DEFAULT);
}

} // namespace CoreUtil
} // namespace Dravik::Lumetra
