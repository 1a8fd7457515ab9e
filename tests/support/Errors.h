#pragma once

#include <Lumetra/Exceptions.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace Dravik::Test {

/// What a `LumetraException` that `call` throws says of itself.
struct CaughtError
{
    std::optional<Lumetra::LumetraError> Code;
    std::string Description;
};

/// Fails the test unless `call` throws a `LumetraException`.
inline CaughtError CatchLumetraError(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Lumetra::LumetraException& error) {
        const auto* code = boost::get_error_info<Lumetra::TagLumetraErrorCode>(error);
        const auto* description = boost::get_error_info<TagDescription>(error);
        return {code ? std::optional(*code) : std::nullopt, description ? *description : ""};
    }
    ADD_FAILURE() << "no LumetraException";
    return {};
}

} // namespace Dravik::Test
