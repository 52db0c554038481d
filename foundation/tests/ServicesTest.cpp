/*
 * Checks the service registry. RegisterService stores a factory per interface. GetService hands
 * out the same instance as long as some caller still holds it, and asks the factory for a new one
 * once none does; an interface with no factory gives null.
 */
#include "foundation/services/Services.h"

#include <gtest/gtest.h>

#include <memory>

namespace talvo {
namespace {

class Greeter : public Service<Greeter> {
public:
    explicit Greeter(int generation) : generation(generation) {}
    int generation;
};

class Clipboard : public Service<Clipboard> {};
class Unregistered : public Service<Unregistered> {};

TEST(Services, HandsOutOneInstanceWhileHeldAndAFreshOneAfterwards) {
    int made = 0;
    // The factory counts its calls through made, so generation tells which call built an instance.
    RegisterService<Greeter>([&made] { return std::make_shared<Greeter>(++made); });

    std::shared_ptr<Greeter> first = GetService<Greeter>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetService<Greeter>(), first);
    EXPECT_EQ(made, 1);

    first.reset();
    std::shared_ptr<Greeter> second = GetService<Greeter>();
    ASSERT_NE(second, nullptr);
    // The first instance was released, so the factory ran a second time.
    EXPECT_EQ(second->generation, 2);
}

TEST(Services, ReplacedFactoryServesLaterRequestsAndOldInstanceStaysValid) {
    RegisterService<Greeter>([] { return std::make_shared<Greeter>(10); });
    std::shared_ptr<Greeter> old = GetService<Greeter>();
    // Replacing the factory does not drop the instance that old still holds.
    RegisterService<Greeter>([] { return std::make_shared<Greeter>(20); });

    EXPECT_EQ(GetService<Greeter>()->generation, 10);  // still held, so still handed out
    EXPECT_EQ(old->generation, 10);
    old.reset();
    // Only once that hold ends does the new factory supply the instance.
    EXPECT_EQ(GetService<Greeter>()->generation, 20);
}

TEST(Services, UnregisteredInterfaceGivesNull) {
    EXPECT_EQ(GetService<Unregistered>(), nullptr);
}

TEST(Services, InterfacesHaveDistinctIds) {
    // Ask for one id before any factory of the other exists: counting factories would collide.
    const int32_t clipboard = Clipboard::GetServiceId();
    RegisterService<Greeter>([] { return std::make_shared<Greeter>(1); });
    EXPECT_NE(clipboard, Greeter::GetServiceId());
    EXPECT_NE(Unregistered::GetServiceId(), Greeter::GetServiceId());
    EXPECT_EQ(GetService<Clipboard>(), nullptr);
}

}  // namespace
}  // namespace talvo
