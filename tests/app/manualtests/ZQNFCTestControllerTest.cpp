// The NFC screen: a session with the screen and on each "检测"; the first tag passes with the
// vibration and the read sound; phones before iOS 13 are told the test does not apply.
#include "ManualTestSupport.h"

#include "app/manualtests/ZQNFCTestController.h"

using namespace manualtest;
using nlohmann::json;
namespace uit = host::ui::testing;

namespace {

class ZQNFCTestControllerTest : public ManualTestBench {
protected:
    // The turn after opening is what the tests below rely on to find the tag session already
    // started, or the unsupported-device alert already shown.
    std::shared_ptr<ZQNFCTestController> openNfc()
    {
        auto screen = open<ZQNFCTestController>("ZQNFCTestController", "NFC", 3);
        turn();
        return screen;
    }
};

TEST_F(ZQNFCTestControllerTest, AnyTagPassesWithTheVibrationAndTheReadSound)
{
    struct Case {
        const char* name;
        host::device::NfcTag tag;
    } cases[] = {{"ISO 15693 tag", {"iso15693", {0xE0, 0x04, 0x01}}}, {"unreadable identifier", {"miFare", {}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& phone = host::device::Handset::current();
        auto screen = openNfc();
        ASSERT_TRUE(screen->tagSession());
        EXPECT_EQ(screen->tagSession()->alertMessage(), "读取卡片，请将卡片靠近手机");
        expectTestPagePicture(*screen, "ZQNFCTestController");
        // The handset is shared by both cases and its sound list keeps earlier entries, so only
        // entries after this count are checked.
        const auto soundsBefore = phone.playedSystemSounds().size();
        phone.injectNfcTags({c.tag});
        turn();
        ASSERT_TRUE(screen->currentTag());
        EXPECT_EQ(screen->currentTag()->type, c.tag.type);
        auto sounds = phone.playedSystemSounds();
        // Exactly two new sounds, in this order, and nothing else.
        ASSERT_EQ(sounds.size(), soundsBefore + 2);
        EXPECT_EQ(sounds[soundsBefore], 4095u);
        EXPECT_EQ(sounds[soundsBefore + 1], 1007u);
        EXPECT_FALSE(screen->tagSession()->isReady()) << "the session is over";
        // A first value of 1 marks the pass; the session test below reads 0 while nothing is
        // stored.
        EXPECT_EQ(stored("NFC"), (std::pair<std::int32_t, std::int64_t>{1, 2}));
        // Lets two seconds of scheduled work run out before the next case opens its own screen.
        advance(2);
    }
}

TEST_F(ZQNFCTestControllerTest, ASessionEndedWithoutATagChangesNothingAndTheButtonStartsAnother)
{
    auto& phone = host::device::Handset::current();
    auto screen = openNfc();
    auto first = screen->tagSession();
    ASSERT_TRUE(first);
    // A timeout ends the session without any tag.
    phone.endNfcSessions(host::device::kNfcErrorTimeout);
    turn();
    EXPECT_FALSE(first->isReady());
    EXPECT_EQ(top(), screen.get());
    EXPECT_EQ(stored("NFC").first, 0);
    // The check button must build a new session rather than reuse the ended one, hence the pointer
    // comparison below.
    ASSERT_TRUE(uit::tap(*screen->checkButton()));
    ASSERT_TRUE(screen->tagSession());
    EXPECT_NE(screen->tagSession(), first);
    EXPECT_TRUE(screen->tagSession()->isReady());
    // Even a default-built tag, with no type or identifier, is enough to pass.
    phone.injectNfcTags({host::device::NfcTag{}});
    turn();
    EXPECT_EQ(stored("NFC").first, 1);
}

TEST_F(ZQNFCTestControllerTest, WhatThePhoneAndItsSystemAllow)
{
    applyHandset(json{{"nfc", {{"readingAvailable", false}}}});
    EXPECT_FALSE(ZQNFCTestController::isSupportNFC());
    auto unable = openNfc();
    EXPECT_FALSE(unable->tagSession()) << "nothing starts; the operator judges";
    EXPECT_FALSE(uit::visibleAlert());
    // Goes back to the list screen without animation, so the second open starts from the same
    // stack.
    nav->popToViewController(check.get(), false);
    turn();

    // Reading is available here, so isSupportNFC is true; the refusal comes from the system
    // version 12.4 alone.
    applyHandset(json{{"nfc", {{"readingAvailable", true}}}, {"identity", {{"systemVersion", "12.4"}}}});
    EXPECT_TRUE(ZQNFCTestController::isSupportNFC());
    auto old = openNfc();
    auto* alert = uit::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "不支持的设备");
    EXPECT_EQ(alert->message(), "NFC检测只适用于iPhone7及iOS13以上的手机");
    // After the confirm tap, one second is enough for the list screen to be on top again.
    ASSERT_TRUE(uit::tapAlertAction("确认"));
    advance(1);
    EXPECT_EQ(top(), check.get());
}

} // namespace
