/*
 * Tests ZQBluetoothProbe. checkBlueToothStatus makes or reuses a central manager, and the radio
 * state reaches that manager as a report on a later run-loop turn. The stored callback runs for
 * every reported state except powered on and resetting. A manager still in the unknown state three
 * seconds after the probe is dropped, and a report that comes after that reaches nobody. A manager
 * that has a state is kept, and each later qualifying change calls the latest callback again. Time
 * moves only through the environment's runUntilIdle and advance, so each test controls exactly
 * when reports land.
 */
#include "app/station/ZQBluetoothProbe.h"
#include "app/station/ZQQCRobotViewModel.h"

#include "host/device/BluetoothCentral.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"

#include <gtest/gtest.h>

namespace {

using host::Seconds;
using namespace host::device;

class BluetoothProbeTest : public ::testing::Test {
protected:
    // Each test gets a fresh app environment and a fresh probe. calls counts how often probe()'s
    // callback ran.
    host::ScopedAppEnvironment env;
    std::shared_ptr<ZQBluetoothProbe> model = ZQBluetoothProbe::create();
    int calls = 0;

    host::device::Handset& phone() { return host::device::Handset::current(); }

    void probe()
    {
        model->checkBlueToothStatus([this] { ++calls; });
    }
};

TEST_F(BluetoothProbeTest, CallsBackForEveryRadioStateButPoweredOnAndResetting)
{
    struct Case {
        const char* name;
        int state;
        bool called;
    };
    for (const auto& c : std::vector<Case>{{"powered on", kBluetoothStatePoweredOn, false},
                                           {"resetting", kBluetoothStateResetting, false},
                                           {"powered off", kBluetoothStatePoweredOff, true},
                                           {"unsupported", kBluetoothStateUnsupported, true},
                                           {"unauthorised", kBluetoothStateUnauthorized, true},
                                           // Reported as such, unknown is no usable radio either.
                                           {"unknown", kBluetoothStateUnknown, true}}) {
        SCOPED_TRACE(c.name);
        // Each case builds its own environment and probe, so the radio state set in one case
        // cannot reach the next.
        host::ScopedAppEnvironment scoped;
        auto fresh = ZQBluetoothProbe::create();
        host::device::Handset::current().setBluetoothState(c.state);
        // The handset's new state settles before the probe makes its manager.
        scoped.runUntilIdle();
        int count = 0;
        fresh->checkBlueToothStatus([&count] { ++count; });
        // The state arrives as a report on a later turn, never inside the call.
        EXPECT_EQ(count, 0);
        scoped.advance(Seconds(1));
        EXPECT_EQ(count, c.called ? 1 : 0);
        // At one second even the manager reporting unknown is still held, because the drop comes
        // only at three seconds.
        ASSERT_TRUE(fresh->hasCentralManager());
        EXPECT_EQ(fresh->centralManager()->state(), c.state);
    }
}

TEST_F(BluetoothProbeTest, BluetoothPermissionRefusedReadsAsUnauthorised)
{
    ASSERT_TRUE(phone().apply(R"({"permissions": {"bluetooth": {"status": 2, "answer": 2}}})").ok());
    // The permission answer is applied before the probe, so the manager's first report already
    // carries the refusal.
    env.runUntilIdle();
    probe();
    env.advance(Seconds(1));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(model->centralManager()->state(), kBluetoothStateUnauthorized);
}

TEST_F(BluetoothProbeTest, ManagerStillUnknownAfterThreeSecondsIsDroppedAndItsLateReportLost)
{
    // The radio answers only after five seconds.
    ASSERT_TRUE(phone().apply(R"({"bluetooth": {"states": [{"after": 5, "state": 4}]}})").ok());
    env.runUntilIdle();
    probe();
    env.advance(Seconds(2.9));
    EXPECT_TRUE(model->hasCentralManager());
    env.advance(Seconds(0.2));
    // The drop falls between 2.9 and 3.1 seconds after the probe.
    EXPECT_FALSE(model->hasCentralManager());
    env.advance(Seconds(5));
    // The radio answers at five seconds, after the manager is gone, so the callback never runs.
    EXPECT_EQ(calls, 0);
    // Neither does a later change reach a probe that has no manager.
    phone().setBluetoothState(kBluetoothStateUnsupported);
    env.runUntilIdle();
    EXPECT_EQ(calls, 0);

    // The next probe makes a new manager, which hears the radio now that it answers in time.
    ASSERT_TRUE(phone().apply(R"({"bluetooth": {"states": [{"after": 0.1, "state": 2}]}})").ok());
    env.runUntilIdle();
    probe();
    // With the radio answering at 0.1 seconds, the new manager gets its state in time and survives
    // past three seconds.
    env.advance(Seconds(4));
    EXPECT_TRUE(model->hasCentralManager());
    EXPECT_EQ(calls, 1);
}

TEST_F(BluetoothProbeTest, ManagerWithAStateIsKeptAndLaterChangesCallBackAgain)
{
    probe();
    env.advance(Seconds(3.5));
    ASSERT_TRUE(model->hasCentralManager());
    // After 3.5 seconds the manager has a state, yet that state did not trigger a call.
    EXPECT_EQ(calls, 0);

    struct Step {
        int state;
        int callsAfter;
    };
    // The count rises only for powered off, unauthorized and unsupported. Powered on and resetting
    // leave it unchanged.
    for (const auto& s : std::vector<Step>{{kBluetoothStatePoweredOff, 1}, {kBluetoothStatePoweredOn, 1}, {kBluetoothStateUnauthorized, 2}, {kBluetoothStateResetting, 2},
                                           {kBluetoothStateUnsupported, 3}, {kBluetoothStatePoweredOn, 3}}) {
        SCOPED_TRACE(s.state);
        phone().setBluetoothState(s.state);
        env.runUntilIdle();
        EXPECT_EQ(calls, s.callsAfter);
    }
}

TEST_F(BluetoothProbeTest, ProbeKeepsTheLatestCallbackAndOneManager)
{
    phone().setBluetoothState(kBluetoothStatePoweredOff);
    env.runUntilIdle();
    int first = 0;
    model->checkBlueToothStatus([&first] { ++first; });
    env.advance(Seconds(1));
    ASSERT_EQ(first, 1);
    // The raw pointer is kept only to compare identity after the second probe.
    auto* manager = model->centralManager().get();

    probe();
    env.advance(Seconds(1));
    // The second probe reuses the same manager. Across that probe and the following change, only
    // the newer callback counts, and it counts once.
    EXPECT_EQ(model->centralManager().get(), manager);
    phone().setBluetoothState(kBluetoothStateUnsupported);
    env.runUntilIdle();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(calls, 1);
}

TEST_F(BluetoothProbeTest, ReleasedProbeHearsNothingMore)
{
    probe();
    env.advance(Seconds(1));
    // Releasing the test's shared_ptr ends the probe. The state change afterwards reaches no
    // callback.
    model.reset();
    phone().setBluetoothState(kBluetoothStatePoweredOff);
    env.advance(Seconds(5));
    EXPECT_EQ(calls, 0);
}

// The station handler runs its own probe: the home screen's callback reaches it, and the handler's
// release ends it.
TEST_F(BluetoothProbeTest, TheHandlersProbeCallsBackUntilTheHandlerGoes)
{
    // A handler made without a target still runs its own probe.
    auto handler = ZQQCRobotViewModel::initWith(nullptr);
    handler->checkBlueToothStatus([this] { ++calls; });
    env.advance(Seconds(1));
    ASSERT_TRUE(handler->bluetoothProbe().hasCentralManager());
    phone().setBluetoothState(kBluetoothStatePoweredOff);
    env.runUntilIdle();
    EXPECT_EQ(calls, 1);

    // Releasing the handler ends its probe too, so the change to unsupported adds no call.
    handler.reset();
    phone().setBluetoothState(kBluetoothStateUnsupported);
    env.advance(Seconds(5));
    EXPECT_EQ(calls, 1);
}

} // namespace
