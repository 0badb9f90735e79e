/*
 * Asks the system for microphone, camera, location and local-network access. The static helpers
 * either answer at once from the handset's current state, or start one system request and pass its
 * answer to a block. authLocation builds a throw-away instance that keeps itself alive as its own
 * location delegate until the second status report arrives. The shared instance runs
 * requestAuthWithCompletion's chain: each granted step calls the next one (microphone, cameraStep,
 * locationStep), and a refusal ends in showAlert, whose button opens the settings page. Callbacks
 * hold the instance only weakly, so late answers to a released instance are dropped.
 */
#include "app/shell/ZQAuthManager.h"

#include "app/baselib/KelvoiOSSystem.h"
#include "app/core/DataManager.h"
#include "app/core/SystemSettings.h"
#include "app/sharedui/WindowCategory.h"
#include "app/station/PingHelper.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/ui/AlertController.h"

using host::device::Handset;
using host::device::PermissionKind;

namespace {

// A capture permission passes only at exactly kAuthorised, and location only at kWhenInUse. So
// "authorised always" fails the tests in unauthorizedCount, checkAuth and allAuthReady.
constexpr int kAuthorised = host::device::kPermissionAuthorized;
constexpr int kWhenInUse = host::device::kLocationAuthorizedWhenInUse;

} // namespace

ZQAuthManager& ZQAuthManager::sharedManager() { return host::AppEnvironment::current().singleton<ZQAuthManager>(); }

std::shared_ptr<ZQAuthManager> ZQAuthManager::sharedManagerPtr()
{
    // The chain's weak_from_this gives a lockable reference only while the instance is owned by a
    // shared_ptr, as this accessor hands it out.
    return host::AppEnvironment::current().singletonPtr<ZQAuthManager>();
}

// The business library's system helper asks the same way: one place decides how a capture
// permission is asked and answered.
void ZQAuthManager::authMic(Completion block) { KelvoiOSSystem::authMic(std::move(block)); }

void ZQAuthManager::authVideo(Completion block) { KelvoiOSSystem::authVideo(std::move(block)); }

void ZQAuthManager::authLocation(Completion block)
{
    const int state = Handset::current().locationAuthorization();
    if (state != host::device::kPermissionNotDetermined) {
        // Any decided state answers at once, and states above 2 count as granted. With the
        // header's numbering, "always" (3) and "when in use" (4) give true, while restricted (1)
        // and denied (2) give false.
        if (block)
            block(state > 2);
        return;
    }
    auto manager = host::device::LocationManager::create();
    // A fresh instance, not the shared one, is the delegate, so its counter and block never mix
    // with the chain's m_manager.
    auto observer = std::make_shared<ZQAuthManager>();
    // The observer holds the manager and a reference to itself. This cycle keeps both alive while
    // no one else refers to them, until the delegate method breaks it.
    observer->m_manager = manager;
    observer->m_locationBlock = std::move(block);
    // The pair lives until the second report has been handled.
    observer->m_keepAlive = observer;
    manager->setDelegate(observer);
    manager->requestWhenInUseAuthorization();
}

void ZQAuthManager::authLocalNetwork()
{
    // gateway is optional. When it is empty, the log shows the placeholder text and the function
    // returns before any ping.
    auto gateway = DataManager::sharedInstance().getGatewayIpForCurrentWiFi();
    LOG_INFO("Auth 当前网关:{}", gateway.value_or("(null)"));
    // Without a route to read there is nobody to ping.
    if (!gateway)
        return;
    // The echo is what makes the system ask for local-network access; its answer is only logged.
    auto ping = PingHelper::create();
    ping->setHost(*gateway);
    // The lambda copies the gateway string, so the log can still name it after this function has
    // returned.
    ping->pingWithBlock([gateway = *gateway](bool success) {
        if (success)
            LOG_INFO("ping成功，当前连接IP地址：{}, 网关：{}", DataManager::sharedInstance().localWiFiIPAddress(), gateway);
    });
}

void ZQAuthManager::locationManagerDidChangeAuthorizationStatus(host::device::LocationManager&, int status)
{
    // Only authLocation's delegates observe their reports; the chain's manager is not followed up.
    if (!m_keepAlive)
        return;
    // The counter is per instance, so only the second report (the user's answer) reaches the
    // block. Later reports stop at the m_keepAlive check above.
    ++m_reportsSeen;
    // The first report is the one the platform makes as soon as the delegate is set.
    if (m_reportsSeen < 2)
        return;
    // The block is moved out before the call, so a report that arrives during the call finds no
    // block to run again.
    auto block = std::move(m_locationBlock);
    m_locationBlock = nullptr;
    if (block)
        block(status > 2);
    // Released after this call has returned: the manager is still reporting to us.
    host::DispatchQueue::main().async([keep = std::move(m_keepAlive)]() mutable { keep.reset(); });
    m_keepAlive.reset();
}

int ZQAuthManager::unauthorizedCount() const
{
    // Example: camera authorised, microphone denied and location "always" give 2.
    auto& phone = Handset::current();
    int count = 0;
    if (phone.permissionStatus(PermissionKind::Camera) != kAuthorised)
        ++count;
    if (phone.permissionStatus(PermissionKind::Microphone) != kAuthorised)
        ++count;
    if (phone.locationAuthorization() != kWhenInUse)
        ++count;
    return count;
}

void ZQAuthManager::requestAuthWithCompletion(std::function<void()> block)
{
    // The block is stored even when the chain ends at once, and each new call replaces it.
    m_complete = std::move(block);
    auto& phone = Handset::current();
    // A decided microphone ends the chain here, whatever it was decided to.
    if (phone.permissionStatus(PermissionKind::Microphone) != host::device::kPermissionNotDetermined)
        return;
    std::weak_ptr<ZQAuthManager> weak = weak_from_this();
    phone.requestAccess(PermissionKind::Microphone, [weak](bool granted) {
        auto self = weak.lock();
        if (!self)
            return;
        if (granted) {
            // Straight on from the queue that answered.
            self->cameraStep();
            return;
        }
        // A refusal moves to the main queue to present the alert. The weak reference is locked
        // again there because the instance may be gone by then.
        host::DispatchQueue::main().async([weak] {
            if (auto again = weak.lock())
                again->showAlert(0);
        });
    });
}

void ZQAuthManager::cameraStep()
{
    auto& phone = Handset::current();
    // As with the microphone, a decided camera ends the chain before location is asked.
    if (phone.permissionStatus(PermissionKind::Camera) != host::device::kPermissionNotDetermined)
        return;
    std::weak_ptr<ZQAuthManager> weak = weak_from_this();
    phone.requestAccess(PermissionKind::Camera, [weak](bool granted) {
        // Both outcomes are moved to the main queue, so locationStep and the alert run there.
        host::DispatchQueue::main().async([weak, granted] {
            auto self = weak.lock();
            if (!self)
                return;
            if (granted)
                self->locationStep();
            else
                self->showAlert(1);
        });
    });
}

void ZQAuthManager::locationStep()
{
    const int state = Handset::current().locationAuthorization();
    if (state == host::device::kPermissionNotDetermined) {
        m_manager = host::device::LocationManager::create();
        // m_manager keeps the request alive. The shared instance is its delegate but has no
        // m_keepAlive, so its delegate method returns at once and a refusal here shows no alert.
        m_manager->setDelegate(weak_from_this());
        m_manager->requestWhenInUseAuthorization();
        return;
    }
    // "Always" and "when in use" end the chain quietly; only restricted and denied show the
    // location alert.
    if (state == host::device::kPermissionRestricted || state == host::device::kPermissionDenied)
        showAlert(2);
}

bool ZQAuthManager::allAuthReady() const
{
    auto& phone = Handset::current();
    return phone.permissionStatus(PermissionKind::Camera) == kAuthorised &&
           phone.permissionStatus(PermissionKind::Microphone) == kAuthorised &&
           phone.locationAuthorization() == kWhenInUse;
}

bool ZQAuthManager::checkAuth()
{
    auto& phone = Handset::current();
    // The order of the checks decides which single alert appears when several permissions are
    // missing: camera first, then microphone, then location.
    if (phone.permissionStatus(PermissionKind::Camera) != kAuthorised) {
        showAlert(1);
        return false;
    }
    if (phone.permissionStatus(PermissionKind::Microphone) != kAuthorised) {
        showAlert(0);
        return false;
    }
    if (phone.locationAuthorization() != kWhenInUse) {
        showAlert(2);
        return false;
    }
    return true;
}

void ZQAuthManager::showAlert(int kind)
{
    std::string_view message = kind == 0   ? kAuthAlertMicrophone
                               : kind == 1 ? kAuthAlertCamera
                               : kind == 2 ? kAuthAlertLocation
                                           : std::string_view("error");
    // The alert is presented on the current top-most screen. With no screen there is only a log
    // line.
    auto* top = WindowCategory::currentViewController();
    if (!top) {
        LOG_WARN("no screen to show the permission alert on: {}", message);
        return;
    }
    // The system's alert view: no title, the message as written, one button.
    auto alert = host::ui::AlertController::create("", std::string(message));
    // The action holds the instance weakly, so a tap after the instance is gone opens no settings
    // page.
    std::weak_ptr<ZQAuthManager> weak = weak_from_this();
    alert->addAction(host::ui::AlertAction::create(std::string(kAuthAlertButton), host::ui::AlertActionStyle::Default,
                                                   [weak](host::ui::AlertAction&) {
                                                       if (auto self = weak.lock())
                                                           self->alertViewClickedButtonAtIndex(0);
                                                   }));
    top->presentViewController(alert, true);
}

void ZQAuthManager::alertViewClickedButtonAtIndex(int) { SystemSettings::openApplicationSettings(); }
