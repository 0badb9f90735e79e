#pragma once
// A window: the root of a view tree on the screen, with a root screen and a level (normal windows,
// then the status bar's, then alerts'). Windows start hidden; makeKeyAndVisible shows one and makes it
// the window that takes keyboard focus. The application keeps no strong reference: a window that
// nobody holds any more disappears. Create windows with std::make_shared.
#include "host/ui/TouchDispatcher.h"
#include "host/ui/View.h"
#include "host/ui/ViewController.h"

namespace host::ui {

namespace WindowLevel {
inline constexpr double Normal = 0;
inline constexpr double StatusBar = 1000;
inline constexpr double Alert = 2000;
} // namespace WindowLevel

class Window : public View {
public:
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    // A window covering the main screen.
    static std::shared_ptr<Window> create();

    ViewController* rootViewController() const { return m_root.get(); }
    const std::shared_ptr<ViewController>& rootViewControllerPtr() const { return m_root; }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    double windowLevel() const { return m_level; }
    void setWindowLevel(double level);

    void makeKeyAndVisible();
    void makeKeyWindow();
    void resignKeyWindow();
    bool isKeyWindow() const;
    virtual void becomeKeyWindow() {}
    virtual void didResignKeyWindow() {}

    void setHidden(bool hidden) override;
    Window* window() const override { return const_cast<Window*>(this); }
    void layoutSubviews() override;

    // The top-most screen of this window: from the root, follow presented screens, the selected screen
    // of tab bars and the top of navigation stacks.
    ViewController* topViewController() const;

    // Touches in this window's coordinates.
    void sendTouches(const std::vector<TouchInput>& touches);

    // Ordering among windows of one level: the last one made visible or key is in front.
    std::uint64_t orderStamp() const { return m_orderStamp; }

    // System overlays (the status overlay) are drawn and touched like other windows but are not among
    // the application's windows and never become key.
    bool isSystemOverlay() const { return m_systemOverlay; }
    void setSystemOverlay(bool overlay) { m_systemOverlay = overlay; }

private:
    friend class Application;
    void rootAppearance(bool appearing);

    std::shared_ptr<ViewController> m_root;
    double m_level = WindowLevel::Normal;
    std::uint64_t m_orderStamp = 0;
    bool m_registered = false;
    bool m_systemOverlay = false;
};

using WindowPtr = std::shared_ptr<Window>;

} // namespace host::ui
