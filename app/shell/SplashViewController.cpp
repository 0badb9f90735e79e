/*
 * Start-up screen that runs the initial data load and routes on its outcome. On load it listens
 * for the two resume notifications, then either starts the load or, when data was loaded before,
 * replaces the navigation stack with the main screen on the next main-queue turn. Success sets the
 * loaded flag and goes to the main screen; each failure code picks a screen: not-supported, an
 * authorisation or pre-check screen made by class name, or the load-failed screen with a toast.
 */
#include "app/shell/SplashViewController.h"

#include "app/core/BaseTestService.h"
#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/sharedui/ColorfulImage.h"
#include "app/sharedui/FailedToast.h"
#include "app/sharedui/WindowCategory.h"
#include "app/shell/LoadFailedViewController.h"
#include "app/shell/NotSupportViewController.h"
#include "app/shell/ShellNotifications.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/graphics/Font.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/HUD.h"
#include "host/ui/NavigationController.h"

using namespace host::ui;

namespace {
constexpr const char* kModelNotConfiguredText = "未匹配到质检型号，请先配置";
}

SplashViewController::SplashViewController() { setClassName("SplashViewController"); }

SplashViewController::~SplashViewController() = default;

void SplashViewController::viewDidLoad()
{
    InitDataBaseViewController::viewDidLoad();
    buildView();
    // The handlers hold only a weak pointer, so once this screen is gone a late notification does
    // nothing; the observer tokens are kept in members.
    std::weak_ptr<SplashViewController> weak = sharedAs<SplashViewController>();
    auto& center = host::NotificationCenter::defaultCenter();
    m_firstReqObserver = center.addObserver(std::string(ZQReloadDataFirstReq), [weak](const host::Notification&) {
        if (auto self = weak.lock())
            self->loadInitDataWithBaseData();
    });
    m_secondReqObserver = center.addObserver(std::string(ZQReloadDataSecondReq), [weak](const host::Notification& n) {
        if (auto self = weak.lock())
            self->continueloadWithNotification(n);
    });
    // Users are counted before the load starts.
    DataManager::calculateNumberOfUsers();
    beginLoadData();
}

void SplashViewController::buildView()
{
    // The screens of this stack draw their own bar.
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true);
    auto& root = *view();
    m_nameLabel = Label::create();
    m_nameLabel->setText("duzizEva");
    m_nameLabel->setFont(Font::system(21));
    root.addSubview(m_nameLabel);
    makeConstraints(*m_nameLabel, [&](ConstraintMaker& make) {
        make.centerX().equalTo(&root);
        make.bottom().equalTo(&root).offset(-42);
    });
    m_imageView = ImageView::create();
    m_imageView->setImage(ColorfulImage::kvbBundleImageNamed("logo_zq"));
    m_imageView->layer()->setCornerRadius(10);
    m_imageView->setClipsToBounds(true);
    root.addSubview(m_imageView);
    // The logo's constraints refer to the label's top anchor, so the label must be added first;
    // the logo sits 10 pt above the label, which sits 42 pt above the bottom.
    makeConstraints(*m_imageView, [&](ConstraintMaker& make) {
        make.width().height().equalTo(50);
        make.centerX().equalTo(&root);
        make.bottom().equalTo(m_nameLabel->topAnchor()).offset(-10);
    });
}

void SplashViewController::beginLoadData()
{
    // The flag is set only in loadInitDataSuccess, so each start before a successful load runs the
    // load again.
    if (!Util::boolValueForKey(kIsInitDataLoadedKey)) {
        loadInitData();
        return;
    }
    // This runs while the navigation stack is still installing this screen's view: the stack is
    // replaced on the next turn, before anything is drawn.
    std::weak_ptr<SplashViewController> weak = sharedAs<SplashViewController>();
    host::DispatchQueue::main().async([weak] {
        if (auto self = weak.lock())
            self->goMainController();
    });
}

void SplashViewController::continueloadWithNotification(const host::Notification&)
{
    // Resumes with the product id read back from the settings under "product_id".
    loadInitDataWithProductId(Util::deIntValueForKey("product_id"));
}

void SplashViewController::loadInitDataSuccess()
{
    Util::saveForKeyWithBoolValue(kIsInitDataLoadedKey, true);
    HUD::dismiss();
    goMainController();
}

void SplashViewController::pushOnTopMost(std::string_view className)
{
    // A name with no registry entry leaves this start-up screen where it is.
    auto screen = host::ClassRegistry::shared().create<ViewController>(std::string(className));
    if (!screen) {
        LOG_ERROR("{} is not available in this build; the start-up stops here", className);
        return;
    }
    // Pushes onto the topmost screen's navigation stack, falling back to this screen's own.
    auto* top = WindowCategory::currentViewController();
    NavigationController* nav = top ? top->navigationController() : nullptr;
    if (!nav)
        nav = navigationController();
    if (nav)
        nav->pushViewController(std::move(screen), true);
}

void SplashViewController::loadInitDataFailed(std::int64_t code64, const std::string& reason)
{
    // The switch uses the code cut to 32 bits; the load-failed screen still gets the full 64-bit
    // code.
    const auto code = static_cast<std::int32_t>(code64);
    HUD::dismiss();
    // With no navigation controller the pushes are skipped, but toasts are still shown.
    auto* nav = navigationController();
    switch (code) {
    case InitDataErrorCode::kModelNotSupported: {
        if (presentedViewControllerPtr())
            dismissViewController(true);
        auto screen = std::make_shared<NotSupportViewController>();
        screen->setErrorCode(code);
        if (nav)
            nav->pushViewController(screen, true);
        showFailedToast(code, reason);
        return;
    }
    // Unlike the model case, nothing presented is dismissed and no toast is shown.
    case InitDataErrorCode::kChannelNotSupported: {
        auto screen = std::make_shared<NotSupportViewController>();
        screen->setErrorCode(code);
        if (nav)
            nav->pushViewController(screen, true);
        return;
    }
    // These screens later post the resume notifications observed in viewDidLoad.
    case InitDataErrorCode::kNeedsAuthorization:
        pushOnTopMost(kAuthQrcodeControllerClassName);
        return;
    case InitDataErrorCode::kNeedsPrecheck:
        pushOnTopMost(kPrecheckControllerClassName);
        return;
    default:
        break;
    }
    showFailedToast(code, reason);
    if (presentedViewControllerPtr())
        dismissViewController(true);
    auto screen = std::make_shared<LoadFailedViewController>();
    screen->setErrorCode(code64);
    // A failure always comes with a reason, possibly empty: the screen shows the code with it.
    screen->setReason(code == InitDataErrorCode::kModelNotConfigured ? std::string(kModelNotConfiguredText) : reason);
    if (nav)
        nav->pushViewController(screen, true);
}

void SplashViewController::goMainController()
{
    // The start-up screen itself leaves the stack here.
    replaceStackWith(makeMainController(), true);
}

void SplashViewController::testService(BaseTestService& service, TestResultCode code)
{
    service.stopTest();
    // The result code is saved under "Compass"; any nonzero code runs the load again.
    Util::enSaveForKeyWithIntValue("Compass", code);
    if (code != 0)
        loadInitData();
}
