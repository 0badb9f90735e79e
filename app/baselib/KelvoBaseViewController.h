#pragma once
// The base library's screen: built from a dictionary of extras (assigned to the properties the screen
// declares), styled by its navigation bar style from the appearance table, with a toast and a loading
// overlay of its own, and moving through the container navigation (pushes and pops go to the root
// container, found by walking up; the screen's own navigation controller is its wrapper with its own
// bar).
//
// Set-up order: extras, then on load the inherited viewDidLoad, configView, configNavigationBarStyle.
// A screen declares the properties extras may set by answering extrasProperties() with a model of
// its own (its field descriptors say which keys exist); a key it lacks is logged and skipped.
#include "app/baselib/KelvoNavigationBarStyle.h"
#include "app/baselib/KelvoReceiveActionProtocol.h"
#include "app/core/JsonModel.h"
#include "host/ui/ContainerNavigationController.h"
#include "host/ui/ViewController.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::ui {
class ProgressHUD;
}

// A screen that implements this takes over its back action: its back item calls onBack and the swipe
// back is switched off for it, so every way back goes through onBack.
class KelvoBackAction {
public:
    virtual ~KelvoBackAction() = default;
    virtual void onBack() = 0;
};

class KelvoBaseViewController : public host::ui::ViewController,
                                public KelvoReceiveActionProtocol,
                                public host::ui::ContainerBackItemProvider {
public:
    static constexpr double kToastDuration = 1.5;

    KelvoBaseViewController();
    ~KelvoBaseViewController() override;

    // initWithExtras: a new screen of class T with the extras assigned (none: a plain screen).
    template <class T>
    static std::shared_ptr<T> initWithExtras(const nlohmann::json* extras)
    {
        auto screen = std::make_shared<T>();
        screen->applyExtras(extras);
        return screen;
    }
    // The same for a screen class registered by name; null for an unknown name or one that is not a
    // base library screen.
    static std::shared_ptr<KelvoBaseViewController> initWithExtras(const std::string& className,
                                                                   const nlohmann::json* extras);
    // Assigns each value to the property of its key; a key the screen lacks is logged and skipped.
    void applyExtras(const nlohmann::json* extras);
    // setValue:forUndefinedKey:
    virtual void setValueForUndefinedKey(const nlohmann::json& value, const std::string& key);
    // The screen's declared properties (null: none).
    virtual JsonModel* extrasProperties() { return nullptr; }

    void viewDidLoad() override;
    // White background.
    virtual void configView();
    // Applies preferredNavigationBarStyle to the screen's own bar; only a screen of the bar's own stack
    // does (a page inside another screen leaves the enclosing stack's bar alone).
    void configNavigationBarStyle();
    virtual KelvoNavigationBarStyle preferredNavigationBarStyle() const { return KelvoNavigationBarStyle::Theme; }
    host::ui::StatusBarStyle preferredStatusBarStyle() const override { return host::ui::StatusBarStyle::Default; }
    // Hook for view-model bindings; the base never calls it.
    virtual void _bindViewModel() {}

    // Overlays on the key window; one at a time per screen.
    void toast(const std::string& text);
    void showLoading();
    void hideLoading();
    const std::shared_ptr<host::ui::ProgressHUD>& hud() const { return m_hud; }

    // Navigation on the root container; nothing (and no screens) outside one.
    void pushViewController(std::shared_ptr<host::ui::ViewController> controller, bool animated);
    std::shared_ptr<host::ui::ViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<host::ui::ViewController>> popToViewController(const host::ui::ViewController* controller,
                                                                               bool animated);
    std::vector<std::shared_ptr<host::ui::ViewController>> popToRootViewControllerAnimated(bool animated);

    // The back image of every back item made from now on (null: the library's "back.png").
    static void setDefaultBackImage(host::ui::ImagePtr image);
    static const host::ui::ImagePtr& defaultBackImage();
    // The container's request for the back item: the default back image, target the screen itself;
    // onBack when the screen implements KelvoBackAction (and no swipe back), else _onBack.
    std::shared_ptr<host::ui::BarButtonItem> customBackItem(std::function<void()> containerAction) override;
    // The base back action: pops with animation.
    void _onBack();

private:
    void showOverlay(bool textOnly, const std::string& text);

    std::shared_ptr<host::ui::ProgressHUD> m_hud;
    std::string m_loggedName;
};

using KelvoBaseViewControllerPtr = std::shared_ptr<KelvoBaseViewController>;
