/*
 * Runs the quality-check screen: a status header and the check-item table sit above a footer bar,
 * and ZQQualityCheckViewModel decides which item runs next. Main-button presses from the header
 * and footer go to the view model's btnProxySignal, come back to passMainButton, pass the IMEI
 * gate and only then reach btnClickObserver. The view model answers in three ways: refreshSignal
 * redraws, checkItemSignal starts an item through startItem, and generateReportSignal begins
 * submission. Submission runs prepareForSubmitReport, then applyOperatorGate, then submitReport,
 * which uploads a table snapshot, sends the create-report request and pushes the result screen.
 * Flags on the screen carry state between these asynchronous steps, and most callbacks hold the
 * screen weakly so a closed screen ignores late answers.
 */
#include "app/qualitycheck/ZQQualityCheckController.h"

#include "app/core/AppBaseViewController.h"
#include "app/core/AppleCoverageModel.h"
#include "app/core/BaseTestService.h"
#include "app/core/DataManager.h"
#include "app/core/ImageCategory.h"
#include "app/core/LocalizedText.h"
#include "app/core/TestManager.h"
#include "app/core/Util.h"
#include "app/core/ZQChannelParams.h"
#include "app/request/GetAppleCoverageApi.h"
#include "app/identity/HttpServerConfig.h"
#include "app/identity/TestReportResultViewController.h"
#include "app/identity/ZQCreateReportApi.h"
#include "app/identity/ZQIMEIViewController.h"
#include "app/qualitycheck/ZQQualityCheckItemCell.h"
#include "app/request/OSSUploadManager.h"
#include "app/request/VeltraBaseApi.h"
#include "app/request/VeltraLogMask.h"
#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/FailedToast.h"
#include "app/sharedui/PopupMenuCategory.h"
#include "app/sharedui/StringCategoryAdditions.h"
#include "app/sharedui/ViewCategory.h"
#include "app/sharedui/WindowCategory.h"
#include "app/station/ZQQCRobotViewModel.h"
#include "app/telemetry/ZQSensorManager.h"
#include "host/device/BluetoothCentral.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/graphics/Font.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/AlertController.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/HUD.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace host::ui;

namespace {

// The footer's height; the footer view places its buttons 10 and 20 points in from its edges,
// which leaves them 50 points tall.
constexpr double kFooterHeight = 80;
// How long the report request waits for the snapshot's upload before it goes out without knowing
// how the upload ends (the storage client itself gives an upload a day).
constexpr double kSnapshotWait = 5;

// Gives null when no version info model is loaded yet, so every caller checks the pointer before
// reading a switch.
ZQChannelParamsPtr channelParams()
{
    auto version = DataManager::sharedInstance().getVersionInfoModel();
    return version ? version->channelParameters() : nullptr;
}

// The create-report request of this screen: the snapshot's public address unless its upload is known
// to have failed (then the empty text), so the report does not name a picture that is not there.
class SnapshotReportApi : public ZQCreateReportApi {
public:
    SnapshotReportApi(std::string objectName, bool uploaded) : ZQCreateReportApi(std::move(objectName)), m_uploaded(uploaded) {}
    // When the base gives no body, an empty object is used and sent unchanged. The URL is blanked
    // only on the first resource, and only when "resources" is a non-empty array; any other shape
    // passes through as the base built it.
    std::optional<nlohmann::json> requestArgument() override
    {
        auto body = ZQCreateReportApi::requestArgument().value_or(nlohmann::json::object());
        if (!m_uploaded && body.contains("resources") && body["resources"].is_array() && !body["resources"].empty())
            body["resources"][0]["resourceUrl"] = "";
        return body;
    }

private:
    bool m_uploaded;
};

// Makes a grey button with a 1-point dark border and 4-point corners; the caller sets its frame
// and adds it to a view.
std::shared_ptr<Button> outlineButton(const std::string& title)
{
    auto button = Button::create();
    button->setBackgroundColor(ColorCategory::zq_colorWithHexString("#f0f0f0"));
    ButtonCategory::setUpperTitle(*button, title);
    button->setTitleColor(ColorCategory::zq_colorWithHexString("#333333"));
    button->titleLabel()->setFont(Font::system(15));
    button->layer()->setBorderColor(ColorCategory::zq_colorWithHexString("#333333"));
    button->layer()->setBorderWidth(1);
    button->layer()->setCornerRadius(4);
    return button;
}

} // namespace

// Uses the same name under which registerQualityCheckClasses registers this class.
ZQQualityCheckController::ZQQualityCheckController() { setClassName("ZQQualityCheckController"); }

// Clears the target that viewDidLoad gave the robot view model, so that model keeps no pointer to
// this screen once it is gone.
ZQQualityCheckController::~ZQQualityCheckController()
{
    if (m_robotViewModel)
        m_robotViewModel->setTarget(nullptr);
}

void ZQQualityCheckController::viewDidLoad()
{
    LOG_INFO("Tarvo新流程：{}", m_isTarvoNewFlow ? 1 : 0);
    ZQBaseViewController::viewDidLoad();
    getImeiFromDeviceName();
    config();
    m_viewModel = ZQQualityCheckViewModel::initWithNewFlow(m_isTarvoNewFlow);
    m_viewModel->setTarget(self());
    // The robot view model is optional; when present, it gets this screen as target and the same
    // check view model so both see one run.
    if (m_robotViewModel) {
        m_robotViewModel->setTarget(self());
        m_robotViewModel->loadCheckViewModel(m_viewModel);
    }
    ui();
    bind();
    auto imei = Util::deStringValueForKey("IMEI");
    // Warranty lookup starts here only when an IMEI is stored and no Sorvin info is saved yet.
    if (!Util::isEmpty(imei) && !Util::hasSorvinInfo())
        loadSorvinInfoWithImei(*imei);
}

void ZQQualityCheckController::viewWillAppear(bool animated)
{
    ZQBaseViewController::viewWillAppear(animated);
    // Reloads on every appearance, so rows reflect results that pushed test screens recorded while
    // covering this one.
    if (auto table = tb())
        table->reloadData();
}

// Only a device name that contains one of the two marker texts is read. The candidate IMEI is the
// text between the first and second '/' with all spaces removed. Example: "…设备/ 3569 1234 /x"
// gives "35691234", which then has to pass Util::isValidIMEI.
void ZQQualityCheckController::getImeiFromDeviceName()
{
    const std::string name = host::device::Handset::current().identity().deviceName;
    if (name.find("已清除的kelvo-zj设备") == std::string::npos && name.find("未清除的kelvo-zj设备") == std::string::npos)
        return;
    auto slash = name.find('/');
    // Without a '/' the stored IMEI is left as it is.
    if (slash == std::string::npos)
        return;
    std::string second = name.substr(slash + 1);
    if (auto next = second.find('/'); next != std::string::npos)
        second = second.substr(0, next);
    second.erase(std::remove(second.begin(), second.end(), ' '), second.end());
    // Start-up refuses the same name: a value that is no IMEI must not stand in for one.
    if (!Util::isValidIMEI(second)) {
        LOG_WARN("设备名字中的IMEI不合格，已忽略：{}", host::escapeForLog(VeltraLogMask::maskValue(second)));
        return;
    }
    Util::enSaveForKeyWithStringValue("IMEI", second);
}

void ZQQualityCheckController::config()
{
    std::weak_ptr<ZQQualityCheckController> weak = self();
    auto& center = host::NotificationCenter::defaultCenter();
    m_imeiObserver = center.addObserver(std::string(kQCImeiInputOkNotification), [weak](const host::Notification&) {
        if (auto self = weak.lock())
            self->imeiInputOk();
    });
    m_employeeObserver = center.addObserver(std::string(kQCEmployeeNoInputOkNotification), [weak](const host::Notification&) {
        if (auto self = weak.lock())
            self->employeeNoInputOk();
    });
    m_pcImeiObserver = center.addObserver(std::string(kPCSendIMEINotification), [weak](const host::Notification&) {
        if (auto self = weak.lock())
            self->pcIMEIInputOk();
    });
    host::DispatchQueue::main().after(host::Seconds(0.8), [weak] {
        if (auto self = weak.lock())
            self->checkNeedRestoration();
    });
    TestManager::sharedInstance().checkChargeWithUSB();

    // State changes reported to the callback are ignored. Three seconds later, the central is
    // released if its state is still unknown.
    m_centralManager = host::device::Handset::current().makeBluetoothCentral([](int) {});
    m_centralManager->stopScan();
    host::DispatchQueue::main().after(host::Seconds(3.0), [weak] {
        auto self = weak.lock();
        if (self && self->m_centralManager && self->m_centralManager->state() == host::device::kBluetoothStateUnknown)
            self->m_centralManager.reset();
    });
}

// Header and footer receive the same render model, so their titles always agree on the run's
// state.
void ZQQualityCheckController::applyStatus(const ZQQualityCheckStatusRenderModel& model)
{
    if (auto header = statusView())
        header->apply(model);
    if (auto footer = bottomStatusView())
        footer->apply(model);
}

void ZQQualityCheckController::ui()
{
    const double W = Screen::main().width();
    auto& root = *view();
    root.setBackgroundColor(ColorCategory::zq_colorWithHexString("#f0f0f0"));

    auto footer = ZQQualityCheckBottomStatusView::create();
    root.addSubview(footer);
    makeConstraints(*footer, [&](ConstraintMaker& make) {
        make.left().right().bottom().equalTo(view());
        make.height().equalTo(kFooterHeight);
    });
    m_bottomStatusView = footer;

    auto header = ZQQualityCheckStatusView::create({0, 0, W, W});
    m_statusView = header;
    // The first render comes from the view model's counts with checking false, before any
    // refreshSignal has been sent.
    ZQQualityCheckStatusRenderModel initial;
    initial.checking = false;
    initial.checkedItemCount = m_viewModel->checkedItemCount();
    initial.stepCount = static_cast<std::int64_t>(m_viewModel->checkItems().size());
    initial.nonsupportCount = m_viewModel->nonsupportTarvoCount();
    initial.isTarvoNewFlow = m_isTarvoNewFlow;
    header->apply(initial);
    footer->apply(initial);
    char titles[512];
    // Text longer than the 511 characters the buffer holds is cut off by snprintf.
    std::snprintf(titles, sizeof titles, "%s   %s", Util::getProductInfo().value_or("").c_str(), Util::getMemoryInfo().c_str());
    header->mainTitle()->setText(titles);
    header->subTitle()->setText(Util::getImeiInfo());

    auto table = std::make_shared<TableView>(TableViewStyle::Plain);
    table->setSeparatorStyle(TableViewSeparatorStyle::None);
    table->setEstimatedRowHeight(0);
    table->setSectionHeaderHeight(0);
    table->setSectionFooterHeight(0);
    table->registerCellClass<ZQQualityCheckItemCell>(kQualityCheckItemCellId);
    // The screen itself answers the table's data-source and delegate calls through numberOfRows,
    // cellForRow, heightForRow and didSelectRow.
    table->setDataSource(std::static_pointer_cast<TableViewDataSource>(self()));
    table->setDelegate(std::static_pointer_cast<TableViewDelegate>(self()));
    table->setBackgroundColor(ColorCategory::zq_colorWithHexString("#f0f0f0"));
    table->setAccessibilityIdentifier("qcTable");
    root.addSubview(table);
    m_tb = table;
    makeConstraints(*table, [&](ConstraintMaker& make) {
        make.left().right().equalTo(view());
        // The table runs from below the navigation bar down to the footer's top edge.
        make.top().equalTo(view()).offset(getNavHeight());
        make.bottom().equalTo(footer->topAnchor());
    });

    // The table was added after the navigation view, so the navigation view is raised again to
    // stay on top.
    root.bringSubviewToFront(navView().get());
    navView()->setBackgroundColor(ColorCategory::zq_colorWithHexString("#5772ff"));
    navTitleLabel()->setText(localizedText("质量检测"));
    navTitleLabel()->setTextColor(Color::white());
    leftBtn()->setImage(imageNamed("back"));
    rightBtn()->setImage(imageNamed("nav_more"));
    rightBtn()->setImageEdgeInsets({0, 40, 0, 0});
    navSeptaorLine()->setHidden(true);

    // Wraps the status header into the table's header view, which gets an extra button in the
    // station layout.
    updateTableHederView();

    auto tableFooter = std::make_shared<View>(Rect{0, 0, W, 80});
    tableFooter->setBackgroundColor(ColorCategory::zq_colorWithHexString("#f0f0f0"));
    auto recheck = outlineButton(localizedText("重新检测"));
    recheck->setAccessibilityIdentifier("qcRecheckButton");
    recheck->setFrame({15, 20, W - 30, 40});
    tableFooter->addSubview(recheck);
    std::weak_ptr<ZQQualityCheckController> weak = self();
    recheck->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->reCheck();
    });
    table->setTableFooterView(tableFooter);
}

// Builds a new holder on every call, so the station button appears or goes away as soon as
// TarvoSelected or the flow changes. With W = 375 the station holder is 435 points high, and its
// button fills 385 to 425, leaving 10 points below. Returns early when the table or header is not
// built yet.
void ZQQualityCheckController::updateTableHederView()
{
    auto table = tb();
    auto header = statusView();
    if (!table || !header)
        return;
    const double W = Screen::main().width();
    const bool stationLayout = Util::boolValueForKey("TarvoSelected") && m_isTarvoNewFlow;
    auto holder = std::make_shared<View>(Rect{0, 0, W, stationLayout ? W + 60 : W});
    holder->setBackgroundColor(ColorCategory::zq_colorWithHexString("#f0f0f0"));
    holder->addSubview(header);
    if (stationLayout) {
        auto button = outlineButton("Tarvo质检");
        button->setAccessibilityIdentifier("qcStationRecheckButton");
        button->setFrame({15, W + 10, W - 30, 40});
        holder->addSubview(button);
        std::weak_ptr<ZQQualityCheckController> weak = self();
        button->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            if (auto self = weak.lock())
                self->recheckTarvoItems();
        });
    }
    table->setTableHeaderView(holder);
}

// Both main buttons feed btnProxySignal rather than the view model's click observer, so every
// press first goes through passMainButton and its IMEI check. All subscriptions live in
// m_subscriptions for the screen's lifetime.
void ZQQualityCheckController::bind()
{
    std::weak_ptr<ZQQualityCheckController> weak = self();
    auto model = m_viewModel;
    auto header = statusView();
    auto footer = bottomStatusView();
    m_subscriptions.add(header->btnClickSignal().subscribe([weak](const std::nullptr_t&) {
        if (auto self = weak.lock())
            self->m_viewModel->btnProxySignal().sendNext(nullptr);
    }));
    m_subscriptions.add(footer->btnClickSignal().subscribe([weak](const std::nullptr_t&) {
        if (auto self = weak.lock())
            self->m_viewModel->btnProxySignal().sendNext(nullptr);
    }));
    m_subscriptions.add(footer->robotCheckSignal().subscribe([weak](const std::nullptr_t&) {
        auto self = weak.lock();
        if (!self)
            return;
        LOG_INFO("点击开始Tarvo检测");
        // TarvoSelected is saved before the header is rebuilt, because both the station header
        // layout and rowHidden read it.
        Util::saveForKeyWithBoolValue("TarvoSelected", true);
        self->checkCompleted([self] {
            self->updateTableHederView();
            self->pushScreen(host::ClassRegistry::shared().create<ViewController>(std::string(kDeviceIpQrViewControllerClass)));
        });
    }));
    m_subscriptions.add(footer->continueSignal().subscribe([weak](const std::nullptr_t&) {
        auto self = weak.lock();
        if (!self)
            return;
        LOG_INFO("继续人工检测");
        // Choosing manual clears the station choice, rebuilds the header without the station
        // button, and lets the view model carry on the run.
        Util::saveForKeyWithBoolValue("TarvoSelected", false);
        self->updateTableHederView();
        self->m_viewModel->conntineCheck();
    }));
    m_subscriptions.add(model->btnProxySignal().subscribe([weak](const std::nullptr_t&) {
        if (auto self = weak.lock())
            self->passMainButton();
    }));
    m_subscriptions.add(model->refreshSignal().subscribe([weak](const ZQQualityCheckItemStatusModel& status) {
        auto self = weak.lock();
        if (!self)
            return;
        ZQQualityCheckStatusRenderModel render;
        render.checking = status.checking;
        render.checkedItemCount = status.checkedItemCount;
        render.stepCount = status.stepCount;
        render.isTarvoNewFlow = status.isTarvoNewFlow;
        render.nonsupportCount = status.nonSupportCount;
        self->applyStatus(render);
        if (auto table = self->tb()) {
            table->reloadData();
            // Scrolls only when there are steps, so an empty list is never asked for row
            // checkItemIndex.
            if (status.stepCount > 0)
                table->scrollToRow({0, static_cast<int>(status.checkItemIndex)}, TableViewScrollPosition::Middle, true);
        }
    }));
    m_subscriptions.add(model->checkItemSignal().subscribe([weak](const ZQQualityCheckItemNotiModelPtr& notice) {
        if (auto self = weak.lock())
            self->startItem(notice);
    }));
    m_subscriptions.add(model->generateReportSignal().subscribe([weak](const ZQRobotNotiModelPtr& notice) {
        auto self = weak.lock();
        if (!self)
            return;
        // A null robot notice keeps any earlier one, so the result screen still receives it.
        self->checkCompleted([self, notice] {
            if (notice)
                self->m_robotNotimodel = notice;
            self->prepareForSubmitReport();
        });
    }));
    m_subscriptions.add(model->refreshFooterSignal().subscribe([weak](const std::nullptr_t&) {
        if (auto self = weak.lock())
            self->updateTableHederView();
    }));
    if (m_robotViewModel) {
        m_subscriptions.add(m_robotViewModel->refreshSignal().subscribe([weak](const std::nullptr_t&) {
            if (auto self = weak.lock())
                if (auto table = self->tb())
                    table->reloadData();
        }));
        // Results from the robot view model reach the check view model on its own completeSignal.
        m_subscriptions.add(m_robotViewModel->completeSignal().subscribe([weak](const ZQRobotNotiModelPtr& notice) {
            if (auto self = weak.lock())
                self->m_viewModel->completeSignal().sendNext(notice);
        }));
    }
}

// getImei sets m_hasImei right away only when an IMEI is already stored. Otherwise it pushes the
// IMEI screen and this press stops here. That screen's submit later sends btnProxySignal again,
// which comes back here with the flag set.
void ZQQualityCheckController::passMainButton()
{
    if (!m_hasImei) {
        getImei();
        if (!m_hasImei)
            return;
    }
    m_viewModel->btnClickObserver().sendNext(nullptr);
}

void ZQQualityCheckController::getImei()
{
    if (!Util::isEmpty(Util::deStringValueForKey("IMEI"))) {
        m_hasImei = true;
        return;
    }
    auto screen = std::make_shared<ZQIMEIViewController>();
    std::weak_ptr<ZQQualityCheckController> weak = self();
    // After input, the header subtitle shows the new IMEI, and the main-button press is replayed
    // 0.2 seconds later through btnProxySignal.
    screen->setSubmitClick([weak](const std::string& text) {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_hasImei = true;
        self->loadSorvinInfoWithImei(text);
        if (auto header = self->statusView())
            header->subTitle()->setText(Util::getImeiInfo());
        host::DispatchQueue::main().after(host::Seconds(0.2), [weak] {
            if (auto self = weak.lock())
                self->m_viewModel->btnProxySignal().sendNext(nullptr);
        });
    });
    pushScreen(screen);
}

void ZQQualityCheckController::popBackToTarget()
{
    if (auto* nav = navigationController())
        nav->popToViewController(this, true);
}

void ZQQualityCheckController::pushAboveTarget(const std::shared_ptr<ViewController>& screen)
{
    if (auto* nav = navigationController())
        nav->pushViewController(screen, true);
}

void ZQQualityCheckController::getIMEIAction() { HttpServerConfig::defaultHttpServerConfig().startHttpServerWithConfigName("uuid"); }

// Registry lookups give null for classes that are not registered; such a screen is only logged and
// nothing is pushed.
void ZQQualityCheckController::pushScreen(const std::shared_ptr<ViewController>& screen)
{
    if (!screen) {
        LOG_ERROR("{}", "screen is not available in this build");
        return;
    }
    if (auto* nav = navigationController())
        nav->pushViewController(screen, true);
}

// Only notices with checkItemType 0 are handled, and other types also skip the scroll at the end.
// The item's class is made by name and handled in one of three ways. A test service runs in place,
// and whatever one screen sits above this one is popped. A test screen replaces all test screens
// on the stack. Anything else leaves the run through the view model.
void ZQQualityCheckController::startItem(const ZQQualityCheckItemNotiModelPtr& notice)
{
    if (!notice || notice->checkItemType != 0)
        return;
    auto probe = host::ClassRegistry::shared().create(notice->targetClass);
    // The item is held weakly by the notice, so it may be null here and is passed on as is.
    auto item = notice->data.lock();
    if (auto service = std::dynamic_pointer_cast<BaseTestService>(probe)) {
        service->setTestItem(item);
        service->setDelegate(std::static_pointer_cast<TestServiceDelegate>(m_viewModel));
        service->setRobotData(notice->robotData);
        m_viewModel->setRunningTest(service);
        service->startTest();
        auto* top = WindowCategory::currentViewController();
        if (top && !dynamic_cast<ZQQualityCheckController*>(top))
            if (auto* nav = navigationController())
                nav->popViewController(true);
    } else if (auto screen = std::dynamic_pointer_cast<ViewController>(probe)) {
        if (auto test = std::dynamic_pointer_cast<AppBaseViewController>(screen)) {
            test->setDelegate(std::static_pointer_cast<TestItemDelegate>(m_viewModel));
            // Only processType 1 marks the screen as automatic.
            test->setIsAuto(notice->processType == 1);
            test->setTestItem(item);
            char index[48];
            // The counter is one-based: checkItemIndex 4 of stepCount 12 gives "5/12".
            std::snprintf(index, sizeof index, "%lld/%lld", static_cast<long long>(notice->checkItemIndex + 1),
                          static_cast<long long>(notice->stepCount));
            test->setIndexStr(index);
            test->setRobotData(notice->robotData);
        }
        m_viewModel->setRunningTest(screen);
        if (auto* nav = navigationController()) {
            std::vector<std::shared_ptr<ViewController>> stack;
            auto& registry = host::ClassRegistry::shared();
            // Keeps this screen and any home screen in their stack order and drops everything
            // else, so earlier test screens do not pile up before the new one is pushed.
            for (const auto& controller : nav->viewControllers())
                if (dynamic_cast<ZQQualityCheckController*>(controller.get()) ||
                    registry.isKindOfClass(*controller, "ZQHomeController"))
                    stack.push_back(controller);
            stack.push_back(screen);
            nav->setViewControllers(std::move(stack), true);
        }
    } else {
        // Nothing can run the item: leaving it "under test" would stop the run for good.
        const std::string clazz = notice->targetClass.empty() ? std::string("(no class)") : notice->targetClass;
        if (ZQQualityCheckViewModel::leavesOutUnbuiltItems())
            m_viewModel->leaveOutCurrentItem(clazz);
        else
            m_viewModel->abandonCurrentItem(clazz);
    }
    // Scrolls for every handled notice, including ones the view model left out or abandoned.
    if (auto table = tb(); table && notice->stepCount > 0)
        table->scrollToRow({0, static_cast<int>(notice->checkItemIndex)}, TableViewScrollPosition::Middle, true);
}

// In the new flow, once the station was chosen, rows the station cannot run are hidden as well as
// those the item itself hides.
bool ZQQualityCheckController::rowHidden(const ZQQualityCheckItemModel& item) const
{
    if (m_isTarvoNewFlow && Util::boolValueForKey("TarvoSelected") && !item.isSupportTarvo())
        return true;
    return item.shouldHidden();
}

// Before the view model exists the table has no rows.
int ZQQualityCheckController::numberOfRows(TableView&, int)
{
    return m_viewModel ? static_cast<int>(m_viewModel->checkItems().size()) : 0;
}

std::shared_ptr<TableViewCell> ZQQualityCheckController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<ZQQualityCheckItemCell>(table.dequeueReusableCell(kQualityCheckItemCellId, indexPath));
    const auto& items = m_viewModel->checkItems();
    // An index outside the item list gives back the dequeued cell without binding it.
    if (!cell || indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= items.size())
        return cell;
    auto& item = *items[static_cast<std::size_t>(indexPath.row)];
    cell->setHidden(rowHidden(item));
    cell->bind(item);
    return cell;
}

// Hidden or out-of-range rows get 0.01 points. A checking row is fixed at 90 points whatever its
// text. Other rows are 70 points, or the text height plus 30 when that is larger: a 52-point
// description gives 82, and a 30-point one stays at 70.
std::optional<double> ZQQualityCheckController::heightForRow(TableView&, IndexPath indexPath)
{
    const auto& items = m_viewModel->checkItems();
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= items.size())
        return 0.01;
    auto& item = *items[static_cast<std::size_t>(indexPath.row)];
    if (rowHidden(item))
        return 0.01;
    if (item.status() == kQCStatusChecking)
        return 90.0;
    const std::string desc = item.desc();
    if (desc.empty())
        return 70.0;
    return std::max(70.0, DataManager::getTextSizeHeight(desc, Font::system(14), 70) + 30);
}

// Taps do nothing on items detected by the robot, and nothing while any row is being checked.
// Otherwise a single item is checked when the channel allows choosing items. An item that is not
// untested can be checked again even when the channel does not allow it.
void ZQQualityCheckController::didSelectRow(TableView&, IndexPath indexPath)
{
    const auto& items = m_viewModel->checkItems();
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= items.size())
        return;
    auto& item = *items[static_cast<std::size_t>(indexPath.row)];
    const auto& data = item.data();
    if (data && data->jsonKey() && DataManager::sharedInstance().isRobotDetect(*data->jsonKey()))
        return;
    for (const auto& other : items)
        if (other->status() == kQCStatusChecking)
            return;
    auto params = channelParams();
    if ((params && ZQChannelParams::isOn(params->canSelectDetectionItems())) || item.status() != kQCStatusUntested)
        m_viewModel->checkSingleItemAt(static_cast<std::size_t>(indexPath.row));
}

// Lookup runs only when WarrantyStatus is 0, a coverage source id is set, and the needed test
// items include one whose appTestId is 22.
void ZQQualityCheckController::loadSorvinInfoWithImei(const std::string& imei)
{
    if (Util::deIntValueForKey("WarrantyStatus") != 0 || VeltraBaseApi::coverage_sourceId().empty())
        return;
    auto items = DataManager::sharedInstance().getNeedTestItems().value_or(std::vector<BaseTestItemPtr>{});
    if (std::none_of(items.begin(), items.end(), [](const auto& item) { return item && item->appTestId() == 22; }))
        return;
    requestWarrantyStatus(imei);
}

// Each failed answer calls retry, which stops once m_retryCount exceeds 1. Starting from 0, that
// allows two retries and three requests in all. Nothing here resets the count.
void ZQQualityCheckController::requestWarrantyStatus(const std::string& imei)
{
    LOG_INFO("尝试获取保修-{}", m_retryCount);
    auto api = std::make_shared<GetAppleCoverageApi>();
    std::weak_ptr<ZQQualityCheckController> weak = self();
    auto retry = [weak, imei] {
        auto self = weak.lock();
        if (!self || self->m_retryCount > 1)
            return;
        ++self->m_retryCount;
        self->requestWarrantyStatus(imei);
    };
    api->start(
        [weak, retry](VeltraBaseApi& request) {
            auto& coverage = static_cast<GetAppleCoverageApi&>(request);
            if (!weak.lock())
                return;
            // An answer that cannot be saved is retried, unless the request marks the device as a
            // black device.
            if (!coverage.saveResult()) {
                if (!coverage.isBlackDevice())
                    retry();
                return;
            }
            auto model = coverage.takeCoverageAnswer();
            if (!model)
                return;
            // Only this screen writes the item's result into the encrypted store.
            if (auto first = GetAppleCoverageApi::firstAppCode(*model); first && !first->appPropertyCode.empty())
                DataManager::sharedInstance().recordVerdict(first->appPropertyCode, first->appPropertyValue,
                                                            TestResultType::Test);
            // Both model names are compared in lower case; a mismatch is only logged and changes
            // nothing else.
            const std::string answered = model->model().value_or("");
            std::string lowerAnswer = answered, lowerDevice = Util::platformString();
            std::transform(lowerAnswer.begin(), lowerAnswer.end(), lowerAnswer.begin(), ::tolower);
            std::transform(lowerDevice.begin(), lowerDevice.end(), lowerDevice.begin(), ::tolower);
            if (lowerAnswer != lowerDevice)
                LOG_ERROR("未能识别的型号：({}(接口),{}(机器)),({}(接口),{}(机器))", answered, Util::platformString(),
                          model->identifier().value_or(""), Util::platformIdentifierString());
        },
        [retry](VeltraBaseApi&) { retry(); });
}

void ZQQualityCheckController::imeiInputOk()
{
    auto imei = Util::deStringValueForKey("IMEI");
    if (!Util::isEmpty(imei))
        loadSorvinInfoWithImei(*imei);
}

void ZQQualityCheckController::pcIMEIInputOk()
{
    if (auto header = statusView())
        header->subTitle()->setText(Util::getImeiInfo());
    // Passes empty text when no IMEI is stored.
    loadSorvinInfoWithImei(Util::deStringValueForKey("IMEI").value_or(""));
}

void ZQQualityCheckController::reCheck()
{
    // On confirm, results are cleared and the table goes back to the top. recheckObserver is sent
    // before btnProxySignal, so the press that restarts the run, through the IMEI gate in
    // passMainButton, comes after the view model has been told to recheck.
    auto alert = AlertController::create(localizedText("重新检测"), localizedText("重新检测将清空上一次检测的\n全部内容，从头开始哦！"));
    alert->addAction(AlertAction::create(localizedText("取消"), AlertActionStyle::Cancel));
    std::weak_ptr<ZQQualityCheckController> weak = self();
    alert->addAction(AlertAction::create(localizedText("确认"), AlertActionStyle::Default, [weak](AlertAction&) {
        auto self = weak.lock();
        if (!self)
            return;
        LOG_INFO("重新检测");
        DataManager::sharedInstance().clearTestResult();
        if (auto table = self->tb())
            table->setContentOffset({0, 0});
        self->m_viewModel->recheckObserver().sendNext(nullptr);
        self->m_viewModel->btnProxySignal().sendNext(nullptr);
        if (auto table = self->tb())
            table->reloadData();
        self->updateTableHederView();
    }));
    presentViewController(alert, true);
}

void ZQQualityCheckController::recheckTarvoItems()
{
    // The QR screen is pushed only from checkCompleted's callback, the same way as the footer's
    // station button.
    checkCompleted([this] {
        LOG_INFO("点击开始Tarvo复检");
        pushScreen(host::ClassRegistry::shared().create<ViewController>(std::string(kDeviceIpQrViewControllerClass)));
    });
}

void ZQQualityCheckController::rightButtonEvent(Control&) { showMenu(); }

void ZQQualityCheckController::showMenu()
{
    // The three titles line up with menuSelected's indices 0 to 2; the third entry uses the
    // settings icon.
    std::vector<std::string> titles = {localizedText("设备信息"), localizedText("设置"), "清除小型号"};
    const auto frame = rightBtn()->frame();
    // The menu is anchored at the right edge of the navigation bar's right button, at the
    // navigation bar's bottom.
    Point anchor{frame.x() + frame.width(), getNavHeight()};
    std::weak_ptr<PopupMenuDelegate> delegate = std::static_pointer_cast<PopupMenuDelegate>(self());
    PopupMenu::showAtPoint(anchor, titles, {"deviceinfo_menu", "setting_menu", "setting_menu"},
                           PopupMenuCategory::getMenuWidth(titles), [delegate](PopupMenu& menu) {
                               menu.setDelegate(delegate);
                               menu.setMenuBackgroundColor(Color::white());
                               menu.setTextColor(ColorCategory::zq_colorWithHexString("#454545"));
                           });
}

void ZQQualityCheckController::menuSelected(int index)
{
    auto& registry = host::ClassRegistry::shared();
    if (index == 0)
        pushScreen(registry.create<ViewController>(std::string(kDeviceInfoViewControllerClass)));
    else if (index == 1)
        pushScreen(registry.create<ViewController>(std::string(kSettingsViewControllerClass)));
    else if (index == 2)
        Util::enSaveForKeyWithStringValue("ModelOfA", std::string_view(""));
}

// Runs 0.8 seconds after config. A stored report UUID means a result screen should come back,
// rebuilt from the stored conversion, error and 3D Touch values.
void ZQQualityCheckController::checkNeedRestoration()
{
    auto uuid = Util::stringValueForKey(kVCUUIdKey);
    if (!uuid)
        return;
    auto screen = std::make_shared<TestReportResultViewController>();
    screen->navigationItem().title = "";
    screen->setIsConverted(Util::stringValueForKey(kVCIsConvertedKey));
    screen->setErrorString(Util::stringValueForKey(kVCErrorStringKey));
    screen->setMStringUUID(uuid);
    screen->setTouch3DVerification(Util::stringValueForKey(kVCTouchVerKey));
    pushScreen(screen);
}

// ---- Submission ----

void ZQQualityCheckController::showSIMRemoveAlert()
{
    auto alert = AlertController::create(localizedText("提示"), localizedText("SIM卡未移除，请及时移除"));
    alert->addAction(AlertAction::create(localizedText("知道了"), AlertActionStyle::Cancel));
    auto* presenter = WindowCategory::currentViewController();
    (presenter ? presenter : static_cast<ViewController*>(this))->presentViewController(alert, true);
}

void ZQQualityCheckController::prepareForSubmitReport()
{
    // With a SIM card in, the alert always shows, but the report is held back only when the
    // channel's isBlockBySIM switch is on.
    if (Util::isSIMInstalled()) {
        showSIMRemoveAlert();
        auto params = channelParams();
        if (params && ZQChannelParams::isOn(params->isBlockBySIM()))
            return;
    }
    if (Util::isEmpty(Util::deStringValueForKey("IMEI"))) {
        auto screen = std::make_shared<ZQIMEIViewController>();
        std::weak_ptr<ZQQualityCheckController> weak = self();
        // The typed IMEI is not used here; the submit only moves on to the operator gate.
        screen->setSubmitClick([weak](const std::string&) {
            LOG_INFO("IMEI页面发起报告");
            if (auto self = weak.lock())
                self->applyOperatorGate();
        });
        pushScreen(screen);
        return;
    }
    applyOperatorGate();
}

void ZQQualityCheckController::applyOperatorGate()
{
    // Only the new flow needs an employee number. The flag marks that this screen is waiting, and
    // the scanner is pushed on the next main-queue turn. If the scanner class is not registered,
    // pushScreen only logs and the flag stays set.
    if (m_isTarvoNewFlow && Util::isEmpty(Util::deStringValueForKey("EmployeeNo"))) {
        m_awaitingEmployeeNo = true;
        std::weak_ptr<ZQQualityCheckController> weak = self();
        host::DispatchQueue::main().async([weak] {
            auto self = weak.lock();
            if (!self)
                return;
            auto scanner = host::ClassRegistry::shared().create<ViewController>(std::string(kScanCodeViewControllerClass));
            if (!scanner)
                LOG_ERROR("{} is not available in this build", kScanCodeViewControllerClass);
            self->pushScreen(scanner);
        });
        return;
    }
    submitReport();
}

void ZQQualityCheckController::employeeNoInputOk()
{
    // The scanner announces every number it stores; only a number this screen asked for submits.
    if (!m_awaitingEmployeeNo) {
        LOG_INFO("员工号已录入，本页面未请求，不发起报告");
        return;
    }
    m_awaitingEmployeeNo = false;
    LOG_INFO("员工号页面发起报告2");
    submitReport();
}

// m_submitting turns away repeated calls until the request answers. Both request callbacks reset
// it, as long as the screen still exists.
void ZQQualityCheckController::submitReport()
{
    if (m_submitting) {
        LOG_WARN("报告提交中，忽略重复提交");
        return;
    }
    m_submitting = true;
    auto& sensors = ZQSensorManager::shareManager();
    // The sensor duration record is uploaded at most once, because the flag is cleared before the
    // upload starts.
    if (sensors.isShouldUploadDuration()) {
        sensors.setIsShouldUploadDuration(false);
        sensors.uploadTotalRecord();
    }
    const std::string name = StringCategoryAdditions::uploadImageName();
    HUD::showWithStatus(localizedText("正在提交..."));
    HUD::setDefaultMaskType(HUDMaskType::Clear);
    host::device::Handset::current().setProximityMonitoringEnabled(false);
    // The report goes out once: when the upload has ended (naming the picture only when it is stored),
    // or after kSnapshotWait with the object's address while the upload goes on.
    std::weak_ptr<ZQQualityCheckController> weak = self();
    // The upload and the timer share the sent flag, so only the first of them sends the report.
    // Example: an upload that fails after 2 seconds sends with the URL blanked, and the timer at 5
    // seconds finds sent set and neither logs nor sends. An upload still running at 5 seconds lets
    // the timer send with the URL kept, and its later answer is ignored.
    auto sent = std::make_shared<bool>(false);
    auto send = [weak, name, sent](bool snapshotUploaded) {
        if (*sent)
            return;
        *sent = true;
        if (auto self = weak.lock())
            self->sendCreateReport(name, snapshotUploaded);
    };
    // Empty text is the failure answer from uploadSnapshotWithName, so any non-empty answer counts
    // as an upload.
    uploadSnapshotWithName(name, [send](const std::string& answer) { send(!answer.empty()); });
    host::DispatchQueue::main().after(host::Seconds(kSnapshotWait), [send, sent] {
        if (!*sent)
            LOG_WARN("截图{}秒内未上传完成，报告先行提交", kSnapshotWait);
        send(true);
    });
}

void ZQQualityCheckController::sendCreateReport(const std::string& objectName, bool snapshotUploaded)
{
    auto api = std::make_shared<SnapshotReportApi>(objectName, snapshotUploaded);
    std::weak_ptr<ZQQualityCheckController> weak = self();
    api->start(
        [weak](VeltraBaseApi& request) {
            // The HUD shown by submitReport is dismissed first in both callbacks, even when the
            // screen has gone.
            HUD::dismiss();
            auto self = weak.lock();
            if (!self)
                return;
            self->m_submitting = false;
            auto& report = static_cast<ZQCreateReportApi&>(request);
            // An unsaved result pushes no screen, but m_submitting is already cleared, so the
            // report can be sent again.
            if (!report.saveResult())
                return;
            self->m_uuidString = report.reportNo();
            Util::removeValueForKey("ZQLackPropertyKey");
            auto screen = std::make_shared<TestReportResultViewController>();
            screen->setRobotNotiModel(self->m_robotNotimodel);
            screen->setIsConverted(Util::deBoolValueForKey("isConverted") ? "1" : "0");
            screen->setMStringUUID(self->m_uuidString);
            self->pushScreen(screen);
            // The robot notice is dropped once shown, so a later report does not carry it again.
            self->m_robotNotimodel.reset();
        },
        [weak](VeltraBaseApi& request) {
            HUD::dismiss();
            if (auto self = weak.lock())
                self->m_submitting = false;
            // Uses the error's own code when there is an error, otherwise the HTTP status code.
            long long code = request.error() ? request.error()->code : request.responseStatusCode();
            showFailedToast(static_cast<std::int32_t>(code), request.errorDescription());
        });
}

void ZQQualityCheckController::uploadSnapshotWithName(const std::string& name, std::function<void(const std::string&)> done)
{
    // Every answer, including the early failure below, reaches done on the main queue, never
    // inside this call.
    auto finish = [done](std::string answer) {
        // The storage client answers on its own thread; the screen acts on the main one.
        host::DispatchQueue::main().async([done, answer] {
            if (done)
                done(answer);
        });
    };
    auto table = tb();
    std::optional<Image> image;
    if (table)
        image = ViewCategory::snapshotWithStatusBar(*table);
    // No table or no snapshot answers with empty text, the same failure answer as a failed upload.
    if (!image) {
        LOG_ERROR("{}", "uploadSnapshoturl -- fail");
        finish("");
        return;
    }
    auto data = ImageCategory::compressImage(*image, 100);
    OSSUploadManager::create()->uploadData(
        std::move(data), name,
        [finish](const std::string& answer) {
            LOG_INFO("uploadSnapshoturl:{}", answer);
            finish(answer);
        },
        [finish](const host::Error&) {
            LOG_ERROR("{}", "uploadSnapshoturl -- fail");
            finish("");
        });
}
