#pragma once

#include <Lumetra/Shapes/ShapeInfoBase.h>

#include <concepts>
#include <string>
#include <vector>

namespace Dravik::Lumetra {

/// The handle by which shapes of any kind are passed, saved and loaded. Copies of a handle share the shape; a handle
/// made from a shape holds a clone of it. Whatever needs the shape of an empty handle throws `LumetraException`.
class LUMETRA_API ShapeInfo : public virtual Tavrin::ISerializable
{
public:
    /// The class ids of all kinds.
    static std::vector<std::string> GetSerializableClassIdList();

    ShapeInfo() = default;
    ShapeInfo(const ShapeInfoBase& shape) : m_shape(shape.Clone()) {}
    /// A null pointer gives an empty handle.
    template <std::derived_from<ShapeInfoBase> Shape>
    ShapeInfo(const Ptr<Shape>& shape) : m_shape(shape ? shape->Clone() : nullptr)
    {}

    explicit operator bool() const { return m_shape != nullptr; }
    /// Compares the shapes. An empty handle equals only another empty one.
    bool operator==(const ShapeInfo& other) const;

    ShapeInfoBase& GetImpl();
    const ShapeInfoBase& GetImpl() const;
    Ptr<ShapeInfoBase> operator->() { return &GetImpl(); }
    Ptr<const ShapeInfoBase> operator->() const { return &GetImpl(); }

    /// These return a copy that has followed the picture, and leave this shape alone.
    [[nodiscard]] ShapeInfo Crop(const Conf::FrameInfo& frame, const ROI& region) const;
    [[nodiscard]] ShapeInfo Resize(const Conf::FrameInfo& from, const Conf::FrameInfo& to) const;
    [[nodiscard]] ShapeInfo Transpose(const Conf::FrameInfo& frame,
                                      const Proc::SettingsEffectTranspose& transpose) const;

    const std::string& GetClassId() const override;
    void Serialize(const Tavrin::WriterPtr& node) const override;
    /// Loads a new shape of the kind that the node's class id names. If that fails, the handle keeps what it held.
    void Deserialize(const Tavrin::ReaderPtr& node) override;

private:
    Ptr<ShapeInfoBase> m_shape;
};

} // namespace Dravik::Lumetra
