#include <Lumetra/Exceptions.h>
#include <Lumetra/Settings/SettingsPainter.h>

#include <gtest/gtest.h>

#include <optional>

namespace Dravik::Lumetra {
namespace {

/// The value of a tag, or nothing, as seen by a handler for `Caught`.
template <class Caught, class Tag>
std::optional<typename Tag::value_type> CaughtTag(const std::function<void()>& thrower)
{
    try {
        thrower();
    } catch (const Caught& error) {
        if (const auto* value = boost::get_error_info<Tag>(error))
            return *value;
    }
    return std::nullopt;
}

template <class E>
void ExpectCaughtAsEveryBase(const std::function<void()>& thrower, std::optional<int> code)
{
    const auto expected = code ? std::optional(static_cast<LumetraError>(*code)) : std::nullopt;
    EXPECT_EQ((CaughtTag<E, TagLumetraErrorCode>(thrower)), expected);
    EXPECT_EQ((CaughtTag<LumetraException, TagLumetraErrorCode>(thrower)), expected);
    EXPECT_EQ((CaughtTag<Exception, TagLumetraErrorCode>(thrower)), expected);
    EXPECT_EQ((CaughtTag<boost::exception, TagLumetraErrorCode>(thrower)), expected);
    EXPECT_NE((CaughtTag<std::exception, TagCallStack>(thrower)).value_or(""), "");
}

template <class E>
void ExpectCaughtAsEveryBase(const E& error, std::optional<int> code)
{
    ExpectCaughtAsEveryBase<E>(std::function<void()>([&] { DRAVIK_THROW(error); }), code);
}

// The tags are attached inside the shared library and read outside it.
TEST(Exceptions, EachIsCaughtAsItselfAndAsItsBasesWithItsCode)
{
    ExpectCaughtAsEveryBase(LumetraException(LumetraError::FrameTooSmall), 18);
    ExpectCaughtAsEveryBase(IOExceptionSorvane(), 11);
    ExpectCaughtAsEveryBase(IOExceptionSorvane(LumetraError::StorageFailed), 4);
    ExpectCaughtAsEveryBase(DownloadExceptionSorvane(LumetraError::OutOfMemory), 9);
    ExpectCaughtAsEveryBase(OpenExceptionSorvane(), 10);
    ExpectCaughtAsEveryBase(SaveFileExceptionSorvane("a"), 13);
    ExpectCaughtAsEveryBase(CopyFileExceptionSorvane("a"), 14);
    ExpectCaughtAsEveryBase(LumetraShapeInfoBadCast(), std::nullopt);
}

TEST(Exceptions, OneThrownInsideTheLibraryIsCaughtOutside)
{
    const std::function<void()> thrower = [] { ISettingsPainter::CreatePainterSettings("?"); };
    ExpectCaughtAsEveryBase<LumetraException>(thrower, std::nullopt);
}

TEST(Exceptions, FileExceptionsNameTheirFile)
{
    const std::string name = "фото/été.jpg";
    EXPECT_EQ((CaughtTag<Exception, TagFilename>([&] { DRAVIK_THROW(SaveFileExceptionSorvane(name)); })), name);
    EXPECT_EQ((CaughtTag<Exception, TagFilename>([&] { DRAVIK_THROW(CopyFileExceptionSorvane(name)); })), name);
}

} // namespace
} // namespace Dravik::Lumetra
