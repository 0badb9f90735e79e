/*
 * Base of the start-up screens. It makes one VeltraMainRequest per screen on first use, with the
 * screen as its delegate, and starts it in one of three ways behind the loading overlay. The
 * request's failure and finish callbacks become the subclass hooks plus the load-failed and
 * load-success broadcasts. While on view, the screen answers the load request broadcast with a
 * full load. Subclasses leave the start-up path through replaceStackWith and makeMainController.
 */
#include "app/shell/InitDataBaseViewController.h"

#include "app/core/LocalizedText.h"
#include "app/core/Util.h"
#include "app/qualitycheck/ZQQualityCheckController.h"
#include "app/sharedui/WindowCategory.h"
#include "app/shell/ShellNotifications.h"
#include "app/shell/ZQHomeController.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/Log.h"
#include "host/ui/HUD.h"
#include "host/ui/NavigationController.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

using namespace host::ui;

InitDataBaseViewController::InitDataBaseViewController() = default;
InitDataBaseViewController::~InitDataBaseViewController() = default;

void InitDataBaseViewController::viewDidLoad()
{
    ZQBaseViewController::viewDidLoad();
    leftBtn()->setHidden(true);
    navTitleLabel()->setHidden(true);
    if (!Util::deBoolValueForKey("is_loaded"))
        Util::enSaveForKeyWithBoolValue("is_loaded", true);
}

void InitDataBaseViewController::viewDidAppear(bool animated)
{
    ZQBaseViewController::viewDidAppear(animated);
    // Weak capture: the observer does not keep the screen alive, and a broadcast that arrives
    // after the screen is gone does nothing.
    std::weak_ptr<InitDataBaseViewController> weak = sharedAs<InitDataBaseViewController>();
    m_loadRequestObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kLoadInitDataRequestNotification), [weak](const host::Notification&) {
            if (auto self = weak.lock())
                self->loadInitData();
        });
}

void InitDataBaseViewController::viewDidDisappear(bool animated)
{
    ZQBaseViewController::viewDidDisappear(animated);
    m_loadRequestObserver.remove();
}

void InitDataBaseViewController::showLoadingOverlay()
{
    HUD::showWithStatus(localizedText("正在加载..."));
    HUD::setDefaultMaskType(HUDMaskType::Clear);
}

void InitDataBaseViewController::loadInitData()
{
    showLoadingOverlay();
    checkMainRequest()->initAllData();
}

void InitDataBaseViewController::loadInitDataWithBaseData()
{
    showLoadingOverlay();
    // The stored error code is reset before a partial restart, so an earlier failure does not
    // carry over; loadInitData does not reset it.
    checkMainRequest()->setReqErrorCode(InitDataErrorCode::kNone);
    checkMainRequest()->firstReqs();
}

void InitDataBaseViewController::loadInitDataWithProductId(std::int64_t productId)
{
    showLoadingOverlay();
    checkMainRequest()->setReqErrorCode(InitDataErrorCode::kNone);
    checkMainRequest()->secondReqs(productId);
}

void InitDataBaseViewController::loadInitDataSuccess()
{
    throw std::logic_error("You must override loadInitDataSuccess in a subclass");
}

void InitDataBaseViewController::loadInitDataFailed(std::int64_t, const std::string&)
{
    throw std::logic_error("You must override loadInitDataFailed:withReason: in a subclass");
}

void InitDataBaseViewController::requestFailed(std::int64_t code, const std::string& reason)
{
    // The code is stored and broadcast before the hook runs, so listeners and later readers of
    // kLoadInitDataFailedReasonKey have it even if the hook replaces this screen.
    Util::saveForKeyWithIntValue(kLoadInitDataFailedReasonKey, code);
    host::NotificationCenter::defaultCenter().post(kInitDataLoadFailedNotification, this,
                                                   nlohmann::json{{"object", code}});
    loadInitDataFailed(code, reason);
}

void InitDataBaseViewController::mainRequestFinished()
{
    // Hook first, broadcast after: listeners hear of success once the subclass has reacted to it.
    loadInitDataSuccess();
    host::NotificationCenter::defaultCenter().post(kInitDataLoadSuccessNotification);
}

void InitDataBaseViewController::matchByRulesFinished()
{
    // A controller presented over this one is dismissed first. Then, when the top controller is of
    // the class named by kAuthQrcodeControllerClassName, it is popped from its own stack.
    if (presentedViewControllerPtr())
        dismissViewController(true);
    auto* top = WindowCategory::currentViewController();
    if (top && host::ClassRegistry::shared().isKindOfClass(*top, std::string(kAuthQrcodeControllerClassName)))
        if (auto* nav = top->navigationController())
            nav->popViewController(true);
}

const std::shared_ptr<VeltraMainRequest>& InitDataBaseViewController::checkMainRequest()
{
    if (!m_checkMainRequest) {
        m_checkMainRequest = std::make_shared<VeltraMainRequest>();
        // The delegate is held weakly, so the request this screen owns does not hold the screen in
        // a cycle.
        m_checkMainRequest->setDelegate(
            std::weak_ptr<VeltraRequestDelegate>(sharedAs<InitDataBaseViewController>()));
    }
    return m_checkMainRequest;
}

void InitDataBaseViewController::replaceStackWith(std::shared_ptr<ViewController> screen, bool animated)
{
    if (!screen)
        return;
    if (auto* nav = navigationController())
        nav->setViewControllers({std::move(screen)}, animated);
}

std::shared_ptr<ViewController> InitDataBaseViewController::makeMainController()
{
    auto home = std::make_shared<ZQHomeController>();
    // A home screen is built only to count its function items. With exactly one item the
    // quality-check screen opens in its place; with none or several (say 3) the home screen itself
    // is returned.
    if (home->viewModel()->functionItems().size() != 1)
        return home;
    return std::make_shared<ZQQualityCheckController>();
}
