#pragma once

#include <Dravik/Proc/Geometry.h>

#include <utility>
#include <vector>

namespace Dravik::Proc {

/// The landmarks of one face, in pixels of the picture. Any part may be empty, and points may lie outside the picture.
class Face
{
public:
    using Point = Geometry::Point<int>;
    using Contour = std::vector<Point>;
    using Pupil = Point;
    /// The top left and the bottom right corner of a rectangle.
    using FramePoints = std::pair<Point, Point>;

    /// A part of a face that is one line of points.
    class FaceItemBase
    {
    public:
        FaceItemBase() = default;
        explicit FaceItemBase(Contour contour) : m_contour(std::move(contour)) {}

        const Contour& GetContour() const { return m_contour; }
        void SetContour(Contour contour) { m_contour = std::move(contour); }

        bool operator==(const FaceItemBase&) const = default;

    private:
        Contour m_contour;
    };

    /// The line from one ear over the chin to the other, or all the way round the face.
    class Outline : public FaceItemBase
    {
    public:
        Outline() = default;
        explicit Outline(FaceItemBase contour) : FaceItemBase(std::move(contour)) {}
    };

    class Eye : public FaceItemBase
    {
    public:
        Eye() = default;
        Eye(FaceItemBase contour, Pupil pupil) : FaceItemBase(std::move(contour)), m_pupil(pupil) {}

        const Pupil& GetPupil() const { return m_pupil; }

        bool operator==(const Eye&) const = default;

    private:
        Pupil m_pupil;
    };

    struct Eyebrows
    {
        FaceItemBase Left;
        FaceItemBase Right;

        bool operator==(const Eyebrows&) const = default;
    };

    struct Nose
    {
        FaceItemBase Vertical;
        FaceItemBase Horizontal;

        bool operator==(const Nose&) const = default;
    };

    struct Eyes
    {
        Eye Left;
        Eye Right;

        bool operator==(const Eyes&) const = default;
    };

    struct Mouth
    {
        FaceItemBase Outer;
        FaceItemBase Inner;

        bool operator==(const Mouth&) const = default;
    };

    Face() = default;
    Face(Outline outline, Eyebrows eyebrows, Nose nose, Eyes eyes, Mouth mouth, FramePoints fullFrame)
        : m_outline(std::move(outline)),
          m_eyebrows(std::move(eyebrows)),
          m_nose(std::move(nose)),
          m_eyes(std::move(eyes)),
          m_mouth(std::move(mouth)),
          m_fullFrame(std::move(fullFrame))
    {}

    const Outline& GetOutline() const { return m_outline; }
    const Eyebrows& GetEyebrows() const { return m_eyebrows; }
    const Nose& GetNose() const { return m_nose; }
    const Eyes& GetEyes() const { return m_eyes; }
    const Mouth& GetMouth() const { return m_mouth; }
    /// The rectangle around the whole head.
    const FramePoints& GetFullFramePoints() const { return m_fullFrame; }

    bool operator==(const Face&) const = default;

private:
    Outline m_outline;
    Eyebrows m_eyebrows;
    Nose m_nose;
    Eyes m_eyes;
    Mouth m_mouth;
    FramePoints m_fullFrame;
};

} // namespace Dravik::Proc
