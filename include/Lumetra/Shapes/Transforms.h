/*
 * Keeps a shape's scale, shear and projection as x/y pairs, with one template doing the comparing,
 * arithmetic and saving for all three. Each deriving type passes itself as `Pair`, so the
 * operators return that type and its key stem reaches the template. Saving skips components near
 * the default, so loading depends on what the object already holds.
 */
#pragma once

#include <Dravik/Tavrin/Serializer.h>
#include <Lumetra/Export.h>
#include <Lumetra/Shapes/Tolerance.h>

#include <string>

namespace Dravik::Lumetra {

/// One distortion of a drawn shape, along each axis. `Pair` is the deriving type, whose `KEY` is the stem of the two
/// saved keys; a component is saved only when it differs from `Default`.
template <class Pair, int Default>
struct LUMETRA_API XYTypeT : virtual Tavrin::ISerializable
{
    double x = Default;
    double y = Default;

    XYTypeT() = default;
    explicit XYTypeT(double both) : x(both), y(both) {}
    // Not explicit, because the operators below return a braced pair of numbers.
    XYTypeT(double alongX, double alongY) : x(alongX), y(alongY) {}

    void Reset() { x = y = Default; }
    bool isDefault() const { return IsWithinShapeTolerance(x, Default) && IsWithinShapeTolerance(y, Default); }

    // Not transitive: 0 equals 0.000008 and that equals 0.000016, yet 0 and 0.000016 differ.
    friend bool operator==(const Pair& a, const Pair& b)
    {
        return IsWithinShapeTolerance(a.x, b.x) && IsWithinShapeTolerance(a.y, b.y);
    }
    friend Pair operator*(const Pair& pair, double factor) { return {pair.x * factor, pair.y * factor}; }
    friend Pair operator/(const Pair& pair, double divisor) { return {pair.x / divisor, pair.y / divisor}; }
    friend Pair& operator*=(Pair& pair, double factor) { return pair = pair * factor; }
    friend Pair& operator/=(Pair& pair, double divisor) { return pair = pair / divisor; }

    void Serialize(const Tavrin::WriterPtr& node) const override
    {
        // A scale of (1, 2) writes only ScaleY. NaN fails the test, so it is written.
        if (!IsWithinShapeTolerance(x, Default))
            node->Set(Key('X'), x);
        if (!IsWithinShapeTolerance(y, Default))
            node->Set(Key('Y'), y);
    }

    void Deserialize(const Tavrin::ReaderPtr& node) override
    {
        // The current value is the fallback for a missing key, so Reset an object before loading
        // into it again.
        x = node->Get(Key('X'), x);
        y = node->Get(Key('Y'), y);
    }

private:
    static std::string Key(char axis) { return std::string(Pair::KEY) + axis; }
};

struct LUMETRA_API ScaleType : XYTypeT<ScaleType, 1>
{
    static constexpr char KEY[] = "Scale";
    using XYTypeT::XYTypeT;
};

struct LUMETRA_API ShearType : XYTypeT<ShearType, 0>
{
    static constexpr char KEY[] = "Shear";
    using XYTypeT::XYTypeT;
};

struct LUMETRA_API ProjectionType : XYTypeT<ProjectionType, 0>
{
    static constexpr char KEY[] = "Projection";
    using XYTypeT::XYTypeT;
};

} // namespace Dravik::Lumetra
