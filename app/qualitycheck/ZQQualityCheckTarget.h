#pragma once
// What the quality-check model needs of the screen it serves, its target: the list's table, drawn
// for the evidence snapshots, and the screen's place in the navigation stack, which the run returns
// to and the hand-over to the station pushes onto. The quality-check screen implements it and
// installs itself when it makes its model; the model keeps it weakly and otherwise tells the screen
// what to show only through its subjects. Main thread only.
#include <memory>

namespace host::ui {
class TableView;
class ViewController;
} // namespace host::ui

class ZQQualityCheckTarget {
public:
    virtual ~ZQQualityCheckTarget() = default;

    // The list; null before the screen has loaded its views.
    virtual std::shared_ptr<host::ui::TableView> tb() const = 0;
    // Pops back to the screen (animated), closing whatever test or page was pushed over it.
    virtual void popBackToTarget() = 0;
    // Pushes a screen over it (animated).
    virtual void pushAboveTarget(const std::shared_ptr<host::ui::ViewController>& screen) = 0;
};
