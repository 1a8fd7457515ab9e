/*
 * Wraps a shape of any kind in a handle that can be compared, transformed and stored without
 * knowing the kind. Access goes through a check that throws on an empty handle. Transformations
 * work on a new handle and return it, leaving the held shape as it was.
 */
#include <Lumetra/Shapes/ShapeInfo.h>

#include <Lumetra/Exceptions.h>

#include <utility>

namespace Dravik::Lumetra {

namespace {

ShapeInfoBase& Held(const Ptr<ShapeInfoBase>& shape)
{
    if (!shape)
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription("The shape handle is empty"));
    return *shape;
}

} // namespace

// Two held shapes are compared by content. Otherwise the pointers decide: two empty handles are
// equal, an empty and a filled one are not.
bool ShapeInfo::operator==(const ShapeInfo& other) const
{
    return m_shape && other.m_shape ? *m_shape == *other.m_shape : m_shape == other.m_shape;
}

ShapeInfoBase& ShapeInfo::GetImpl()
{
    return Held(m_shape);
}

const ShapeInfoBase& ShapeInfo::GetImpl() const
{
    return Held(m_shape);
}

ShapeInfo ShapeInfo::Crop(const Conf::FrameInfo& frame, const ROI& region) const
{
    ShapeInfo copy(GetImpl());
    copy->Crop(frame, region);
    return copy;
}

ShapeInfo ShapeInfo::Resize(const Conf::FrameInfo& from, const Conf::FrameInfo& to) const
{
    ShapeInfo copy(GetImpl());
    copy->Resize(from, to);
    return copy;
}

ShapeInfo ShapeInfo::Transpose(const Conf::FrameInfo& frame, const Proc::SettingsEffectTranspose& transpose) const
{
    ShapeInfo copy(GetImpl());
    copy->Transpose(frame, transpose);
    return copy;
}

const std::string& ShapeInfo::GetClassId() const
{
    return GetImpl().GetClassId();
}

void ShapeInfo::Serialize(const Tavrin::WriterPtr& node) const
{
    GetImpl().Serialize(node);
}

// The node's class id picks the kind to create, and the tools are then read from the node. The
// handle takes the new shape only after loading has finished, so an exception leaves the old one
// in place.
void ShapeInfo::Deserialize(const Tavrin::ReaderPtr& node)
{
    Ptr<ShapeInfoBase> loaded = ShapeInfoBase::GetCreatorItem(node->GetNodeClassId()).Create(IToolsId::Value::NONE);
    loaded->Deserialize(node);
    m_shape = std::move(loaded);
}

} // namespace Dravik::Lumetra
