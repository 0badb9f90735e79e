/*
 * Tests the operator flashlight screen. The torch is on while the page shows and goes off once
 * normal or abnormal is tapped. Back puts the torch out before the cancel is reported. The torch
 * comes back on returning to the foreground, but only while the screen is visible. In station mode
 * the torch stays off until operation 1010 switches it on; that operation fails without a torch or
 * when the torch lock fails, and each station verdict puts the torch out.
 */
#include "ManualTestSupport.h"

#include "app/manualtests/FlashlightViewController.h"

using namespace manualtest;
using nlohmann::json;
namespace uit = host::ui::testing;

namespace {

constexpr std::int64_t kFlashId = 0x2000000;

class FlashlightViewControllerTest : public ManualTestBench {
protected:
    std::shared_ptr<FlashlightViewController> openFlashlight(bool station = false)
    {
        return open<FlashlightViewController>("FlashlightViewController", "FlashLightManual", kFlashId, station);
    }
    // Reads the simulated handset's torch, the state every test here checks.
    static bool torch() { return host::device::Handset::current().isTorchOn(); }
};

TEST_F(FlashlightViewControllerTest, TheTorchIsOnUntilTheVerdict)
{
    struct Case {
        const char* name;
        bool normal;
        std::pair<std::int32_t, std::int64_t> stored;
    } cases[] = {{"正常", true, {1, 2}}, {"异常", false, {2, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An operator run must send no station replies at all.
        StationReplies replies;
        auto screen = openFlashlight();
        EXPECT_TRUE(torch());
        EXPECT_EQ(screen->navTitleLabel()->text(), "闪光灯功能");
        EXPECT_EQ(screen->hintLabel()->text(), "手电筒默认为开启状态，请检查手电筒是否完好");
        ASSERT_TRUE(uit::tap(c.normal ? *screen->normalButton() : *screen->button()));
        EXPECT_FALSE(torch());
        EXPECT_EQ(stored("FlashLightManual"), c.stored);
        // After one second the screen is gone and the handset's configuration lock has been
        // released.
        advance(1);
        EXPECT_EQ(top(), check.get());
        EXPECT_FALSE(host::device::Handset::current().isLockedForConfiguration());
        EXPECT_TRUE(replies.replies.empty());
    }
    // The delegate's codes are not cleared between cases, so they collect as {1, 2}.
    EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{1, 2}));
}

TEST_F(FlashlightViewControllerTest, BackSwitchesTheTorchOffBeforeTheCancelIsReported)
{
    auto screen = openFlashlight();
    bool torchAtCancel = true;
    // Samples the torch at the moment the cancel reaches the delegate; it starts true so a missed
    // callback fails the check.
    delegate->onCancel = [&] { torchAtCancel = torch(); };
    ASSERT_TRUE(uit::tap(*screen->leftBtn()));
    EXPECT_EQ(delegate->cancels, 1);
    EXPECT_FALSE(torchAtCancel);
}

TEST_F(FlashlightViewControllerTest, TheTorchComesBackWhenTheApplicationIsActiveAgain)
{
    // Both the operator and the station run relight the torch on return to the foreground.
    for (bool station : {false, true}) {
        SCOPED_TRACE(station ? "station" : "operator");
        auto screen = openFlashlight(station);
        auto& phone = host::device::Handset::current();
        phone.enterBackground();
        advance(0.1);
        EXPECT_FALSE(torch()) << "the platform puts it out in the background";
        phone.enterForeground();
        advance(0.1);
        EXPECT_TRUE(torch());
        // After popping back to the check screen, a background and foreground cycle must leave the
        // torch off.
        nav->popToViewController(check.get(), false);
        FlashlightViewController::manageFlash(false);
        phone.enterBackground();
        phone.enterForeground();
        advance(0.1);
        EXPECT_FALSE(torch()) << "only while the screen is visible";
    }
}

TEST_F(FlashlightViewControllerTest, StationModeWaitsForTheTorchOperation)
{
    StationReplies replies;
    auto screen = openFlashlight(true);
    // Opening in station mode leaves the torch off and sends one announcement of type 5 with
    // result 3 and the item id.
    EXPECT_FALSE(torch());
    ASSERT_EQ(replies.replies.size(), 1u);
    EXPECT_EQ(replies.replies[0].payload, (json{{"type", 5}, {"data", {{"result", 3}, {"itemId", kFlashId}}}}));
    // A repeated 1010 is answered again with result 1 and the torch stays on; 1007 gets no reply,
    // which leaves three replies in all.
    operation(1010);
    operation(1010);
    EXPECT_TRUE(torch());
    operation(1007);
    ASSERT_EQ(replies.replies.size(), 3u) << "other operations are ignored";
    for (int i : {1, 2}) {
        EXPECT_EQ(replies.replies[i].payload, (json{{"type", 6}, {"data", {{"result", 1}, {"operationId", 1010}}}}));
        EXPECT_EQ(replies.replies[i].header, (std::vector<std::uint8_t>{7, 7}));
    }
}

TEST_F(FlashlightViewControllerTest, TheTorchOperationFailsWithoutATorchOrItsLock)
{
    // One handset has no rear torch; the other has a torch whose lock fails.
    const json noTorch = {{"cameras", json::array({{{"position", "back"}, {"torch", false}}})}};
    const json lockFails = {{"cameras", json::array({{{"position", "back"}, {"torch", true}, {"torchLockFails", true}}})}};
    for (const auto& patch : {noTorch, lockFails}) {
        SCOPED_TRACE(patch.dump());
        applyHandset(patch);
        auto screen = openFlashlight(true);
        // Created after opening, so the announcement is not counted and the failed 1010 is the
        // only reply.
        StationReplies replies;
        operation(1010);
        EXPECT_FALSE(torch());
        ASSERT_EQ(replies.replies.size(), 1u);
        EXPECT_EQ(replies.replies[0].payload, (json{{"type", 6}, {"data", {{"result", 2}, {"operationId", 1010}}}}));
        // Popped so the next patch is applied to a fresh screen.
        nav->popToViewController(check.get(), false);
    }
}

TEST_F(FlashlightViewControllerTest, EveryStationVerdictPutsTheTorchOut)
{
    auto screen = openFlashlight(true);
    operation(1010);
    ASSERT_TRUE(torch());
    // A verdict for item 0x400 puts the torch out but stores nothing for this item.
    stationVerdict(0x400, 1);
    EXPECT_FALSE(torch());
    EXPECT_EQ(stored("FlashLightManual").first, 0) << "another item's verdict ends nothing";
    operation(1010);
    // The item's own verdict stores {1, 3} and hands code 1 to the delegate a second later.
    stationVerdict(kFlashId, 1);
    EXPECT_FALSE(torch());
    advance(1);
    EXPECT_EQ(stored("FlashLightManual"), std::make_pair(1, std::int64_t{3}));
    EXPECT_EQ(delegate->codes, std::vector<TestResultCode>{1});
}

TEST_F(FlashlightViewControllerTest, RenderedPage)
{
    auto screen = openFlashlight();
    expectTestPagePicture(*screen, "FlashlightViewController");
}

} // namespace
