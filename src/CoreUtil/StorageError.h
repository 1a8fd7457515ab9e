/*
 * Throws a LumetraException with the StorageFailed code and the given description, and never
 * returns.
 */
#pragma once

#include <Lumetra/Exceptions.h>

#include <string>

namespace Dravik::Lumetra {

[[noreturn]] inline void ThrowStorageFailed(const std::string& description)
{
    DRAVIK_THROW(LumetraException(LumetraError::StorageFailed) << TagDescription(description));
}

} // namespace Dravik::Lumetra
