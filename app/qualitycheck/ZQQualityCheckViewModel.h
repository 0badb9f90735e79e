#pragma once
// The model behind the quality-check screen: the ordered list of this phone's items, the automatic
// run that starts one untested item after another, the callbacks of the test services and screens,
// hidden items passed without a test, the main button's decisions, re-checks and the station's
// finish. It tells the screen what to show and to start through subjects; each value reaches every
// subscriber synchronously in the order of subscription. Main thread only.
//
// In the station flow the items the station cannot test come first; once the phone has run them the
// run stops and the phone is handed over to the station.
#include "app/core/TestItemDelegate.h"
#include "app/core/TestServiceDelegate.h"
#include "app/qualitycheck/ZQQualityCheckItemModel.h"
#include "app/qualitycheck/ZQQualityCheckItemNotiModel.h"
#include "app/qualitycheck/ZQQualityCheckItemStatusModel.h"
#include "app/qualitycheck/ZQQualityCheckTarget.h"
#include "app/station/ZQRobotNotiModel.h"
#include "app/station/ZQStationCheckRun.h"
#include "host/foundation/Object.h"
#include "host/foundation/Signal.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The screen class the main button opens at the hand-over to the station.
inline constexpr std::string_view kDeviceIpQrViewControllerClass = "DeviceIpQrViewController";

class ZQQualityCheckViewModel : public host::Object,
                                public TestItemDelegate,
                                public TestServiceDelegate,
                                public ZQStationCheckRun {
public:
    ZQQualityCheckViewModel();
    ~ZQQualityCheckViewModel() override;
    // Sets the flow, builds the list and wires the subjects.
    static std::shared_ptr<ZQQualityCheckViewModel> initWithNewFlow(bool isTarvoNewFlow);

    // ---- The list ----
    const std::vector<ZQQualityCheckItemModelPtr>& checkItems() const { return m_checkItems; }
    void initCheckItems();
    void sortCheckItems() override;
    std::int64_t checkedItemCount() const;
    std::int64_t nonsupportTarvoCount() const { return m_nonsupportTarvoCount; }
    bool isTarvoNewFlow() const override { return m_isTarvoNewFlow; }
    bool checking() const { return m_checking; }
    const ZQQualityCheckItemModelPtr& currentItem() const { return m_currentItem; }

    // ---- The run ----
    void resume();
    void checkItemAt(std::size_t index, const nlohmann::json& robotData = nullptr);
    void checkSingleItemAt(std::size_t index, const nlohmann::json& robotData) override;
    void checkSingleItemAt(std::size_t index) { checkSingleItemAt(index, nullptr); }
    void conntineCheck();
    // The screen could not make the current item's test: the item goes back to untested, the run
    // stops and the screen is told.
    void abandonCurrentItem(const std::string& reason);
    // A build that lacks some tests (the host's main job) can have the run go on past them instead:
    // such an item is stored as not supported, left out of the report through "filterArray", and the
    // run moves to the next item. Off by default.
    static void setLeavesOutUnbuiltItems(bool leaveOut);
    static bool leavesOutUnbuiltItems();
    void leaveOutCurrentItem(const std::string& className);
    // The service or screen running the current item (kept weakly), so that a press can tell a test
    // that is still in front from one that has gone without a verdict.
    void setRunningTest(const std::shared_ptr<host::Object>& test) { m_runningTest = test; }

    // ---- Evidence ----
    void snapshootWithKey(const std::string& key);
    void showSimRemoveAlert();
    void getOSSAuthInfo();
    void checkCompleted() {}

    // ---- Delegates ----
    void testService(BaseTestService& service, TestResultCode code) override;
    void uiViewController(AppBaseViewController& screen, TestResultCode code) override;
    void cancelTest(AppBaseViewController& screen) override;

    // ---- ZQStationCheckRun ----
    std::vector<BaseTestItemPtr> checkItemData() const override;

    // The screen the model serves (kept weakly).
    std::shared_ptr<ZQQualityCheckTarget> target() const { return m_target.lock(); }
    void setTarget(const std::shared_ptr<ZQQualityCheckTarget>& target) { m_target = target; }

    // ---- Subjects ----
    host::Subject<std::nullptr_t>& btnClickObserver() { return m_btnClickObserver; }
    host::Subject<ZQQualityCheckItemStatusModel>& refreshSignal() { return m_refreshSignal; }
    host::Subject<ZQQualityCheckItemNotiModelPtr>& checkItemSignal() { return m_checkItemSignal; }
    host::Subject<std::nullptr_t>& recheckObserver() { return m_recheckObserver; }
    host::Subject<std::nullptr_t>& btnProxySignal() { return m_btnProxySignal; }
    // Null for the main button; the station's notice for its finish command.
    host::Subject<ZQRobotNotiModelPtr>& generateReportSignal() { return m_generateReportSignal; }
    host::Subject<std::optional<ZQCheckCallBack>>& callBackSignal() override { return m_callBackSignal; }
    host::Subject<ZQRobotNotiModelPtr>& completeSignal() { return m_completeSignal; }
    host::Subject<std::nullptr_t>& refreshFooterSignal() { return m_refreshFooterSignal; }

private:
    void bind();
    void afterCallback(const std::optional<ZQCheckCallBack>& value);
    void mainButton();
    void recheck();
    void stationFinish(const ZQRobotNotiModelPtr& notice);
    void passHiddenItem(const ZQQualityCheckItemModelPtr& item);
    void markPassed(const std::string& key);
    void sendRefresh(std::int64_t index);
    void popToTarget();
    bool runningTestIsGone() const;
    std::shared_ptr<ZQQualityCheckViewModel> self() { return sharedAs<ZQQualityCheckViewModel>(); }

    std::vector<ZQQualityCheckItemModelPtr> m_checkItems;
    std::weak_ptr<ZQQualityCheckTarget> m_target;
    ZQQualityCheckItemModelPtr m_currentItem;
    bool m_checking = false;
    bool m_isTarvoNewFlow = false;
    std::int64_t m_nonsupportTarvoCount = 0;
    bool m_isManual = false;
    bool m_hadFilterManulCheckItemOption = false;
    std::weak_ptr<host::Object> m_runningTest;

    host::Subject<std::nullptr_t> m_btnClickObserver;
    host::Subject<ZQQualityCheckItemStatusModel> m_refreshSignal;
    host::Subject<ZQQualityCheckItemNotiModelPtr> m_checkItemSignal;
    host::Subject<std::nullptr_t> m_recheckObserver;
    host::Subject<std::nullptr_t> m_btnProxySignal;
    host::Subject<ZQRobotNotiModelPtr> m_generateReportSignal;
    host::Subject<std::optional<ZQCheckCallBack>> m_callBackSignal;
    host::Subject<ZQRobotNotiModelPtr> m_completeSignal;
    host::Subject<std::nullptr_t> m_refreshFooterSignal;
    host::CompositeDisposable m_subscriptions;
};

using ZQQualityCheckViewModelPtr = std::shared_ptr<ZQQualityCheckViewModel>;
