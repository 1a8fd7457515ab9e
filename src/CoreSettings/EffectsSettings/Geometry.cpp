/*
 * Merges two geometry steps of one kind into one, with this object's step taken first, and stores
 * the transpose angle.
 */
#include <Lumetra/Effects/Geometry.h>

namespace Dravik::Lumetra {
namespace {

constexpr char kAngle[] = "effectTransposeAngle";
constexpr int kQuarterTurn = 90;
constexpr int kFullTurn = 360;

/// Turns by the whole quarters in `degrees`, and not at all by a negative angle.
void Turn(Proc::SettingsEffectTranspose& transpose, int degrees)
{
    // 450 leaves 90 and turns once; 200 turns twice and the remaining 20 is dropped.
    for (int rest = degrees % kFullTurn; rest >= kQuarterTurn; rest -= kQuarterTurn)
        transpose.AddAngle90();
}

} // namespace

void CropSettings::Compose(const CropSettings& other)
{
    auto& crop = GetTypedSettings();
    const auto& next = other.GetTypedSettings();
    // The second crop's offset counts from the corner of the first: X of 10 followed by 5 gives
    // 15. The size is that of the second.
    crop.SetX(crop.GetX() + next.GetX());
    crop.SetY(crop.GetY() + next.GetY());
    crop.SetWidth(next.GetWidth());
    crop.SetHeight(next.GetHeight());
}

void FlipSettings::Compose(const FlipSettings& other)
{
    auto& flip = GetTypedSettings();
    const auto& next = other.GetTypedSettings();
    // Two equal flips cancel out, so true with true gives false.
    flip.SetHorizontalFlip(flip.GetHorizontalFlip() != next.GetHorizontalFlip());
    flip.SetVerticalFlip(flip.GetVerticalFlip() != next.GetVerticalFlip());
}

void TransposeSettings::Compose(const TransposeSettings& other)
{
    Turn(GetTypedSettings(), other.GetTypedSettings().GetAngle());
}

void TransposeSettings::SaveParameters(const Tavrin::WriterPtr& writer) const
{
    writer->Set(kAngle, GetTypedSettings().GetAngle());
}

void TransposeSettings::LoadParameters(const Tavrin::ReaderPtr& reader)
{
    // The stored angle is turned on top of the held one; 270 calls AddAngle90 three times.
    Turn(GetTypedSettings(), reader->Get(kAngle, 0));
}

} // namespace Dravik::Lumetra
