#pragma once
// Screens side by side behind a tab bar at the bottom: only the selected one shows and receives the
// appearance calls.
#include "host/ui/ViewController.h"

namespace host::ui {

class TabBarController : public ViewController {
public:
    static constexpr double kTabBarHeight = 49;

    TabBarController();

    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return childViewControllers(); }
    std::size_t selectedIndex() const { return m_selected; }
    void setSelectedIndex(std::size_t index);
    ViewController* selectedViewController() const;
    View& tabBar() { return *m_tabBar; }

    void loadView() override;
    void viewWillLayoutSubviews() override;
    std::vector<ViewController*> childrenForAppearance() const override;

private:
    std::shared_ptr<View> m_tabBar;
    std::size_t m_selected = 0;
};

} // namespace host::ui
