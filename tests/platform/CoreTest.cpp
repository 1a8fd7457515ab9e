#include <Dravik/Core/Events.h>
#include <Dravik/Core/Exception.h>
#include <Dravik/Core/RefCount.h>

#include <gtest/gtest.h>

#include <functional>

namespace Dravik::Core {
namespace {

TEST(RefCount, BelongsToTheObjectAndNotToItsValue)
{
    struct Counted : RefCountImpl
    {
        std::shared_ptr<int> Token = std::make_shared<int>();
    };
    auto first = MakeRef<Counted>();
    auto again = first;
    auto copy = MakeRef<Counted>(*first);
    *first = *copy;
    EXPECT_EQ(first->GetRefCount(), 2U);
    EXPECT_EQ(copy->GetRefCount(), 1U);

    const std::weak_ptr<int> token = first->Token;
    first = again = copy = nullptr;
    EXPECT_TRUE(token.expired());
}

TEST(Exception, KeepsItsTypeAndTagsAndGainsItsOrigin)
{
    try {
        DRAVIK_THROW(IOException() << TagDescription("why"));
    } catch (const IOException& error) {
        EXPECT_EQ(GetDescription(error), "why");
        EXPECT_NE(*boost::get_error_info<TagCallStack>(error), "");
        EXPECT_TRUE(boost::get_error_info<boost::throw_line>(error));
    }
    EXPECT_THROW(DRAVIK_THROW(std::out_of_range("index")), std::out_of_range);
}

TEST(EventHandlerList, DeliversInOrderWhileHandlersChangeItPublishAndThrow)
{
    struct Handler
    {
        void On(int event) const { Act(event); }
        std::function<void(int)> Act;
    };
    EventHandlerList<Handler> list;
    std::string log;
    Handler a{[&](int event) {
        log += 'a' + std::to_string(event);
        list.UnregisterEventHandler(&a);
        list.Notify(&Handler::On, 2);
    }};
    Handler b{[&](int event) {
        log += 'b' + std::to_string(event);
        if (event == 3)
            throw std::range_error("handler");
    }};
    Handler c{[&](int event) { log += 'c' + std::to_string(event); }};
    for (Handler* handler : {&a, &b, &a, static_cast<Handler*>(nullptr), &c})
        list.RegisterEventHandler(handler);

    list.Notify(&Handler::On, 1);
    EXPECT_THROW(list.Notify(&Handler::On, 3), std::range_error);
    list.Notify(&Handler::On, 4);
    EXPECT_EQ(log, "a1b2c2b1c1b3b4c4");
}

} // namespace
} // namespace Dravik::Core
