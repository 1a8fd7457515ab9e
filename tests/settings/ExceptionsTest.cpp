/*
 * Throws library exceptions and reads back their Boost error tags through handlers of different
 * base types. CaughtTag runs a thrower and extracts one tag, and the ExpectCaughtAsEveryBase
 * overloads repeat that for the exception's own type and its bases. The remaining tests check the
 * text of what() and the file name tag.
 */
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
    // An exception that is not a Caught passes through and fails the test. An empty result means
    // that nothing was thrown or that the tag is absent.
    try {
        thrower();
    } catch (const Caught& error) {
        // The pointer leads into the exception object, so the value is copied out before the
        // handler ends.
        if (const auto* value = boost::get_error_info<Tag>(error))
            return *value;
    }
    return std::nullopt;
}

// The thrower runs once per handler type, five times in all, so it must be repeatable. A code of
// nullopt demands that no code tag is present.
template <class E>
void ExpectCaughtAsEveryBase(const std::function<void()>& thrower, std::optional<int> code)
{
    const auto expected = code ? std::optional(static_cast<LumetraError>(*code)) : std::nullopt;
    EXPECT_EQ((CaughtTag<E, TagLumetraErrorCode>(thrower)), expected);
    EXPECT_EQ((CaughtTag<LumetraException, TagLumetraErrorCode>(thrower)), expected);
    EXPECT_EQ((CaughtTag<Exception, TagLumetraErrorCode>(thrower)), expected);
    EXPECT_EQ((CaughtTag<boost::exception, TagLumetraErrorCode>(thrower)), expected);
    // std::exception is unrelated to boost::exception, so the tag is found by a dynamic cast on
    // the thrown object.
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
    // The numbers are fixed values of the codes. A code passed to the constructor replaces the
    // default: IOExceptionSorvane carries 11 alone and 4 with StorageFailed.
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
    // The key is unknown, so the throw happens within the library, without a code.
    const std::function<void()> thrower = [] { ISettingsPainter::CreatePainterSettings("?"); };
    ExpectCaughtAsEveryBase<LumetraException>(thrower, std::nullopt);
}

// Most hosts catch std::exception and print what().
TEST(Exceptions, WhatSaysWhatWentWrong)
{
    // The text is the first line of the description, followed by the code in brackets if there is
    // one. Without a description it is the code alone, and with neither it is the type name.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[] { DRAVIK_THROW(OpenExceptionSorvane() << TagDescription("Cannot open a.jpg\nat offset 4")); },
         "Cannot open a.jpg (LumetraError 10)"},
        {[] { DRAVIK_THROW(IOExceptionSorvane()); }, "LumetraError 11"},
        {[] { DRAVIK_THROW(LumetraException() << TagDescription("Cannot load last session info")); },
         "Cannot load last session info"},
        {[] { DRAVIK_THROW(Core::IOException() << TagDescription("Cannot read b.png")); }, "Cannot read b.png"},
        {[] { DRAVIK_THROW(LumetraShapeInfoBadCast()); }, "Dravik::Lumetra::LumetraShapeInfoBadCast"},
    };
    for (const auto& [thrower, what] : cases) {
        try {
            thrower();
            ADD_FAILURE() << what << ": nothing thrown";
        } catch (std::exception& error) {
            EXPECT_EQ(error.what(), what);
            // A tag added later changes the text, and leaves the one given before readable.
            const char* before = error.what();
            // The handler catches by non-const reference so that this cast to a modifiable
            // boost::exception compiles.
            dynamic_cast<boost::exception&>(error) << TagDescription("Later");
            EXPECT_EQ(std::string(before), what);
            EXPECT_NE(std::string(error.what()), what);
        }
    }
}

TEST(Exceptions, FileExceptionsNameTheirFile)
{
    // Letters outside ASCII show that the name keeps its bytes.
    const std::string name = "фото/été.jpg";
    EXPECT_EQ((CaughtTag<Exception, TagFilename>([&] { DRAVIK_THROW(SaveFileExceptionSorvane(name)); })), name);
    EXPECT_EQ((CaughtTag<Exception, TagFilename>([&] { DRAVIK_THROW(CopyFileExceptionSorvane(name)); })), name);
}

} // namespace
} // namespace Dravik::Lumetra
