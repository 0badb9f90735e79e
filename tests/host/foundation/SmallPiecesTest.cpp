/*
 * Exercises small foundation pieces. These are the shared class registry, which builds objects by
 * name and reports their kind, and the order of subject delivery when a callback disposes or
 * subscribes during delivery. The other pieces are the replay of a behavior subject's current
 * value, the value-or-error holder, and singletons and container directories of the app
 * environment. The registry tests register names on the shared instance and unregister them at the
 * end, so they leave no entries behind for later tests.
 */
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/ErrorOr.h"
#include "host/foundation/Signal.h"

#include <gtest/gtest.h>

namespace {

struct Screen : host::Object {};
struct Service : host::Object {
    int value = 42;
};

TEST(ClassRegistryTest, CreatesByNameAndTellsTheKind)
{
    auto& registry = host::ClassRegistry::shared();
    // Each name is registered with a concrete type and a kind string; kindOf returns that kind, or
    // nullopt for a name that was never registered.
    registry.registerClass<Service>("WifiTestServiceFake", "service");
    registry.registerClass<Screen>("FlashlightFake", "screen");
    EXPECT_EQ(registry.kindOf("WifiTestServiceFake"), "service");
    EXPECT_EQ(registry.kindOf("Nope"), std::nullopt);
    auto service = registry.create<Service>("WifiTestServiceFake");
    ASSERT_TRUE(service);
    EXPECT_EQ(service->value, 42);
    // className reports the name the object was created under, not its C++ type.
    EXPECT_EQ(service->className(), "WifiTestServiceFake");
    // The name exists but was registered for Screen, so a typed create asking for Service yields
    // null instead of a wrongly typed pointer.
    EXPECT_EQ(registry.create<Service>("FlashlightFake"), nullptr); // wrong type
    EXPECT_EQ(registry.create("Nope"), nullptr);
    registry.unregisterClass("WifiTestServiceFake");
    registry.unregisterClass("FlashlightFake");
}

struct SpecialScreen : Screen {};

TEST(ClassRegistryTest, KindOfClassByNameCountsSubclasses)
{
    auto& registry = host::ClassRegistry::shared();
    registry.registerClass<Screen>("KindScreenFake", "screen");
    // A factory-only registration gives the registry no type to test objects against.
    registry.registerClass("FactoryOnlyFake", "screen", [] { return std::make_shared<Screen>(); });
    SpecialScreen special;
    Service service;
    // A name registered with a type matches instances of subclasses too: SpecialScreen derives
    // from Screen.
    EXPECT_TRUE(registry.isKindOfClass(special, "KindScreenFake"));
    EXPECT_FALSE(registry.isKindOfClass(service, "KindScreenFake"));
    EXPECT_FALSE(registry.isKindOfClass(special, "NoSuchClassFake"));
    // Without a type test only what the registry made under that name counts.
    EXPECT_FALSE(registry.isKindOfClass(special, "FactoryOnlyFake"));
    auto made = registry.create("FactoryOnlyFake");
    ASSERT_TRUE(made);
    // The object created under the factory-only name does match, while the unrelated SpecialScreen
    // above did not.
    EXPECT_TRUE(registry.isKindOfClass(*made, "FactoryOnlyFake"));
    registry.unregisterClass("KindScreenFake");
    registry.unregisterClass("FactoryOnlyFake");
}

TEST(SignalTest, SubscriptionOrderAndDisposal)
{
    host::Subject<int> subject;
    std::string trace;
    host::Disposable second;
    host::Disposable late;
    // While value 1 is delivered, the first callback disposes the second subscriber before it
    // hears 1, and adds a late subscriber. The expected "a1a2l2" shows b never hears anything and
    // late first hears 2. A default Disposable reports itself disposed, so late is subscribed only
    // once.
    auto first = subject.subscribe([&](int v) {
        trace += "a" + std::to_string(v);
        second.dispose();
        if (late.isDisposed())
            late = subject.subscribe([&](int v2) { trace += "l" + std::to_string(v2); });
    });
    second = subject.subscribe([&](int v) { trace += "b" + std::to_string(v); });
    subject.sendNext(1);
    subject.sendNext(2);
    EXPECT_EQ(trace, "a1a2l2");
    first.dispose();
    late.dispose();
    EXPECT_EQ(subject.subscriberCount(), 0u);

    // A BehaviorSubject hands its current value to a new subscriber at once, so got starts with
    // "idle;" before any sendNext.
    host::BehaviorSubject<std::string> state("idle");
    std::string got;
    auto d = state.subscribe([&](const std::string& s) { got += s + ";"; });
    state.sendNext("running");
    EXPECT_EQ(got, "idle;running;");
}

TEST(ErrorOrTest, ValueOrError)
{
    // ErrorOr is built from either a value or an Error. On an error, value() throws
    // std::logic_error, while valueOr returns the fallback.
    host::ErrorOr<int> good = 5;
    host::ErrorOr<int> bad = host::Error{100009, "not supported"};
    EXPECT_TRUE(good.ok());
    EXPECT_EQ(*good, 5);
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().code, 100009);
    EXPECT_EQ(bad.valueOr(7), 7);
    EXPECT_THROW((void)bad.value(), std::logic_error);
}

TEST(AppEnvironmentTest, SingletonsAreFreshPerEnvironmentAndDieInReverseOrder)
{
    // order is static so the destructors of the local structs can append to it without any
    // capture.
    static std::string order;
    struct A {
        ~A() { order += "A"; }
    };
    struct B {
        // B's constructor asks for A first, so A is finished before B; the environment destroys
        // singletons in reverse order of creation.
        explicit B(host::AppEnvironment& env) { env.singleton<A>(); }
        ~B() { order += "B"; }
    };
    order.clear();
    {
        host::ScopedAppEnvironment env;
        auto* first = &env.env().singleton<B>();
        // singleton<T> returns the same instance on every call within one environment.
        EXPECT_EQ(first, &env.env().singleton<B>());
        // The scoped environment also creates the preferences, documents and tmp directories of
        // its container.
        EXPECT_TRUE(std::filesystem::is_directory(env.container().preferences()));
        EXPECT_TRUE(std::filesystem::is_directory(env.container().documents()));
        EXPECT_TRUE(std::filesystem::is_directory(env.container().tmp()));
    }
    // B was created after A (its constructor asked for A first), so B dies first.
    EXPECT_EQ(order, "BA");
}

} // namespace
