#pragma once
// The screen an inspection runs on: the status header with the progress ring, the list of items and
// the footer bar. It turns the run's signals into what the operator sees and into test starts (each
// item's service or screen made by class name), lets the main button through only once the IMEI is
// known, looks up the phone's coverage, offers re-checks and a menu, brings the report screen back
// after a restart, and submits the report (SIM, IMEI and operator-number gates, the result-list
// snapshot, create-report, the report screen).
#include "app/qualitycheck/ZQQualityCheckBottomStatusView.h"
#include "app/qualitycheck/ZQQualityCheckStatusView.h"
#include "app/qualitycheck/ZQQualityCheckViewModel.h"
#include "app/sharedui/ZQBaseViewController.h"
#include "app/station/ZQRobotNotiModel.h"
#include "app/station/ZQStationNotifications.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Signal.h"
#include "host/ui/PopupMenu.h"
#include "host/ui/TableView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class ZQQCRobotViewModel;

// Notifications the screen observes.
inline constexpr std::string_view kQCImeiInputOkNotification = "IMEI_INPUT_OK";
inline constexpr std::string_view kQCEmployeeNoInputOkNotification = "EmployeeNo_INPUT_OK";
// Screens of other libraries this one opens by class name.
inline constexpr std::string_view kScanCodeViewControllerClass = "ScanCodeViewController";
inline constexpr std::string_view kDeviceInfoViewControllerClass = "ZQDeviceInfoViewController";
inline constexpr std::string_view kSettingsViewControllerClass = "ZQSettingsViewController";
inline constexpr std::string_view kTouchScreenTestViewControllerClass = "TouchScreenTestViewController";

namespace host::device {
class BluetoothCentral;
}

class ZQQualityCheckController : public ZQBaseViewController,
                                 public host::ui::TableViewDataSource,
                                 public host::ui::TableViewDelegate,
                                 public host::ui::PopupMenuDelegate,
                                 public ZQQualityCheckTarget {
public:
    ZQQualityCheckController();
    ~ZQQualityCheckController() override;

    const std::shared_ptr<ZQQCRobotViewModel>& robotViewModel() const { return m_robotViewModel; }
    void setRobotViewModel(std::shared_ptr<ZQQCRobotViewModel> model) { m_robotViewModel = std::move(model); }
    bool isTarvoNewFlow() const { return m_isTarvoNewFlow; }
    void setIsTarvoNewFlow(bool flow) { m_isTarvoNewFlow = flow; }

    const ZQQualityCheckViewModelPtr& viewModel() const { return m_viewModel; }
    // The Bluetooth manager made at load; dropped when the radio has not answered within 3 s.
    const std::shared_ptr<host::device::BluetoothCentral>& centralManager() const { return m_centralManager; }
    std::shared_ptr<host::ui::TableView> tb() const override { return m_tb.lock(); }
    std::shared_ptr<ZQQualityCheckStatusView> statusView() const { return m_statusView.lock(); }
    std::shared_ptr<ZQQualityCheckBottomStatusView> bottomStatusView() const { return m_bottomStatusView.lock(); }
    bool hasImei() const { return m_hasImei; }
    const std::optional<std::string>& UUIDString() const { return m_uuidString; }
    const ZQRobotNotiModelPtr& robotNotimodel() const { return m_robotNotimodel; }
    std::int32_t retryCount() const { return m_retryCount; }
    bool isSubmitting() const { return m_submitting; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void rightButtonEvent(host::ui::Control& sender) override;

    void getImeiFromDeviceName();
    void updateTableHederView();
    void reCheck();
    void recheckTarvoItems();
    void getImei();
    // Reads the serial number and IMEI through the platform's profile service (the profile "uuid").
    void getIMEIAction();
    void loadSorvinInfoWithImei(const std::string& imei);
    void requestWarrantyStatus(const std::string& imei);
    void checkNeedRestoration();
    void checkCompleted(const std::function<void()>& block) { if (block) block(); }
    void imeiInputOk();
    void pcIMEIInputOk();
    void showMenu();
    void menuSelected(int index);

    // ---- Submission ----
    void prepareForSubmitReport();
    void submitReport();
    // Uploads the result list's snapshot under the name; done gets the storage's answer (the callback's
    // reply), or the empty text when the upload failed.
    void uploadSnapshotWithName(const std::string& name, std::function<void(const std::string& answer)> done = {});
    void showSIMRemoveAlert();
    void employeeNoInputOk();

    // ---- Table ----
    int numberOfRows(host::ui::TableView&, int section) override;
    std::shared_ptr<host::ui::TableViewCell> cellForRow(host::ui::TableView&, host::ui::IndexPath indexPath) override;
    std::optional<double> heightForRow(host::ui::TableView&, host::ui::IndexPath indexPath) override;
    void didSelectRow(host::ui::TableView&, host::ui::IndexPath indexPath) override;
    void popupMenuDidSelect(host::ui::PopupMenu& menu, int index) override { menuSelected(index); }

    // ---- ZQQualityCheckTarget ----
    void popBackToTarget() override;
    void pushAboveTarget(const std::shared_ptr<host::ui::ViewController>& screen) override;

private:
    void config();
    void ui();
    void bind();
    void startItem(const ZQQualityCheckItemNotiModelPtr& notice);
    void applyStatus(const ZQQualityCheckStatusRenderModel& model);
    void passMainButton();
    void applyOperatorGate();
    void sendCreateReport(const std::string& objectName, bool snapshotUploaded);
    bool rowHidden(const ZQQualityCheckItemModel& item) const;
    void pushScreen(const std::shared_ptr<host::ui::ViewController>& screen);
    std::shared_ptr<ZQQualityCheckController> self() { return sharedAs<ZQQualityCheckController>(); }

    std::shared_ptr<ZQQCRobotViewModel> m_robotViewModel;
    bool m_isTarvoNewFlow = false;
    ZQQualityCheckViewModelPtr m_viewModel;
    std::weak_ptr<host::ui::TableView> m_tb;
    std::weak_ptr<ZQQualityCheckStatusView> m_statusView;
    std::weak_ptr<ZQQualityCheckBottomStatusView> m_bottomStatusView;
    bool m_hasImei = false;
    std::optional<std::string> m_uuidString;
    ZQRobotNotiModelPtr m_robotNotimodel;
    std::int32_t m_retryCount = 0;
    bool m_submitting = false;
    bool m_awaitingEmployeeNo = false;

    host::CompositeDisposable m_subscriptions;
    host::ObserverToken m_imeiObserver;
    host::ObserverToken m_employeeObserver;
    host::ObserverToken m_pcImeiObserver;
    // Made at load so the phone settles its Bluetooth state (and permission) before the Bluetooth
    // test runs; its reports are of no use to this screen.
    std::shared_ptr<host::device::BluetoothCentral> m_centralManager;
};
