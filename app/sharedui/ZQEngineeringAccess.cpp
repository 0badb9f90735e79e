/*
 * Checks typed access codes against codes read from the main bundle's settings, shows the code
 * prompt and opens the engineering screen. A check hashes both texts with SHA-256 and compares the
 * digests, and an empty configured code matches nothing. promptForCode only collects the text, and
 * the caller chooses which check to apply inside onConfirm. openEngineeringMode creates the screen
 * by class name through the class registry, so whether it exists depends on what the build
 * registered.
 */
#include "app/sharedui/ZQEngineeringAccess.h"

#include "app/sharedui/WindowCategory.h"
#include "app/sharedui/ZQBundle.h"
#include "host/crypto/Digest.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/Log.h"
#include "host/ui/AlertController.h"
#include "host/ui/NavigationController.h"
#include "host/ui/TextField.h"

using namespace host::ui;

std::string ZQEngineeringAccess::engineeringAccessCode()
{
    return host::Bundle::main().settingString("EngineeringAccessCode", "46183061");
}

std::string ZQEngineeringAccess::logAccessCode() { return host::Bundle::main().settingString("LogAccessCode", "60317482"); }

namespace {

// The typed text against a code through their digests: equal lengths, compared in constant time, so
// neither the code's length nor the position of a first wrong digit shows in the time taken.
bool matchesCode(std::string_view typed, const std::string& code)
{
    // An empty configured code rejects every input, an empty input included.
    if (code.empty())
        return false;
    const auto typedDigest = host::crypto::sha256(host::crypto::asBytes(typed));
    const auto codeDigest = host::crypto::sha256(host::crypto::asBytes(code));
    return host::crypto::digestsEqual(typedDigest, codeDigest);
}

} // namespace

bool ZQEngineeringAccess::isEngineeringAccessCode(std::string_view typed)
{
    return matchesCode(typed, engineeringAccessCode());
}

bool ZQEngineeringAccess::isLogAccessCode(std::string_view typed) { return matchesCode(typed, logAccessCode()); }

void ZQEngineeringAccess::promptForCode(ViewController& presenter, std::function<void(const std::string&)> onConfirm)
{
    auto alert = AlertController::create("输入密码", "", AlertControllerStyle::Alert);
    alert->addTextField([](TextField& field) {
        field.setPlaceholder("请输入密码");
        field.setKeyboardType(KeyboardType::NumberPad);
        field.setAccessibilityIdentifier("accessCodeField");
    });
    alert->addAction(AlertAction::create(ZQLocalized("取消"), AlertActionStyle::Cancel));
    // Weak, because the alert owns this action and its closure; a strong capture would make the
    // alert keep itself alive.
    std::weak_ptr<AlertController> weak = alert;
    alert->addAction(AlertAction::create(ZQLocalized("确认"), AlertActionStyle::Default,
                                         [weak, onConfirm = std::move(onConfirm)](AlertAction&) {
                                             auto self = weak.lock();
                                             // The alert may already be gone, and a null callback
                                             // is skipped rather than called.
                                             if (!self || self->textFields().empty() || !onConfirm)
                                                 return;
                                             // Only the first text field is read, the one added
                                             // above.
                                             onConfirm(self->textFields().front()->text());
                                         }));
    presenter.presentViewController(alert, true);
}

std::shared_ptr<ViewController> ZQEngineeringAccess::openEngineeringMode()
{
    auto* top = WindowCategory::currentViewController();
    if (!top)
        return nullptr;
    auto& registry = host::ClassRegistry::shared();
    // Comparing against the registered class name keeps a second engineering screen from being
    // stacked on a first one.
    if (registry.isKindOfClass(*top, std::string(kDebugViewControllerClass)))
        return nullptr;
    auto debug = registry.create<ViewController>(std::string(kDebugViewControllerClass));
    if (!debug) {
        LOG_WARN("{} is not available in this build", kDebugViewControllerClass);
        return nullptr;
    }
    auto nav = std::make_shared<NavigationController>(debug);
    nav->setNavigationBarHidden(true);
    // The navigation controller is what gets presented, while the caller receives the engineering
    // screen inside it.
    top->presentViewController(nav, true);
    return debug;
}
