// Force-press previews: the peek past one force, the pop past a second, and the peek gone when the
// finger lifts without the pop, whatever else watches the source view's touches.
#include "UiTestSupport.h"

#include "host/ui/Previewing.h"
#include "host/ui/Screen.h"
#include "host/ui/TapGestureRecognizer.h"
#include "host/ui/testing/Testing.h"

using namespace host::ui;
namespace uit = host::ui::testing;

namespace {

class Pages : public ViewControllerPreviewingDelegate {
public:
    int asked = 0;
    int committed = 0;
    std::shared_ptr<ViewController> previewingContextViewControllerForLocation(ViewControllerPreviewing&, Point) override
    {
        ++asked;
        return std::make_shared<ViewController>();
    }
    void previewingContextCommitViewController(ViewControllerPreviewing&, const std::shared_ptr<ViewController>&) override
    {
        ++committed;
    }
};

class PreviewingTest : public uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        auto metrics = Screen::main().metrics();
        metrics.forceTouchAvailable = true;
        Screen::main().setProvider(std::make_shared<DefaultScreenProvider>(metrics));
        source->setFrame({100, 200, 150, 150});
        rootView().addSubview(source);
        layout();
    }
    // One finger on the source's centre, pressing with the forces in turn (without moving), then lifting.
    void press(const std::vector<double>& forces, const std::function<void(std::size_t)>& afterEach = {})
    {
        const Point p = source->convertPoint(source->bounds().center(), nullptr);
        auto& app = Application::shared();
        for (std::size_t i = 0; i < forces.size(); ++i) {
            app.sendTouches({{77, i == 0 ? TouchPhase::Began : TouchPhase::Moved, p, forces[i]}});
            if (afterEach)
                afterEach(i);
        }
        app.sendTouches({{77, TouchPhase::Ended, p, forces.back()}});
        env.env().mainLoop().runUntilIdle();
        env.advance(host::Seconds(1));
    }
    std::shared_ptr<View> source = View::create();
    std::shared_ptr<Pages> pages = std::make_shared<Pages>();
};

TEST_F(PreviewingTest, APeekWithoutThePopGoesWhenTheFingerLifts)
{
    struct Case {
        const char* name;
        bool tapRecognizer; // the source view also takes taps, as a page's picture does
    } cases[] = {{"a plain view", false}, {"a view that takes taps", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tapRecognizer)
            source->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([](GestureRecognizer&) {}));
        auto context = registerForPreviewing(*root, pages, source);
        ASSERT_TRUE(context);
        pages->asked = pages->committed = 0;
        std::vector<bool> peeking;
        press({1.0, 3.5, 4.5, 3.0}, [&](std::size_t) { peeking.push_back(currentPeek(*root) != nullptr); });
        EXPECT_EQ(peeking, (std::vector<bool>{false, true, true, true}));
        EXPECT_EQ(pages->asked, 1);
        EXPECT_EQ(pages->committed, 0);
        EXPECT_FALSE(currentPeek(*root));
        EXPECT_TRUE(uit::presentedScreens().empty()) << "the peek went with the finger";
        // Pressing on past the commit force pops once; the peek goes too.
        press({1.0, 3.5, 6.0, 6.5});
        EXPECT_EQ(pages->committed, 1);
        EXPECT_TRUE(uit::presentedScreens().empty());
    }
}

TEST_F(PreviewingTest, RegisteringAgainReplaces)
{
    auto first = std::make_shared<Pages>();
    auto context = registerForPreviewing(*root, first, source);
    context = registerForPreviewing(*root, pages, source);
    press({1.0, 3.5, 6.0});
    EXPECT_EQ(first->asked, 0);
    EXPECT_EQ(pages->asked, 1);
    EXPECT_EQ(pages->committed, 1);
    unregisterForPreviewing(*root);
    EXPECT_FALSE(isRegisteredForPreviewing(*root));
    press({1.0, 6.0});
    EXPECT_EQ(pages->asked, 1);
}

} // namespace
