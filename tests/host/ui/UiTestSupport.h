/*
 * Gives UI tests a fixture whose SetUp makes a plain controller the root of the window and shows
 * it. It also gives RecordingController, which appends a "Name.call" string to a caller-owned log
 * for each lifecycle callback.
 */
#pragma once
// A test environment with a main window showing a root screen (375 x 667 points at scale 2).
#include "host/foundation/AppEnvironment.h"
#include "host/ui/Application.h"
#include "host/ui/ViewController.h"
#include "host/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace uitest {

// A screen that records its lifecycle calls as "Name.call".
class RecordingController : public host::ui::ViewController {
public:
    // The log is not owned; it must outlive the controller, since every callback writes through
    // the pointer.
    RecordingController(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    void viewDidLoad() override { note("load"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    const std::string& name() const { return m_name; }

private:
    void note(const char* what) { m_log->push_back(m_name + "." + what); }
    std::string m_name;
    std::vector<std::string>* m_log;
};

class UiTest : public ::testing::Test {
protected:
    // Declared first, so it is built before the window and root and destroyed after them.
    host::ScopedAppEnvironment env;
    std::shared_ptr<host::ui::Window> window = host::ui::Window::create();
    std::shared_ptr<host::ui::ViewController> root = std::make_shared<host::ui::ViewController>();

    // Subclasses that override SetUp call this first, as the table test does.
    void SetUp() override
    {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        root->view()->setBackgroundColor(host::ui::Color::white());
    }
    host::ui::View& rootView() { return *root->view(); }
    void layout() { window->layoutIfNeeded(); }
};

} // namespace uitest
