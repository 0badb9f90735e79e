#pragma once
// The base of every operator-guided test screen. A verdict is given once (the first one wins, and a
// screen the operator has left gives none), stored at once under the item's key and in the results
// list, and after the verdict's delay the flow is told and, unless the automatic run opened the
// screen, the screen returns to the quality-check screen. While visible, the screen hears the
// station's operations and verdicts; its replies reach the station only in station mode.
//
// Every screen overrides getTestItemId(). Screens that override one verdict overload bring the
// others back with `using AppBaseViewController::testFailed;`. Owned by std::shared_ptr, main
// thread only.
#include "app/core/BaseTestItem.h"
#include "app/core/TestItemDelegate.h"
#include "app/core/TestResult.h"
#include "app/core/TestVerdicts.h"
#include "host/foundation/Clock.h"
#include "host/foundation/NotificationCenter.h"
#include "host/graphics/Geometry.h"
#include "host/graphics/Image.h"
#include "host/ui/ViewController.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Posted when a screen has loaded, with {"testItemId": its item id}; nothing observes it.
inline constexpr std::string_view kStartTestItemNotification = "kStartTestItemNotification";
// Lets a screen give a verdict again after a request failed.
inline constexpr std::string_view kRequestFailRefreshGotResultNotification = "RequestFailRefreshGotResult";
// The class of the screen every test screen returns to.
inline constexpr std::string_view kQualityCheckControllerClass = "ZQQualityCheckController";

class AppBaseViewController : public host::ui::ViewController, public TestVerdicts {
public:
    AppBaseViewController();
    ~AppBaseViewController() override;

    // ---- Configuration (by the flow, before the screen is shown) ----
    const std::weak_ptr<TestItemDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<TestItemDelegate> delegate) { m_delegate = std::move(delegate); }
    const BaseTestItemPtr& testItem() const { return m_testItem; }
    void setTestItem(BaseTestItemPtr item) { m_testItem = std::move(item); }
    // YES when the automatic run opened the screen.
    bool isAuto() const { return m_isAuto; }
    void setIsAuto(bool automatic) { m_isAuto = automatic; }
    // "position/steps", shown by the screens.
    const std::string& indexStr() const { return m_indexStr; }
    void setIndexStr(std::string text) { m_indexStr = std::move(text); }
    // Station mode data (null outside station mode).
    const nlohmann::json& robotData() const { return m_robotData; }
    void setRobotData(nlohmann::json data) { m_robotData = std::move(data); }
    // YES when robotData holds "isRobotCheck" with a true value; the setter's value is never read.
    bool robotCheck() const;
    void setRobotCheck(bool value) { m_robotCheckSetting = value; }
    // The station frame header, kept for subclasses.
    const std::vector<std::uint8_t>& testHeader() const { return m_testHeader; }
    void setTestHeader(std::vector<std::uint8_t> header) { m_testHeader = std::move(header); }

    // The screen's item id (0x1 touch screen, 0x800000 biometrics, ...), 64-bit like BaseTestItem's: the
    // power-key screen's 0x80000000 is stored as it stands.
    virtual std::int64_t getTestItemId() const = 0;

    // Verdicts are TestVerdicts' operations (the first one wins, and a screen the operator has left
    // takes none). Untyped verdicts are stored under the key of the catalogue item run by this
    // screen's class (a class no item names stores nothing), typed ones under testItem's key.

    // After the verdict's delay: the delegate is told; unless isAuto, back to the quality-check screen.
    void dismissSelf(TestResultCode code);

    // The bar's back button: cancelled, back to the quality-check screen, then the delegate told.
    virtual void backButtonEvent();
    // The back button of the screens below AppTestViewController: the delegate told first, then back.
    virtual void backButtonPressed();

    // A station operation ("Handle_PC_Operation"); nothing in the base.
    virtual void handlePCOperation(const host::Notification& notification);
    // The station's verdict for an item ("PC_Send_Test_Result"); ignored for another item.
    virtual void handlePCTestResult(const host::Notification& notification);
    // Replies to the station in station mode; otherwise logs "is not robotCheck" and sends nothing.
    void sendResToPC(const std::vector<std::uint8_t>& header, const nlohmann::json& payload);
    void sendResToPC(const nlohmann::json& payload);
    // Answers the station's operation whose user information ("Handle_PC_Operation") is `operationInfo`:
    // its header and its "operationId" with `result` and the members of `extras`, through sendResToPC.
    void replyToOperation(const nlohmann::json& operationInfo, int result,
                          const nlohmann::json& extras = nlohmann::json::object());
    // The screen without operations of its own: the station decides the test (verdict type 3) by what the
    // screen saw, and the operation is answered 1 for a pass, 2 for a failure.
    void answerWithStationVerdict(const nlohmann::json& operationInfo, bool passed);
    // Tells the station that the screen is open and ready (type 5, "result" 3) for its item's id, or
    // getTestItemId() without an item; `extras` join "data".
    void announceToStation(const nlohmann::json& extras = nlohmann::json::object());

    void helpChildLogTitle(std::string_view title, std::string_view info);

    // An image with the cap insets that stretch only its middle (half its size on each side).
    struct StretchableImage {
        host::ui::ImagePtr image;
        host::ui::EdgeInsets capInsets;
    };
    static std::optional<StretchableImage> loadStrechableImage(std::string_view name);

    // Lets the screen give a verdict again.
    void refreshGotResult() { mHasGotResult = false; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

protected:
    // Pops back to the first screen of that class in the navigation stack (nearest the root).
    void popTo(std::string_view className);

    bool mIsCanceled = false;
    std::int32_t mRetryCount = 0;

    std::optional<std::string> verdictKey(std::optional<TestResultType> type) const override;
    bool takesVerdicts() const override { return !mIsCanceled; }
    // dismissSelf after the delay, on the main run loop.
    void handOnVerdict(TestResultCode code, host::Seconds delay) override;
    void passIgnored() override;
    void storingTypedVerdict(const std::optional<std::string>& key, TestResultCode code, TestResultType type) override;

private:
    void writeInterruption();

    std::weak_ptr<TestItemDelegate> m_delegate;
    BaseTestItemPtr m_testItem;
    bool m_isAuto = false;
    std::string m_indexStr;
    nlohmann::json m_robotData;
    bool m_robotCheckSetting = false;
    std::vector<std::uint8_t> m_testHeader;

    host::ObserverToken m_refreshObserver;
    host::ObserverToken m_operationObserver;
    host::ObserverToken m_resultObserver;
};
