// The quality-check model serves any screen that implements its target: it draws the target's list
// for the evidence, returns to the target when the phone's part is done and pushes the station
// pairing over it at the hand-over, with no knowledge of the quality-check screen itself.
#include "QualityCheckTestSupport.h"

#include "app/qualitycheck/ZQQualityCheckTarget.h"
#include "app/qualitycheck/ZQQualityCheckViewModel.h"
#include "host/ui/TableView.h"

namespace qc_test {
namespace {

class RecordingTarget : public ZQQualityCheckTarget {
public:
    std::shared_ptr<host::ui::TableView> table = std::make_shared<host::ui::TableView>();
    int pops = 0;
    std::vector<std::string> pushed;

    std::shared_ptr<host::ui::TableView> tb() const override { return table; }
    void popBackToTarget() override { ++pops; }
    void pushAboveTarget(const std::shared_ptr<host::ui::ViewController>& screen) override
    {
        pushed.push_back(uit::screenName(*screen));
    }
};

class QualityCheckTargetTest : public QualityCheckTest {};

TEST_F(QualityCheckTargetTest, StationHandOverReturnsToTheTargetAndPushesThePairingOverIt)
{
    host::ClassRegistry::shared().registerClass<FakeStationPairing>("DeviceIpQrViewController", "screen");
    Util::enSaveForKeyWithArray("AI_SUPPORT_ITEMS", json::array({0x2000}));
    setItems({item(0x2000, "WIFI", "FakePassService", "WIFI")});
    auto target = std::make_shared<RecordingTarget>();
    auto model = ZQQualityCheckViewModel::initWithNewFlow(true);
    model->setTarget(target);
    ASSERT_EQ(model->nonsupportTarvoCount(), 0);

    // The station tests every item: the callback pass after a re-check ends the phone's part at once.
    model->recheckObserver().sendNext(nullptr);
    EXPECT_EQ(target->pops, 1);
    EXPECT_TRUE(target->pushed.empty());

    model->btnClickObserver().sendNext(nullptr);
    EXPECT_EQ(target->pushed, std::vector<std::string>{"DeviceIpQrViewController"});
    EXPECT_TRUE(Util::boolValueForKey("TarvoSelected"));

    // Gone target: nothing to return to, nothing to push onto, and no failure.
    target.reset();
    model->recheckObserver().sendNext(nullptr);
    model->btnClickObserver().sendNext(nullptr);
    EXPECT_FALSE(model->target());
}

TEST_F(QualityCheckTargetTest, EvidenceIsTheTargetsListAttachedToTheItem)
{
    auto target = std::make_shared<RecordingTarget>();
    target->table->setFrame({0, 0, 320, 480});
    auto model = ZQQualityCheckViewModel::initWithNewFlow(false);
    DataManager::sharedInstance().recordVerdict("HomeButton", kTestResultNormal, TestResultType::Operator);

    // Without a target there is nothing to draw and nothing is uploaded.
    model->snapshootWithKey("HomeButton");
    testsupport::advanceInSteps(0.5);
    EXPECT_TRUE(requests("upload-info").empty());
    EXPECT_TRUE(DataManager::sharedInstance().getAppcodeResultModelForKey("HomeButton")->resources().empty());

    model->setTarget(target);
    model->snapshootWithKey("HomeButton");
    ASSERT_TRUE(waitFor([] {
        auto entry = DataManager::sharedInstance().getAppcodeResultModelForKey("HomeButton");
        return entry && !entry->resources().empty();
    }));
    auto entry = DataManager::sharedInstance().getAppcodeResultModelForKey("HomeButton");
    EXPECT_EQ(entry->resources()[0]->aDescription(), "HomeButton");
    EXPECT_EQ(entry->resources()[0]->resourceUrl().rfind("http", 0), 0u);
}

} // namespace
} // namespace qc_test
