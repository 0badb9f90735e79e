/*
 * Builds the base screen. Extras are written through the screen's property model, and loading
 * records the logged name, the white background and the bar style. Toast and loading share one
 * ProgressHUD on the key window, held in m_hud. Navigation calls go to the container found by
 * ContainerNavigationController::of, and back items read a process-wide back image slot written by
 * setDefaultBackImage.
 */
#include "app/baselib/KelvoBaseViewController.h"

#include "app/baselib/KelvoClassName.h"
#include "app/baselib/KelvoImageCategory.h"
#include "app/baselib/KelvoNavigationBarCategory.h"
#include "app/baselib/KelvoUIManager.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/Log.h"
#include "host/ui/Application.h"
#include "host/ui/NavigationController.h"
#include "host/ui/ProgressHUD.h"
#include "host/ui/Window.h"

#include <nlohmann/json.hpp>

using namespace host::ui;

namespace {

// Written by setDefaultBackImage and read on every customBackItem call.
ImagePtr& backImageSlot()
{
    // One image for the whole process, as the library keeps it.
    static ImagePtr image;
    return image;
}

ImagePtr emptyImage() { return std::make_shared<Image>(); }

void applyShadowLine(NavigationBar& bar)
{
    const double pixel = KelvoUIManager::onePixel();
    // The shadow becomes a one-pixel-square image of appearance colour 21, and the background
    // image is replaced by an empty one.
    auto line = KelvoImageCategory::imageWithBackgroundColor(KelvoUIManager::colorFor(21), std::nullopt, std::nullopt,
                                                             {pixel, pixel}, 0);
    bar.setBackgroundImage(emptyImage());
    bar.setShadowImage(line);
}

void applyColours(NavigationBar& bar, std::optional<Color> background, std::optional<Color> tint,
                  std::optional<Color> title)
{
    KelvoNavigationBarCategory::zq_setBackgroundColor(bar, background);
    bar.setTintColor(tint);
    // No colour for the title: the platform's default.
    bar.setTitleColor(title.value_or(Color::black()));
}

} // namespace

KelvoBaseViewController::KelvoBaseViewController() = default;

KelvoBaseViewController::~KelvoBaseViewController()
{
    // m_loggedName is set only in viewDidLoad, so a screen that never loaded computes its name
    // here.
    LOG_DEBUG("{} delloc", m_loggedName.empty() ? kelvoClassName(*this) : m_loggedName);
}

std::shared_ptr<KelvoBaseViewController> KelvoBaseViewController::initWithExtras(const std::string& className,
                                                                               const nlohmann::json* extras)
{
    auto screen = host::ClassRegistry::shared().create<KelvoBaseViewController>(className);
    // Extras are applied only when the registry made a screen.
    if (screen)
        screen->applyExtras(extras);
    return screen;
}

void KelvoBaseViewController::applyExtras(const nlohmann::json* extras)
{
    // Null extras and non-object extras (an array, a string) are ignored as a whole.
    if (!extras || !extras->is_object())
        return;
    JsonModel* properties = extrasProperties();
    for (auto it = extras->begin(); it != extras->end(); ++it) {
        // Without a property model every key goes to setValueForUndefinedKey, which a subclass may
        // override.
        if (!properties || !properties->hasProperty(it.key())) {
            setValueForUndefinedKey(it.value(), it.key());
            continue;
        }
        auto set = properties->setValueForProperty(it.key(), it.value());
        // A failed conversion is logged and the loop goes on, so one bad value does not stop the
        // remaining keys.
        if (!set.ok())
            LOG_DEBUG("{} set key:{} failed: {}", kelvoClassName(*this), it.key(), set.error().reason);
    }
}

void KelvoBaseViewController::setValueForUndefinedKey(const nlohmann::json&, const std::string& key)
{
    // The platform's console only: the file sink leaves debug lines out.
    LOG_DEBUG("设置了不存在的 key: {}", key);
}

void KelvoBaseViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // Recorded for the destructor's log line.
    m_loggedName = kelvoClassName(*this);
    configView();
    configNavigationBarStyle();
}

void KelvoBaseViewController::configView() { view()->setBackgroundColor(Color::white()); }

void KelvoBaseViewController::configNavigationBarStyle()
{
    NavigationController* nav = navigationController();
    // Only a screen of the bar's own stack styles it: a page shown inside another screen would
    // otherwise change a bar that the stack keeps showing for every later screen.
    if (!nav || parentViewController() != nav)
        return;
    NavigationBar& bar = nav->navigationBar();
    // Theme and White differ only in their colours; both make the bar opaque and give it the thin
    // shadow line.
    switch (preferredNavigationBarStyle()) {
    case KelvoNavigationBarStyle::Theme:
        applyColours(bar, KelvoUIManager::colorFor(19), KelvoUIManager::colorFor(20), KelvoUIManager::colorFor(2));
        bar.setTranslucent(false);
        applyShadowLine(bar);
        break;
    case KelvoNavigationBarStyle::White:
        applyColours(bar, Color::white(), Color::black(), Color::black());
        bar.setTranslucent(false);
        applyShadowLine(bar);
        break;
    case KelvoNavigationBarStyle::Hidden:
        // Hides the bar without animation and leaves its colours as they were.
        nav->setNavigationBarHidden(true, false);
        break;
    case KelvoNavigationBarStyle::Transparent:
        applyColours(bar, KelvoUIManager::colorFor(19), KelvoUIManager::colorFor(20), KelvoUIManager::colorFor(2));
        bar.setTranslucent(true);
        bar.setBackgroundImage(emptyImage());
        bar.setShadowImage(emptyImage());
        setEdgesForExtendedLayout(1); // top only
        // Applied last, after the colours and empty images, so the background ends fully
        // transparent.
        KelvoNavigationBarCategory::zq_setBackgroundAlpha(bar, 0);
        break;
    // Any other style leaves the bar as the previous screen styled it.
    default:
        break;
    }
}

void KelvoBaseViewController::showOverlay(bool textOnly, const std::string& text)
{
    // A still-visible overlay is hidden first, so each screen shows at most one.
    if (m_hud)
        m_hud->hideAnimated(true);
    Window* window = Application::shared().keyWindow();
    // With no key window nothing is shown, and m_hud still points at the overlay that is now
    // hiding.
    if (!window)
        return;
    m_hud = ProgressHUD::showHUDAddedTo(*window, true);
    // Text mode hides itself after kToastDuration; the loading overlay stays until hideLoading or
    // the next overlay.
    if (textOnly) {
        m_hud->setMode(ProgressHUDMode::Text);
        m_hud->detailsLabel()->setText(text);
        m_hud->detailsLabel()->setNumberOfLines(0);
        m_hud->setOffset({0, ProgressHUD::kMaxOffset});
        m_hud->hideAnimated(true, kToastDuration);
    }
}

void KelvoBaseViewController::toast(const std::string& text) { showOverlay(true, text); }

void KelvoBaseViewController::showLoading() { showOverlay(false, {}); }

void KelvoBaseViewController::hideLoading()
{
    if (m_hud)
        m_hud->hideAnimated(true);
}

void KelvoBaseViewController::pushViewController(std::shared_ptr<ViewController> controller, bool animated)
{
    // Outside a container the push is dropped.
    if (auto* root = ContainerNavigationController::of(*this))
        root->pushViewController(std::move(controller), animated);
}

std::shared_ptr<ViewController> KelvoBaseViewController::popViewControllerAnimated(bool animated)
{
    auto* root = ContainerNavigationController::of(*this);
    return root ? root->popViewController(animated) : nullptr;
}

std::vector<std::shared_ptr<ViewController>> KelvoBaseViewController::popToViewController(const ViewController* controller,
                                                                                         bool animated)
{
    auto* root = ContainerNavigationController::of(*this);
    return root ? root->popToViewController(controller, animated) : std::vector<std::shared_ptr<ViewController>>{};
}

std::vector<std::shared_ptr<ViewController>> KelvoBaseViewController::popToRootViewControllerAnimated(bool animated)
{
    auto* root = ContainerNavigationController::of(*this);
    return root ? root->popToRootViewController(animated) : std::vector<std::shared_ptr<ViewController>>{};
}

void KelvoBaseViewController::setDefaultBackImage(ImagePtr image) { backImageSlot() = std::move(image); }

const ImagePtr& KelvoBaseViewController::defaultBackImage() { return backImageSlot(); }

std::shared_ptr<BarButtonItem> KelvoBaseViewController::customBackItem(std::function<void()>)
{
    // The slot is read at each call, so a new default image reaches only back items made
    // afterwards.
    ImagePtr image = backImageSlot() ? backImageSlot() : KelvoUIManager::imageInBasicBundle("back.png");
    std::weak_ptr<ViewController> weak = sharedController();
    std::shared_ptr<BarButtonItem> item;
    // The back path is chosen once, when the item is made, by whether this screen implements
    // KelvoBackAction.
    if (dynamic_cast<KelvoBackAction*>(this)) {
        // Swipe back is switched off so that onBack is the only way back from this screen.
        setDisablesInteractivePop(true);
        // Weak, so the item held by the bar does not keep the screen alive; a tap after the screen
        // is gone does nothing.
        item = BarButtonItem::withImage(image, [weak](BarButtonItem&) {
            if (auto self = weak.lock())
                if (auto* handler = dynamic_cast<KelvoBackAction*>(self.get()))
                    handler->onBack();
        });
    } else {
        item = BarButtonItem::withImage(image, [weak](BarButtonItem&) {
            if (auto self = std::dynamic_pointer_cast<KelvoBaseViewController>(weak.lock()))
                self->_onBack();
        });
    }
    return item;
}

// Pops through the root container; outside one nothing happens.
void KelvoBaseViewController::_onBack() { popViewControllerAnimated(true); }
