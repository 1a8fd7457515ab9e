#pragma once

#include <Dravik/Core/Exception.h>
#include <Lumetra/ILumetraShape.h>

#include <stdexcept>

namespace Dravik::Lumetra {

/// For implementations of `ILumetraShape` that have no drawable area of their own: asking for one is a logic error.
class DrawableItemHandler : public virtual IDrawableItemHandler, public virtual ILumetraVideoInfoProvider
{
public:
    void SetDrawableFrameInfo(const Conf::FrameInfo&) override { Refuse(); }
    const Conf::FrameInfo& GetDrawableFrameInfo() const override { Refuse(); }

private:
    [[noreturn]] static void Refuse() { DRAVIK_THROW(std::logic_error("Undefined operation")); }
};

} // namespace Dravik::Lumetra
