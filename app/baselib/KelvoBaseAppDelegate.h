#pragma once
// The base library's application delegate for applications built on it: when made (create<T>()) it
// applies the application's settings, its network configurations and its colour table; at launch it
// asks for every permission whose usage description the bundle declares. This application's own
// delegate does not derive from it.
#include "app/baselib/KelvoBaseModel.h"
#include "app/baselib/KelvoNet.h"
#include "app/baselib/KelvoUIManager.h"
#include "host/ui/ApplicationDelegate.h"
#include "host/ui/Responder.h"

#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KelvoBaseAppDelegate : public host::ui::Responder, public host::ui::ApplicationDelegate {
public:
    // A delegate of class T, configured as the platform configures it when it is made.
    template <class T>
    static std::shared_ptr<T> create()
    {
        auto delegate = std::make_shared<T>();
        delegate->configure();
        return delegate;
    }

    const std::shared_ptr<host::ui::Window>& window() const override { return m_window; }
    void setWindow(std::shared_ptr<host::ui::Window> window) { m_window = std::move(window); }

    // Overridable: the application's settings, network configurations and colours (none in the base).
    virtual std::shared_ptr<KelvoBaseModel> appConfig() const { return nullptr; }
    virtual std::vector<KelvoBaseNetConfigPtr> appNetConfigs() const { return {}; }
    virtual KelvoColorConfig appColorConfigs() const { return {}; }

    // application:didFinishLaunchingWithOptions: asks, in this order, for the microphone, location,
    // camera and Bluetooth, each only when the bundle has its usage description. Answers YES.
    bool didFinishLaunchingWithOptions(const nlohmann::json& launchOptions = nullptr);
    // The questions asked at launch, in order (their usage-description keys).
    const std::vector<std::string>& askedPermissions() const { return m_asked; }

    // A message the delegate does not implement, called by name: logged, and nothing is done.
    void performByName(std::string_view selector, const std::any& argument = {});

protected:
    void configure();

private:
    std::shared_ptr<host::ui::Window> m_window;
    std::vector<std::string> m_asked;
};
