/*
 * Builds and drives the home screen: ui lays out a gradient backdrop, the product labels, a tile
 * grid fed by the view model and a hidden last-report row, and bind wires the more button and the
 * operator-number notification. Taps on tiles and menu entries end in push, and setStationTarget
 * first points the shared station handler at the new screen when that handler exists. The station
 * tile runs askBackShell, munualCheckScreen and startTarvoCheck in that order, and each stores its
 * answer in user defaults so later taps skip questions already answered. viewDidLoad checks the
 * version first, because a pending reload replaces the screen before ui and bind run.
 */
#include "app/shell/ZQHomeController.h"

#include "app/core/DataManager.h"
#include "app/core/LocalizedText.h"
#include "app/core/SystemSettings.h"
#include "app/core/Util.h"
#include "app/identity/TestReportResultViewController.h"
#include "app/qualitycheck/ZQQualityCheckController.h"
#include "app/request/GetProductIdApi.h"
#include "app/request/VeltraServerConfig.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ColorfulImage.h"
#include "app/sharedui/HUDCategory.h"
#include "app/sharedui/KelvoAlertView_.h"
#include "app/sharedui/PopupMenuCategory.h"
#include "app/sharedui/ViewCategory.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "app/shell/ShellNotifications.h"
#include "app/shell/SplashViewController.h"
#include "app/sharedui/ZQRestartFlow.h"
#include "app/shell/ZQHomeFunctionItemCell.h"
#include "app/station/DeviceIpQrViewController.h"
#include "app/shell/ScanCodeViewController.h"
#include "app/shell/ZQAuthManager.h"
#include "app/station/ZQQCRobotViewModel.h"
#include "app/station/ZQRoboticServer.h"
#include "host/device/Handset.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/UserDefaults.h"
#include "host/foundation/Value.h"
#include "host/graphics/Font.h"
#include "host/ui/AlertController.h"
#include "host/ui/Button.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/GradientLayer.h"
#include "host/ui/HUD.h"
#include "host/ui/ImageView.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"
#include "host/ui/TapGestureRecognizer.h"

#include <nlohmann/json.hpp>

#include <sstream>

using namespace host::ui;

namespace {

// A needed test with either id makes munualCheckScreen ask the screen-damage question.
constexpr std::int64_t kTouchScreenTestId = 1;
constexpr std::int64_t k3DTouchTestId = 512;

// Its only action opens the system Bluetooth settings page; the alert is presented modally over
// the given screen.
void presentRestartBluetoothAlert(ViewController& screen)
{
    auto alert = AlertController::create(localizedText("请重启蓝牙连接"), "");
    alert->addAction(AlertAction::create(localizedText("确定"), AlertActionStyle::Default,
                                         [](AlertAction&) { SystemSettings::openSettingsPage("Bluetooth"); }));
    screen.presentViewController(alert, true);
}

} // namespace

ZQHomeController::ZQHomeController() : m_viewModel(std::make_shared<ZQHomeViewModel>())
{
    setClassName("ZQHomeController");
}

ZQHomeController::~ZQHomeController() = default;

// sharedAs needs the controller to be owned by a shared_ptr. The closures below keep only this
// weak handle, so a callback that arrives after the screen is gone does nothing.
std::weak_ptr<ZQHomeController> ZQHomeController::weakSelf() { return sharedAs<ZQHomeController>(); }

// ---- version check ----

int ZQHomeController::compareVersions(const std::string& a, const std::string& b)
{
    // Splits on dots and keeps each piece's leading digits: "1.2a" gives [1, 2], an empty piece or
    // "beta" gives 0, and an empty string gives no parts at all.
    auto parts = [](const std::string& text) {
        std::vector<long long> out;
        std::stringstream in(text);
        std::string piece;
        while (std::getline(in, piece, '.')) {
            long long value = 0;
            for (char c : piece) {
                if (c < '0' || c > '9')
                    break;
                value = value * 10 + (c - '0');
            }
            out.push_back(value);
        }
        return out;
    };
    auto x = parts(a);
    auto y = parts(b);
    // Missing parts count as 0, so "2" equals "2.0". Parts compare as numbers, so "1.10" against
    // "1.9" stops at 10 versus 9 and returns 1.
    for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        long long l = i < x.size() ? x[i] : 0;
        long long r = i < y.size() ? y[i] : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

bool ZQHomeController::checkIfNeedReload()
{
    auto stored = Util::stringValueForKey(kVersionWhenDataLastLoadedKey);
    // With no stored version, no data was ever loaded, and that also counts as needing a reload.
    if (!stored)
        return true;
    // Reloads only when the stored version is strictly older; a stored version equal to or newer
    // than the bundle's keeps the data.
    return compareVersions(*stored, host::Bundle::main().shortVersion()) < 0;
}

void ZQHomeController::reloadData()
{
    LOG_INFO("版本更新 reloadData");
    // The inspection is cleared before the start screen takes over the navigation stack.
    ZQRestartFlow::clearInspection();
    ZQRestartFlow::showStartScreen(navigationController());
}

// ---- loading ----

void ZQHomeController::viewDidLoad()
{
    ZQBaseViewController::viewDidLoad();
    if (checkIfNeedReload()) {
        // After an upgrade this screen is replaced by the start screen before anything is shown;
        // the replacement waits for the turn after this load so the stack is not changed mid-push.
        std::weak_ptr<ZQHomeController> weak = weakSelf();
        host::DispatchQueue::main().async([weak] {
            if (auto self = weak.lock())
                self->reloadData();
        });
        return;
    }
    // Only reached when no reload is pending. On the reload path the views stay null, which is why
    // the lifecycle methods below check them.
    ui();
    bind();
    // The station handler is created only when the channel has the Tarvo entry; otherwise
    // m_robotViewModel stays null.
    if (ZQHomeViewModel::hasTarvoEntry()) {
        configRobot();
        checkRebot();
    }
    if (ZQHomeViewModel::hasMirrorEntry())
        checkLumora();
}

void ZQHomeController::viewWillAppear(bool animated)
{
    ZQBaseViewController::viewWillAppear(animated);
    // This is null after the reload path. The row shows only while a last report number is stored,
    // and the check runs on every appearance, so a report finished on a pushed screen shows on
    // return.
    if (m_lastCheckView)
        m_lastCheckView->setHidden(Util::isEmpty(Util::stringValueForKey(kLastReportNumberKey)));
}

void ZQHomeController::viewDidAppear(bool animated)
{
    ZQBaseViewController::viewDidAppear(animated);
    // Runs on each return to home, so the check view model left by a previous inspection is
    // cleared before the next one.
    if (m_robotViewModel)
        m_robotViewModel->clearCheckViewModel();
}

void ZQHomeController::ui()
{
    auto& root = *view();
    const double screenWidth = Screen::main().bounds().size.width;

    auto gradient = GradientLayer::create();
    gradient->setColors({ColorCategory::zq_colorWithHexString("0x535bf5"), ColorCategory::zq_colorWithHexString("0x6997FF")});
    gradient->setStartPoint({0.5, 0});
    gradient->setEndPoint({0.5, 1});
    gradient->setFrame(Screen::main().bounds());
    // Inserted below the navigation bar's layer, so the bar, made clear just after, shows the
    // gradient through it.
    root.layer()->insertSublayerBelow(gradient, navView()->layer().get());

    navView()->setBackgroundColor(Color::clear());
    navSeptaorLine()->setHidden(true);
    navTitleLabel()->setText("");
    navTitleLabel()->setTextColor(Color::white());
    leftBtn()->setHidden(true);
    rightBtn()->setImage(ColorfulImage::kvbBundleImageNamed("nav_more"), ControlStates::Normal);
    rightBtn()->setImageEdgeInsets({0, 40, 0, 0});

    m_mainTitle = Label::create();
    m_mainTitle->setText(Util::getProductInfo().value_or(""));
    m_mainTitle->setFont(Font::boldSystem(36));
    m_mainTitle->setTextColor(Color::white());
    m_mainTitle->setNumberOfLines(2);
    root.addSubview(m_mainTitle);
    makeConstraints(*m_mainTitle, [&](ConstraintMaker& make) {
        make.left().equalTo(&root).offset(15);
        make.right().lessThanOrEqualTo(&root).offset(-15);
        make.top().equalTo(navView()->bottomAnchor()).offset(20);
    });

    m_subTitle = Label::create();
    m_subTitle->setText(Util::getMemoryInfo());
    m_subTitle->setFont(Font::system(16));
    m_subTitle->setTextColor(ColorCategory::zq_colorWithHexString("0xffffff"));
    root.addSubview(m_subTitle);
    makeConstraints(*m_subTitle, [&](ConstraintMaker& make) {
        make.left().equalTo(&root).offset(15);
        make.top().equalTo(m_mainTitle->bottomAnchor()).offset(10);
        make.height().equalTo(16);
    });

    CollectionViewFlowLayout layout;
    // Two columns with 15 of margin on each side, less 0.3 for the 0.5 spacing; the height keeps a
    // 172:186 shape. On a 375-wide screen an item is 172.2 by about 186.2.
    const double itemWidth = screenWidth * 0.5 - 15 - 0.3;
    layout.itemSize = {itemWidth, itemWidth / 172 * 186};
    layout.minimumInteritemSpacing = 0.5;
    layout.minimumLineSpacing = 0.5;
    m_functionView = std::make_shared<CollectionView>(layout);
    m_functionView->setBackgroundColor(Color::white());
    m_functionView->layer()->setCornerRadius(2);
    m_functionView->setClipsToBounds(true);
    m_functionView->setShowsVerticalScrollIndicator(false);
    m_functionView->setBounces(false);
    m_functionView->registerCellClass<ZQHomeFunctionItemCell>(kHomeFunctionItemCellIdentifier);
    m_functionView->setDataSource(std::weak_ptr<CollectionViewDataSource>(sharedAs<ZQHomeController>()));
    m_functionView->setDelegate(std::weak_ptr<CollectionViewDelegate>(sharedAs<ZQHomeController>()));
    root.addSubview(m_functionView);
    // The grid height is its width divided by the ratio, and 1.854... is twice 0.927..., so up to
    // two tiles get one row and more get two. With a 345-wide grid, 345 / 1.854 ≈ 186 and 345 /
    // 0.927 ≈ 372, matching one and two item heights.
    const double ratio = m_viewModel->functionItems().size() <= 2 ? 1.854054054054054 : 0.927027027027027;
    makeConstraints(*m_functionView, [&](ConstraintMaker& make) {
        make.top().equalTo(m_subTitle->bottomAnchor()).offset(15);
        make.left().equalTo(&root).offset(15);
        make.right().equalTo(&root).offset(-15);
        make.height().equalTo(m_functionView->widthAnchor()).multipliedBy(1.0 / ratio);
    });

    m_lastCheckView = View::create();
    m_lastCheckView->setBackgroundColor(ColorCategory::zq_colorWithHexString("#f3f3f3"));
    auto lastButton = Button::create();
    lastButton->setImage(ColorfulImage::kvbBundleImageNamed("last_check"), ControlStates::Normal);
    lastButton->setTitle(localizedText("上次质检结果"), ControlStates::Normal);
    lastButton->titleLabel()->setFont(Font::system(18, 0.5));
    lastButton->setTitleColor(ColorCategory::zq_colorWithHexString("#515151"), ControlStates::Normal);
    lastButton->setTitleEdgeInsets({0, 5, 0, -5});
    lastButton->setUserInteractionEnabled(false);
    m_lastCheckView->addSubview(lastButton);
    auto arrow = ImageView::create();
    arrow->setImage(ColorfulImage::kvbBundleImageNamed("arrow_right"));
    m_lastCheckView->addSubview(arrow);
    makeConstraints(*lastButton, [&](ConstraintMaker& make) {
        make.left().equalTo(m_lastCheckView.get()).offset(15);
        make.centerY().equalTo(m_lastCheckView.get());
    });
    makeConstraints(*arrow, [&](ConstraintMaker& make) {
        make.right().equalTo(m_lastCheckView.get()).offset(-15);
        make.centerY().equalTo(m_lastCheckView.get());
    });
    std::weak_ptr<ZQHomeController> weak = weakSelf();
    m_lastCheckView->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock())
            self->checkLastCheckResult();
    }));
    // Stays hidden until viewWillAppear finds a stored report number.
    m_lastCheckView->setHidden(true);
    root.addSubview(m_lastCheckView);
    makeConstraints(*m_lastCheckView, [&](ConstraintMaker& make) {
        // The negative offset makes the row start 15 above the grid's bottom, so the two overlap.
        make.top().equalTo(m_functionView->bottomAnchor()).offset(-15);
        make.left().right().equalTo(m_functionView.get());
        make.height().equalTo(70);
    });

    // Empty when there is no version info model; a server suffix is still appended then.
    std::string channel;
    if (auto info = DataManager::sharedInstance().getVersionInfoModel())
        channel = info->channelNameFor(ZQLanguageConfig::readsChinese()).value_or("");
    // Production adds nothing, UAT adds its tag, and any other state is tagged DEV.
    switch (VeltraServerConfig::sharedInstance().serverState()) {
    case VeltraServerState::Production:
        break;
    case VeltraServerState::Uat:
        channel += "（UAT）";
        break;
    default:
        channel += "（DEV）";
        break;
    }
    m_bottomTitle = Label::create();
    m_bottomTitle->setText(channel);
    m_bottomTitle->setFont(Font::boldSystem(18));
    m_bottomTitle->setTextColor(ColorCategory::zq_colorWithHexString("0xffffff"));
    root.addSubview(m_bottomTitle);
    makeConstraints(*m_bottomTitle, [&](ConstraintMaker& make) {
        make.centerX().equalTo(&root);
        make.bottom().equalTo(&root).offset(-30);
    });
    // The labels and grid were added after the nav view, so it is raised again to stay on top of
    // them.
    root.bringSubviewToFront(navView().get());
}

void ZQHomeController::bind()
{
    std::weak_ptr<ZQHomeController> weak = weakSelf();
    rightBtn()->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->showMoreMenu();
    });
    // The token is kept as a member so the observer lasts as long as this screen.
    m_employeeObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kEmployeeNoInputOkNotification), [weak](const host::Notification& n) {
            if (auto self = weak.lock())
                self->employeeNoInputOk(n);
        });
}

// ---- station ----

void ZQHomeController::configRobot()
{
    // Created without a target; setStationTarget later points it at each screen pushed from here.
    m_robotViewModel = ZQQCRobotViewModel::initWith(nullptr);
    m_robotViewModel->bind();
    // Permission results are only logged; nothing here waits for them before the server setup.
    ZQAuthManager::authMic([](bool granted) { LOG_INFO("Mic auth {}", granted ? 1 : 0); });
    ZQAuthManager::authVideo([](bool granted) { LOG_INFO("Video auth {}", granted ? 1 : 0); });
    // The location step runs on the main thread: the location manager delivers its answers to the
    // thread that made it, and that must be one with a run loop.
    if (host::device::LocationManager::locationServicesEnabled()) {
        ZQAuthManager::authLocation([](bool granted) { LOG_INFO("Location auth {}", granted ? 1 : 0); });
    } else {
        // With location services off the system asks nothing; starting updates makes it offer to
        // switch them on. The manager lives as long as this screen.
        m_locationManager = host::device::LocationManager::create();
        m_locationManager->startUpdatingLocation();
    }
    ZQAuthManager::authLocalNetwork();
    ZQRoboticServer::sharedServer().setup();

    // The station works through the phone's Bluetooth: whenever the radio is not usable (now or
    // later, while the handler keeps its manager) the operator is asked to restart it.
    std::weak_ptr<ZQHomeController> weak = weakSelf();
    m_robotViewModel->checkBlueToothStatus([weak] {
        if (auto self = weak.lock())
            presentRestartBluetoothAlert(*self);
    });

    // The subscription is held in a member, so it ends with this screen.
    m_goCheckSubscription = m_robotViewModel->goCheckSignal().subscribe([weak](const std::optional<bool>& value) {
        auto self = weak.lock();
        if (!self)
            return;
        LOG_INFO("收到检测指令{}", value ? (*value ? "1" : "0") : "(null)");
        auto* nav = self->navigationController();
        if (!nav)
            return;
        // A true command pops only the top screen. False or no value returns to home and then
        // opens the tile at index 0.
        if (value && *value) {
            nav->popViewController(true);
            return;
        }
        nav->popToViewController(self.get(), true);
        // The tap waits for the pop to complete: a push while the pop still runs would be lost.
        host::DispatchQueue::main().after(host::Seconds(0.3), [weak] {
            auto again = weak.lock();
            if (again && again->m_functionView)
                again->didSelectItem(*again->m_functionView, IndexPath{0, 0});
        });
    });
}

void ZQHomeController::setStationTarget(const std::shared_ptr<ViewController>& screen)
{
    // With no handler (no Tarvo entry) or a null screen, the handler's targets are left unchanged.
    if (!m_robotViewModel || !screen)
        return;
    m_robotViewModel->setTarget(screen);
    m_robotViewModel->setTempTarget(screen);
}

void ZQHomeController::checkRebot()
{
    std::weak_ptr<ZQHomeController> weak = weakSelf();
    // The same redraw serves success and failure, since either result changes the tile states the
    // grid shows.
    auto reload = [weak] {
        if (auto self = weak.lock(); self && self->m_functionView)
            self->m_functionView->reloadData();
    };
    m_viewModel->checkRebotSupport(reload, reload);
}

void ZQHomeController::checkLumora()
{
    std::weak_ptr<ZQHomeController> weak = weakSelf();
    auto reload = [weak] {
        if (auto self = weak.lock(); self && self->m_functionView)
            self->m_functionView->reloadData();
    };
    m_viewModel->checkMirrorSupport(reload, reload);
}

// ---- grid ----

int ZQHomeController::numberOfItems(CollectionView&, int) { return static_cast<int>(m_viewModel->functionItems().size()); }

std::shared_ptr<CollectionViewCell> ZQHomeController::cellForItem(CollectionView& collection, IndexPath indexPath)
{
    // An out-of-range index path returns the dequeued cell unbound.
    auto cell = collection.dequeueReusableCell(kHomeFunctionItemCellIdentifier, indexPath);
    auto& items = m_viewModel->functionItems();
    if (auto* tile = dynamic_cast<ZQHomeFunctionItemCell*>(cell.get());
        tile && indexPath.item() >= 0 && indexPath.item() < static_cast<int>(items.size()))
        tile->bind(*items[indexPath.item()]);
    return cell;
}

void ZQHomeController::push(std::shared_ptr<ViewController> screen)
{
    if (auto* nav = navigationController())
        nav->pushViewController(std::move(screen), true);
}

std::shared_ptr<ViewController> ZQHomeController::makeQualityCheck(bool tarvoNewFlow)
{
    auto screen = std::make_shared<ZQQualityCheckController>();
    screen->setRobotViewModel(m_robotViewModel);
    screen->setIsTarvoNewFlow(tarvoNewFlow);
    return screen;
}

void ZQHomeController::didSelectItem(CollectionView&, IndexPath indexPath)
{
    // The product counts as known only with a nonzero stored product_id and product info present.
    // The first failing tap fetches it and retries. Once m_isReLoad is set, taps go on even if it
    // is still unknown, so a lookup that yields nothing cannot loop.
    const bool productKnown = Util::deIntValueForKey("product_id") != 0 && Util::getProductInfo().has_value();
    if (!productKnown && !m_isReLoad) {
        LOG_INFO("获取ProductId 失败，重新请求");
        getProductId(indexPath);
        return;
    }
    auto& items = m_viewModel->functionItems();
    if (indexPath.item() < 0 || indexPath.item() >= static_cast<int>(items.size()))
        return;
    auto item = items[indexPath.item()];
    // Tiles still being checked or marked unavailable ignore taps.
    if (item->status == HomeFunctionStatus::Checking || item->status == HomeFunctionStatus::Unavailable)
        return;
    if (item->type == HomeFunctionType::Station) {
        // A station tile whose network check failed reruns the support check. Otherwise, a stored
        // intact back shell skips that question.
        if (item->status == HomeFunctionStatus::NetworkFailed)
            checkRebot();
        else if (Util::deBoolValueForKey("isBackShellNormal"))
            munualCheckScreen(item);
        else
            askBackShell(item);
        return;
    }
    if (item->type == HomeFunctionType::Mirror && item->status == HomeFunctionStatus::NetworkFailed) {
        checkLumora();
        return;
    }
    // Other tiles open the screen registered under the tile's class name; if the build lacks it,
    // the tap only logs.
    auto screen = host::ClassRegistry::shared().create<ViewController>(item->targetClass);
    if (!screen) {
        LOG_ERROR("{} is not available in this build", item->targetClass);
        return;
    }
    // The quality-check tile's screen runs outside the station flow, with the station handler if any.
    if (auto* check = dynamic_cast<ZQQualityCheckController*>(screen.get()))
        check->setRobotViewModel(m_robotViewModel);
    // Does nothing when this channel has no station handler.
    setStationTarget(screen);
    push(std::move(screen));
}

void ZQHomeController::askBackShell(const ZQHomeFunctionItemModelPtr& item)
{
    std::weak_ptr<ZQHomeController> weak = weakSelf();
    auto alert = KelvoAlertView_::initWithTitle(
        std::string("后壳碎裂程度"), std::nullopt,
        std::vector<std::string>{"后壳完好 / 轻微碎裂（可进Tarvo）", "后壳严重破裂（不可进Tarvo）"}, [weak, item](long index) {
            auto self = weak.lock();
            // Only the first answer continues. The second leaves the flag unset, so the next tap
            // asks again.
            if (!self || index != 0)
                return;
            // Stored so that later station taps skip this question.
            Util::enSaveForKeyWithBoolValue("isBackShellNormal", true);
            self->munualCheckScreen(item);
        });
    alert->setAnimationStyle(0);
    alert->showKelvoAlertView();
}

void ZQHomeController::munualCheckScreen(const ZQHomeFunctionItemModelPtr& item)
{
    // The question is needed only when the needed tests include a touch-screen or 3D-touch test.
    bool asksForScreen = false;
    for (const auto& test : DataManager::sharedInstance().getNeedTestItems().value_or(std::vector<BaseTestItemPtr>{}))
        if (test && (test->appTestId() == kTouchScreenTestId || test->appTestId() == k3DTouchTestId))
            asksForScreen = true;
    // ScreenBrokenValue is 0 until answered, so the question is asked only while nothing is
    // stored.
    if (!asksForScreen || Util::deIntValueForKey("ScreenBrokenValue") != 0) {
        startTarvoCheck(item);
        return;
    }
    std::weak_ptr<ZQHomeController> weak = weakSelf();
    auto alert = KelvoAlertView_::initWithTitle(
        std::string("屏幕碎裂程度"), std::nullopt,
        std::vector<std::string>{"屏幕完好 / 无割手感的碎裂", "有割手感的碎裂 / 有玻璃碎屑的碎裂"}, [weak, item](long index) {
            // The first answer stores 1 and the second stores 2. The value is saved even if the
            // screen is gone, but the flow goes on only with a live screen.
            Util::enSaveForKeyWithIntValue("ScreenBrokenValue", index == 0 ? 1 : 2);
            if (auto self = weak.lock())
                self->startTarvoCheck(item);
        });
    alert->showKelvoAlertView();
}

void ZQHomeController::startTarvoCheck(const ZQHomeFunctionItemModelPtr& item)
{
    // Without a stored operator number, the tile's own target class is pushed to collect one. The
    // flow resumes in employeeNoInputOk through the notification observed in bind.
    if (Util::isEmpty(Util::deStringValueForKey("EmployeeNo"))) {
        auto scanner = host::ClassRegistry::shared().create<ViewController>(item->targetClass);
        if (!scanner) {
            LOG_ERROR("{} is not available in this build", item->targetClass);
            return;
        }
        // The station flow: the number is checked with the servers before it is stored.
        if (auto* reader = dynamic_cast<ScanCodeViewController*>(scanner.get()))
            reader->setIsTarvoNewFlow(true);
        push(std::move(scanner));
        return;
    }
    LOG_INFO("有员工号，直接检测");
    // Opens the quality check in station-flow mode, sharing the station handler.
    auto screen = makeQualityCheck(true);
    if (!screen)
        return;
    setStationTarget(screen);
    push(std::move(screen));
}

void ZQHomeController::employeeNoInputOk(const host::Notification& notification)
{
    // Only a notification whose userInfo marks "object" true goes on.
    if (!host::value::boolOf(notification.userInfo, "object"))
        return;
    // Pops back to home first, so the quality check sits directly above it in the stack.
    if (auto* nav = navigationController())
        nav->popToViewController(this, true);
    auto screen = makeQualityCheck(true);
    if (!screen)
        return;
    setStationTarget(screen);
    push(std::move(screen));
}

void ZQHomeController::getProductId(IndexPath indexPath)
{
    HUD::show();
    auto api = std::make_shared<GetProductIdApi>();
    auto self = sharedAs<ZQHomeController>(); // kept until the exchange ends
    api->start(
        [self, indexPath](VeltraBaseApi& request) {
            HUD::dismiss();
            request.saveResult();
            self->m_isReLoad = true;
            if (self->m_functionView)
                self->didSelectItem(*self->m_functionView, indexPath);
            self->checkRebot();
            self->checkLumora();
        },
        [self](VeltraBaseApi&) {
            HUD::dismiss();
            HUD::showErrorWithStatus("获取ProductId失败");
        });
}

void ZQHomeController::checkLastCheckResult()
{
    if (Util::isEmpty(Util::stringValueForKey(kLastReportNumberKey))) {
        HUD::showErrorWithStatus("暂无检测信息");
        return;
    }
    // Rebuilds the last report screen from the values stored for that report.
    auto screen = std::make_shared<TestReportResultViewController>();
    screen->setIsLast(true);
    screen->navigationItem().title.clear();
    screen->setIsConverted(Util::stringValueForKey(kLastVCIsConvertedKey));
    screen->setErrorString(Util::stringValueForKey(kLastVCErrorStringKey));
    screen->setMStringUUID(Util::stringValueForKey(kLastVCUUIdKey));
    screen->setTouch3DVerification(Util::stringValueForKey(kLastVCTouchVerKey));
    push(std::move(screen));
}

// ---- more-menu ----

void ZQHomeController::showMoreMenu()
{
    // The order here sets the index that popupMenuDidSelect receives: 0 device info, 1 settings, 2
    // Tarvo, 3 Lumara. The last entry has no icon.
    std::vector<std::string> titles{localizedText("设备信息"), localizedText("设置"), localizedText("Tarvo"),
                                    "Lumara（旧)"};
    std::vector<std::string> icons{"deviceinfo_menu", "setting_menu", "icon_roboter", ""};
    // The menu width is measured from the first title only.
    double width = PopupMenuCategory::getMenuWidth({localizedText("设备信息")});
    // Anchored at the right button's right edge, just below the navigation bar.
    Point at{ViewCategory::right(*rightBtn()), ViewCategory::height(*navView())};
    std::weak_ptr<PopupMenuDelegate> delegate = sharedAs<ZQHomeController>();
    PopupMenu::showAtPoint(at, titles, icons, width, [&](PopupMenu& menu) {
        menu.setMenuBackgroundColor(Color::white());
        menu.setTextColor(ColorCategory::zq_colorWithHexString("#454545"));
        menu.setDelegate(delegate);
    });
}

void ZQHomeController::popupMenuDidSelect(PopupMenu&, int index)
{
    // True when any tile of the given type is Available. Tiles that are Checking, Unavailable or
    // NetworkFailed make the menu entry refuse.
    auto available = [this](std::int32_t type) {
        for (const auto& item : m_viewModel->functionItems())
            if (item->type == type && item->status == HomeFunctionStatus::Available)
                return true;
        return false;
    };
    auto make = [](std::string_view name) {
        auto screen = host::ClassRegistry::shared().create<ViewController>(std::string(name));
        if (!screen)
            LOG_ERROR("{} is not available in this build", name);
        return screen;
    };
    switch (index) {
    case 0:
        if (auto screen = make(kDeviceInfoControllerClassName))
            push(screen);
        return;
    case 1:
        if (auto screen = make(kSettingsControllerClassName))
            push(screen);
        return;
    case 2:
        // The Tarvo pairing screen needs both the channel entry and an available station tile.
        if (ZQHomeViewModel::hasTarvoEntry() && available(HomeFunctionType::Station)) {
            if (auto screen = make(kDeviceIpQrControllerClassName)) {
                if (auto pairing = std::dynamic_pointer_cast<DeviceIpQrViewController>(screen))
                    pairing->setPageType(DeviceIpQrViewController::kPageTarvo);
                push(screen);
            }
        } else {
            HUDCategory::showErrorWithStatus("该物品不支持Tarvo", 2.0);
        }
        return;
    case 3:
        if (ZQHomeViewModel::hasMirrorEntry() && available(HomeFunctionType::Mirror)) {
            if (auto screen = make(kDeviceIpQrControllerClassName)) {
                if (auto pairing = std::dynamic_pointer_cast<DeviceIpQrViewController>(screen))
                    pairing->setPageType(DeviceIpQrViewController::kPageLumara);
                // Only the Lumara pairing screen is made the station handler's target; the Tarvo
                // one is pushed without it.
                setStationTarget(screen);
                push(screen);
            }
        } else {
            HUDCategory::showErrorWithStatus("该物品暂不支持Lumara功能", 2.0);
        }
        return;
    // Indices outside the four entries are ignored.
    default:
        return;
    }
}
