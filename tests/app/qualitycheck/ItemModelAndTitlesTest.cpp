// The row model's status and hidden rules read from the stores, and the titles the header and the
// footer give each state of the run.
#include "QualityCheckTestSupport.h"

#include "app/qualitycheck/ZQQualityCheckBottomStatusView.h"
#include "app/qualitycheck/ZQQualityCheckItemModel.h"
#include "app/qualitycheck/ZQQualityCheckStatusView.h"

namespace qc_test {
namespace {

// Fixture with no screen. It provides a scoped app environment and a settings store, so models
// built here read and write the stores directly.
class ItemModelTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    void SetUp() override { Util::createSettingsStoreIfAbsent(); }
};

TEST_F(ItemModelTest, StatusFollowsTheStoredCodeOnEveryRead)
{
    struct Case {
        std::int64_t code;
        std::uint64_t status;
    };
    // Status groups by stored code. 0, 10, 16, 18, 19, 24 and -1 give 0. 1, 11, 17, 20 and 22 give
    // 4. 2, 5, 15 and 23 give 5. 3 and 4 give 3.
    const Case cases[] = {{0, 0}, {1, 4}, {11, 4}, {17, 4}, {20, 4}, {22, 4}, {2, 5}, {5, 5}, {15, 5}, {23, 5},
                          {3, 3}, {4, 3}, {10, 0}, {16, 0}, {18, 0}, {19, 0}, {24, 0}, {-1, 0}};
    // The model is built once and the code is changed under it. For example, after saving 17 the
    // very next status() returns 4, with no rebuild.
    auto model = ZQQualityCheckItemModel::initWithData(item(0x2000, "WIFI", "X", "WIFI"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Util::enSaveForKeyWithIntValue("WIFI", c.code);
        EXPECT_EQ(model->status(), c.status);
    }
    // Under test wins over any stored code until the run stores another status.
    Util::enSaveForKeyWithIntValue("WIFI", 4);
    model->setStatus(kQCStatusChecking);
    EXPECT_EQ(model->status(), kQCStatusChecking);
    // Setting Finished hands the status back to the store. The stored 4 then reads as
    // kQCStatusUnable.
    model->setStatus(kQCStatusFinished);
    EXPECT_EQ(model->status(), kQCStatusUnable);
    Util::enSaveForKeyWithIntValue("WIFI", 17);
    // desc() follows the stored code as well: 17 reads as "有斑".
    EXPECT_EQ(model->desc(), "有斑");
}

TEST_F(ItemModelTest, HiddenRules)
{
    auto& data = DataManager::sharedInstance();
    // Listing Compass under TarvoExt hides its row, whatever its stored value.
    data.setVersionInfo(json{{"channelParameters", {{"TarvoExt", {"Compass"}}}}});
    auto compass = ZQQualityCheckItemModel::initWithData(item(0x100000, "Compass", "X", "指南针"));
    EXPECT_TRUE(compass->shouldHidden());
    Util::enSaveForKeyWithIntValue("Compass", 1);
    // A Test-type result keeps the row hidden. Only a Station-type result shows it again and marks
    // it robot-checked.
    data.saveAppCodeResult(1, "Compass", TestResultType::Test);
    EXPECT_TRUE(compass->shouldHidden());
    data.saveAppCodeResult(1, "Compass", TestResultType::Station);
    EXPECT_FALSE(compass->shouldHidden());
    EXPECT_TRUE(compass->isRobotChecked());

    // The iCloud and warranty rows are hidden even with nothing stored for them.
    EXPECT_TRUE(ZQQualityCheckItemModel::initWithData(item(21, "isiCloudLogOut", "X", "iCloud"))->shouldHidden());
    EXPECT_TRUE(ZQQualityCheckItemModel::initWithData(item(22, "WarrantyStatus", "X", "保修"))->shouldHidden());
    EXPECT_FALSE(ZQQualityCheckItemModel::initWithData(item(0x2000, "WIFI", "X", "WIFI"))->shouldHidden());

    auto press = ZQQualityCheckItemModel::initWithData(item(24, "PressFeeling", "X", "按键触感"));
    EXPECT_FALSE(press->shouldHidden());
    // A Test result for AutoSidekeys hides the press-feeling row. Its own Test result keeps the
    // row hidden, and only an Operator result shows it again.
    data.saveAppCodeResult(2, "AutoSidekeys", TestResultType::Test);
    EXPECT_TRUE(press->shouldHidden());
    data.saveAppCodeResult(1, "PressFeeling", TestResultType::Test);
    EXPECT_TRUE(press->shouldHidden());
    data.saveAppCodeResult(1, "PressFeeling", TestResultType::Operator);
    EXPECT_FALSE(press->shouldHidden());
}

TEST(QualityCheckTitles, HeaderAndFooterByState)
{
    struct Case {
        const char* name;
        ZQQualityCheckStatusRenderModel m;
        std::string header;
        std::optional<std::string> footer; // none: the hand-over buttons
    };
    // Builds a render model from, in this order: checked count, step count, nonsupport count,
    // checking flag and station flag.
    auto m = [](std::int64_t c, std::int64_t d, std::int64_t f, bool checking, bool station) {
        ZQQualityCheckStatusRenderModel r;
        r.checkedItemCount = c;
        r.stepCount = d;
        r.nonsupportCount = f;
        r.checking = checking;
        r.isTarvoNewFlow = station;
        return r;
    };
    // Old flow: start, pause, continue or report, chosen from checked versus steps and the
    // checking flag. With zero steps it still reads start. Station flow: with 2 of 3 checked and 2
    // nonsupported, the footer has no title (hand-over buttons) while the header keeps the station
    // title. With 3 of 4 checked, it reads continue.
    const Case cases[] = {
        {"old, nothing yet", m(0, 3, 0, false, false), "开始检测", "开始检测"},
        {"old, running", m(1, 3, 0, true, false), "暂停检测", "暂停检测"},
        {"old, paused", m(1, 3, 0, false, false), "继续检测", "继续检测"},
        {"old, done", m(3, 3, 0, false, false), "生成报告", "生成报告"},
        {"old, no items", m(0, 0, 0, false, false), "开始检测", "开始检测"},
        {"station, all items for the station", m(0, 3, 0, false, true), "Tarvo检测", "开始检测"},
        {"station, phone part done", m(2, 3, 2, false, true), "Tarvo检测", std::nullopt},
        {"station, station part under way", m(3, 4, 2, false, true), "继续检测", "继续检测"},
        {"station, done", m(3, 3, 3, false, true), "生成报告", "生成报告"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZQQualityCheckStatusView::centerTitle(c.m), c.header);
        // footer is an optional; nullopt stands for the hand-over buttons in place of a main
        // title.
        EXPECT_EQ(ZQQualityCheckBottomStatusView::mainTitle(c.m), c.footer);
    }
}

} // namespace
} // namespace qc_test
