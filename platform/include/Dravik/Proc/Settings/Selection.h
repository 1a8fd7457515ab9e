#pragma once

#include <Dravik/Proc/Geometry.h>
#include <Dravik/Proc/Settings.h>

#include <string>
#include <utility>
#include <vector>

// Effects that make, change or use masks. A mask is a grey frame; where it goes with a picture of another size, it is
// stretched to that picture unless its effect says otherwise.

namespace Dravik::Proc {

/// A closed outline: the last point joins the first.
using Contour = std::vector<Geometry::Point<int>>;
using Contours = std::vector<Contour>;

/// Rounds off the corners and steps of an outline in a frame, the more the higher the level and the larger the frame.
/// Level 0 changes nothing. Stretches along the frame's edge stay there, and so do the ends of an open line.
DRAVIK_API Contour SmoothContour(const Contour& contour, const Conf::FrameInfo& frame, std::uint32_t level,
                                 bool closed);

/// Traces the regions of a mask, which stays as it is: read the contours from the effect's settings afterwards.
///
/// A region's contour runs counter-clockwise on screen along its outermost pixels, a hole's clockwise along the hole's
/// own. Filling them in turn, from the outside in, gives the regions back exactly.
class DRAVIK_API SettingsEffectFindContours final : public SettingsOf<SettingsEffectFindContours>
{
public:
    enum class Approx : std::int32_t
    {
        Corners = 3,
    };

    explicit SettingsEffectFindContours(std::vector<std::uint8_t> values = {}, Approx approx = Approx::Corners)
        : m_Approx(approx), m_Values(std::move(values))
    {}

    DRAVIK_SETTINGS(SettingsEffectFindContours, (Approx, Approx, Approx::Corners, OneOf(Approx::Corners),
                                                 "3 keeps the points at which the direction changes"))
    /// The mask bytes that count as inside; an empty list stands for all but 0.
    DRAVIK_FIELD(std::vector<std::uint8_t>, Values)
    DRAVIK_FIELD(Contours, Contours)
};

/// Fills a contour, its outline included. Draws in place.
class DRAVIK_API SettingsEffectDrawContours final : public SettingsOf<SettingsEffectDrawContours>
{
public:
    enum class LineType : std::int32_t
    {
        Hard = 1,
        Antialiased = 3,
    };

    SettingsEffectDrawContours() = default;
    SettingsEffectDrawContours(Contour contour, const Color& color) : m_Color(color), m_Contour(std::move(contour)) {}

    DRAVIK_SETTINGS(SettingsEffectDrawContours, (Color, Color, Color::White(), kAnyValue, "The fill"),
                    (LineType, LineType, LineType::Hard, OneOf(LineType::Hard, LineType::Antialiased),
                     "1 hard, 3 anti-aliased"))
    DRAVIK_FIELD(Contour, Contour)
};

/// Fills the connected pixels whose colour channels all lie near those of the seed; alpha is not compared. Draws in
/// place, unless asked for a mask. A seed outside the frame fills nothing.
class DRAVIK_API SettingsEffectFloodFill final : public SettingsOf<SettingsEffectFloodFill>
{
public:
    enum class Connectivity : std::int32_t
    {
        Four = 4,
        Eight = 8,
    };

    DRAVIK_SETTINGS(
        SettingsEffectFloodFill, (int, X, 0, kAnyValue, "Column of the seed"),
        (int, Y, 0, kAnyValue, "Row of the seed"), (Color, Color, Color::White(), kAnyValue, "The fill"),
        (int, DiffLower, 0, kAnyValue, "How many levels darker than the seed a channel may be; less than 0 is 0"),
        (int, DiffUpper, 0, kAnyValue, "How many levels lighter than the seed a channel may be; less than 0 is 0"),
        (Connectivity, Connectivity, Connectivity::Four, OneOf(Connectivity::Four, Connectivity::Eight),
         "4 spreads across sides, 8 across corners too"),
        (bool, MaskOnly, false, kAnyValue, "Gives a new mask, 255 where the fill reached, and draws nothing"))
    /// After a run, the bounds of what was filled.
    DRAVIK_FIELD(CropInfo, FilledRect)
};

/// Shrinks or grows what is bright in a mask. No new values arise, and the cost hardly depends on the size.
class DRAVIK_API SettingsEffectMorphology final : public SettingsOf<SettingsEffectMorphology>
{
public:
    enum class Operation : std::int32_t
    {
        None = 0,
        Erode = 1,
        Dilate = 2,
        Open = 3,
        Close = 4,
    };

    enum class Kernel : std::int32_t
    {
        Square = 0,
    };

    enum class Border : std::int32_t
    {
        Ignore = 2,
    };

    explicit SettingsEffectMorphology(Operation operation = Operation::None, int size = 1,
                                      Kernel kernel = Kernel::Square, Border border = Border::Ignore)
        : m_Operation(operation), m_Size(size), m_Kernel(kernel), m_Border(border)
    {}

    DRAVIK_SETTINGS(SettingsEffectMorphology,
                    (Operation, Operation, Operation::None, Between(0, 4),
                     "0 none, 1 erode, 2 dilate, 3 open, 4 close"),
                    (int, Size, 1, Between(0, INT32_MAX), "Radius in pixels"),
                    (Kernel, Kernel, Kernel::Square, OneOf(Kernel::Square), "0 square"),
                    (Border, Border, Border::Ignore, OneOf(Border::Ignore),
                     "2: what lies beyond the frame takes no part"))

    bool IsEmpty() const { return m_Operation == Operation::None || m_Size == 0; }
};

/// Works out a soft edge. The first input is a trimap (0 background, 255 foreground, all else unknown), the second the
/// picture, of the same size. Gives the trimap with each unknown byte replaced by the foreground's share of that pixel,
/// or a null holder when no pixel is known.
class DRAVIK_API SettingsEffectMatting final : public SettingsOf<SettingsEffectMatting>
{
    DRAVIK_SETTINGS(SettingsEffectMatting)
};

/// Separates an object from its ground. The inputs are the picture and a mask; the result is a mask of the picture's
/// size.
class DRAVIK_API SettingsEffectSegmentation final : public SettingsOf<SettingsEffectSegmentation>
{
public:
    enum class Algorithm : std::int32_t
    {
        /// Looks for an object in the middle, without reading the mask. Gives 255 on the object and 0 around it.
        Automatic = 0,
        /// Starts from the marks in the mask. Gives Alpha on the object; without a foreground mark there is none.
        Marks = 2,
    };

    DRAVIK_SETTINGS(SettingsEffectSegmentation,
                    (Algorithm, Algorithm, Algorithm::Automatic, OneOf(Algorithm::Automatic, Algorithm::Marks),
                     "0 finds an object in the middle, 2 the one that is marked"),
                    (int, Foreground, 90, Between(0, 255), "Mask value that marks the object (algorithm 2)"),
                    (int, Background, 91, Between(0, 255), "Mask value that marks its ground (algorithm 2)"),
                    (int, Alpha, 89, Between(0, 255), "Mask value given to the object (algorithm 2)"),
                    (int, Smooth, 0, Between(0, 1000), "Evens out the outline, over about this many pixels"),
                    (bool, KeepSelection, true, kAnyValue, "The marks stay in the result (algorithm 2)"),
                    (std::string, ModelPath, std::string(), kAnyValue, "Ignored: no trained model is used"))
    /// A hint to whoever shows progress that the run will take a while.
    DRAVIK_FIELD(bool, ShowProgress, false)
};

/// Removes what the second input, a mask, selects, by filling it with texture from around it. Alpha is kept.
class DRAVIK_API SettingsEffectInpaint final : public SettingsOf<SettingsEffectInpaint>
{
    DRAVIK_SETTINGS(SettingsEffectInpaint,
                    (int, PatchSize, 7, Between(1, 31),
                     "Side of the pieces of texture in pixels, made odd and at least 3"),
                    (double, LookupSize, 1.5, Between(0, 100),
                     "How far around the selection texture is taken, in its own sizes"))
};

/// Cuts an object out. The inputs are the picture, a mask and, if there is one, the new background. The result is the
/// part of the picture that stays visible, with alpha.
///
/// The mask is read as opacities. Turn palette marks into opacities first, with the soft or the refine brush.
class DRAVIK_API SettingsEffectRemoveBackground final : public SettingsOf<SettingsEffectRemoveBackground>
{
    DRAVIK_SETTINGS(SettingsEffectRemoveBackground,
                    (int, Smooth, 0, Between(0, 1000), "Feathers the edge by this many pixels to either side"),
                    (int, Morph, 0, Between(-1000, 1000), "Moves the edge outward by this many pixels, or inward"),
                    (int, AdaptValue, 0, Between(0, 100), "Tints the object towards the new background, in percent"),
                    (double, PositionX, 0.5, kAnyValue,
                     "Ignored going in; afterwards the cut-out's centre, in picture widths"),
                    (double, PositionY, 0.5, kAnyValue,
                     "Ignored going in; afterwards the cut-out's centre, in picture heights"),
                    (double, ScaleX, 1.0, kAnyValue, "Ignored: the shape that shows the cut-out scales it"),
                    (double, ScaleY, 1.0, kAnyValue, "Ignored: the shape that shows the cut-out scales it"))
};

/// Gives a mask of the frame's size that shows a soft-edged shape.
class DRAVIK_API SettingsEffectShapeMask final : public SettingsOf<SettingsEffectShapeMask>
{
public:
    enum class Shape : std::int32_t
    {
        Ellipse = 0,
        Rectangle = 1,
        Band = 2,
    };

    enum class ThresholdMode : std::int32_t
    {
        Centered = 0,
        Inside = 1,
        Outside = 2,
    };

    DRAVIK_SETTINGS(
        SettingsEffectShapeMask,
        (Shape, Shape, Shape::Ellipse, Between(0, 2), "0 ellipse, 1 rectangle, 2 band of endless width"),
        (double, X, 0.5, Between(-10, 10), "Centre, in frame widths"),
        (double, Y, 0.5, Between(-10, 10), "Centre, in frame heights"),
        (double, Width, 0.8, Between(0, 100), "In frame widths"),
        (double, Height, 0.8, Between(0, 100), "In frame heights"),
        (double, Threshold, 0.5, Between(0, 10), "Width of the soft edge, in radii of the shape; 0 is a hard edge"),
        (ThresholdMode, ThresholdMode, ThresholdMode::Centered, Between(0, 2),
         "The soft edge lies 0 across the outline, 1 inside it, 2 outside it"),
        (double, RotationAngle, 0.0, kAnyValue, "Degrees clockwise"),
        (std::uint8_t, Foreground, 255, kAnyValue, "Value inside the shape"),
        (std::uint8_t, Background, 0, kAnyValue, "Value outside the shape"),
        (double, ForegroundTilt, 0.0, Between(0, 1), "How far the inside leans to the outside value at the outline"),
        (double, BackgroundTilt, 0.0, Between(0, 1), "How far the outside leans to the inside value at the outline"))
};

/// Smooths lines and wrinkles away along one segment of a stroke. The inputs are a source, a mask and a target, all of
/// one size. Draws in place: near the segment, the target gets the smoothed source wherever the mask is set.
class DRAVIK_API SettingsEffectEdgeRemove final : public SettingsOf<SettingsEffectEdgeRemove>
{
public:
    using Segment = std::pair<Geometry::Point<int>, Geometry::Point<int>>;

    DRAVIK_SETTINGS(SettingsEffectEdgeRemove,
                    (int, Radius, 10, Between(0, INT32_MAX),
                     "Reach from the segment in pixels; more also smooths coarser lines"),
                    (int, MaxValue, 255, Between(1, 255), "Mask value that stands for full strength"))
    /// Nothing outside it changes. All of any frame by default.
    DRAVIK_FIELD(CropInfo, Rect, 0, UINT32_MAX, 0, UINT32_MAX)
    DRAVIK_FIELD(Segment, Points)
};

} // namespace Dravik::Proc
