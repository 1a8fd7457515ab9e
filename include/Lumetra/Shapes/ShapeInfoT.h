#pragma once

#include <Lumetra/Shapes/ShapeInfoBase.h>

#include <utility>

namespace Dravik::Lumetra {

/// Makes a kind of shape out of a block of parameters. `Kind` is the deriving class.
template <class Kind, class Block, ShapeType Type>
struct LUMETRA_API ShapeInfoT : ShapeInfoBase
{
    using RenderingType = Block;
    static constexpr ShapeType kType = Type;

    RenderingType Rendering;

    static Ptr<ShapeInfoBase> Create(IToolsId::Value creatingTool) { return MakeRef<Kind>(creatingTool); }

    explicit ShapeInfoT(IToolsId::Value creatingTool = IToolsId::Value::NONE) : ShapeInfoBase(creatingTool) {}
    ShapeInfoT(const ShapeInfoT&) = default;

    using ShapeInfoBase::operator=;
    ShapeInfoT& operator=(const ShapeInfoT& other)
    {
        ShapeInfoBase::operator=(other);
        return *this;
    }

    ShapeType GetShapeType() const final { return Type; }
    Ptr<ShapeInfoBase> Clone() const final { return MakeRef<Kind>(static_cast<const Kind&>(*this)); }
    RenderingType& RenderingSettings() final { return Rendering; }
    const RenderingType& RenderingSettings() const final { return Rendering; }

private:
    void Assign(const ShapeInfoBase& other) final
    {
        // Cast and copy can throw, so they come first. The block goes last, as it may own `other`.
        RenderingType copy = dynamic_cast<const ShapeInfoT&>(other).Rendering;
        AssignCommon(other);
        Rendering = std::move(copy);
    }

    bool HasEqualRendering(const ShapeInfoBase& sameKind) const final
    {
        return Rendering == static_cast<const ShapeInfoT&>(sameKind).Rendering;
    }
};

} // namespace Dravik::Lumetra
