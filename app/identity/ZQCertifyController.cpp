/*
 * Builds the certify screen under the navigation bar and shows one child page for each page model
 * that the view model publishes. viewDidLoad runs ui() and then bind(). ui() constrains the
 * container, the segment row on top of it and the paging view under that. bind() subscribes to the
 * view model's pages and hands each list to showPages, which makes a child controller per known
 * model, sets the segment titles and gives the page views to the paging view. A segment tap
 * scrolls the pages, and a settled swipe selects the matching segment.
 */
#include "app/identity/ZQCertifyController.h"

#include "app/identity/ZQCertifyRecorderController.h"
#include "app/identity/ZQCertifyScreenTouchViewController.h"
#include "app/identity/ZQCertifySimController.h"
#include "app/sharedui/ZQBundle.h"
#include "app/telemetry/ZQErrorReportViewController.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/NavigationController.h"

using namespace host::ui;

ZQCertifyController::ZQCertifyController() : m_viewModel(ZQCertifyViewModel::create()) {}

// Held weakly because the container's subviews keep it alive; if it has been released, a new
// control is made and added again.
SegmentedTitleControl* ZQCertifyController::segment()
{
    if (auto control = m_segment.lock())
        return control.get();
    auto control = std::make_shared<SegmentedTitleControl>();
    control->setAccessibilityIdentifier("certifySegment");
    // Owned by the view hierarchy from the start.
    container()->addSubview(control);
    m_segment = control;
    return control.get();
}

KelvoScrollPageView* ZQCertifyController::scrollPage()
{
    if (auto pages = m_scrollPage.lock())
        return pages.get();
    // Starts with an empty frame; its real size comes from the constraints set in ui().
    auto pages = std::make_shared<KelvoScrollPageView>(Rect{}, 1);
    pages->setAccessibilityIdentifier("certifyPages");
    container()->addSubview(pages);
    m_scrollPage = pages;
    return pages.get();
}

// Added to view() rather than to the container, so once constrained it covers the segments and the
// pages together.
ZQCertifyEmptyView* ZQCertifyController::empty()
{
    if (auto view = m_empty.lock())
        return view.get();
    auto empty = std::make_shared<ZQCertifyEmptyView>();
    empty->setAccessibilityIdentifier("certifyEmpty");
    view()->addSubview(empty);
    m_empty = empty;
    return empty.get();
}

View* ZQCertifyController::container()
{
    // Unlike the other parts, the container is held strongly and made once, on the first call.
    if (!m_container) {
        m_container = std::make_shared<View>();
        view()->addSubview(m_container);
    }
    return m_container.get();
}

void ZQCertifyController::viewDidLoad()
{
    ZQBaseViewController::viewDidLoad();
    // The order puts the views and their constraints in place before any page list arrives through
    // bind().
    ui();
    bind();
}

void ZQCertifyController::ui()
{
    view()->setBackgroundColor(Color::white());
    navTitleLabel()->setText(ZQLocalized("公证"));
    leftBtn()->setImage(imageNamed("nav_black_back"));
    rightBtn()->setTitle(ZQLocalized("问题上报"));
    rightBtn()->setTitleColor(Color::fromRgb(0x64739C));
    rightBtn()->titleLabel()->setFont(Font::system(14));
    // The blocks capture the controller weakly, so the views they are attached to never keep the
    // controller alive.
    std::weak_ptr<ZQCertifyController> weak = sharedAs<ZQCertifyController>();
    rightBtn()->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->feedBack();
    });

    // The container starts one navigation-bar height below the top of the view, leaving the bar
    // uncovered.
    const double navHeight = getNavHeight();
    makeConstraints(*container(), [&](ConstraintMaker& make) {
        make.left().right().bottom().equalTo(view());
        make.top().equalTo(view()).offset(navHeight);
    });

    auto* control = segment();
    control->setBorderColor(Color::fromRgb(0xEEEEEE));
    control->setIndicatorColor(Color::fromRgb(0x5772FF));
    control->setTitleFont(Font::system(16), ControlStates::Selected);
    control->setTitleColor(Color::fromRgb(0x5772FF), ControlStates::Selected);
    control->setTitleFont(Font::system(16), ControlStates::Normal);
    control->setTitleColor(Color::fromRgb(0x333333), ControlStates::Normal);
    // A segment index is passed to the paging view as its unsigned page index and scrolled to with
    // animation.
    control->setIndexChangeBlock([weak](int index) {
        if (auto self = weak.lock())
            self->scrollPage()->scrollToIndex(static_cast<std::uint64_t>(index), true);
    });
    makeConstraints(*control, [&](ConstraintMaker& make) {
        make.top().left().right().equalTo(m_container);
        make.height().equalTo(kSegmentHeight);
    });

    auto* pages = scrollPage();
    // With the controller as delegate, scrollViewDidScroll and scrollViewDidEndDecelerating below
    // receive the paging view's scrolls.
    pages->setScrollDelegate(std::static_pointer_cast<ScrollViewDelegate>(sharedAs<ZQCertifyController>()));
    makeConstraints(*pages, [&](ConstraintMaker& make) {
        make.top().equalTo(control->bottomAnchor());
        make.left().right().bottom().equalTo(m_container);
    });
    // The container and its subviews were added after the navigation view, so the bar is raised
    // back above them.
    view()->bringSubviewToFront(navView().get());
}

void ZQCertifyController::bind()
{
    std::weak_ptr<ZQCertifyController> weak = sharedAs<ZQCertifyController>();
    // The subscription is kept in m_pagesObservation for as long as the controller holds it.
    m_pagesObservation = m_viewModel->observePages([weak](const std::vector<JsonModelPtr>& pages) {
        if (auto self = weak.lock())
            self->showPages(pages);
    });
}

void ZQCertifyController::showPages(const std::vector<JsonModelPtr>& pages)
{
    // The empty view is made and constrained only once, on the first empty list; later empty lists
    // reuse the existing view.
    if (pages.empty() && !m_empty.lock()) {
        auto* emptyView = empty();
        const double navHeight = getNavHeight();
        makeConstraints(*emptyView, [&](ConstraintMaker& make) {
            make.left().right().bottom().equalTo(view());
            make.top().equalTo(view()).offset(navHeight);
        });
    }
    std::vector<std::string> titles;
    std::vector<std::shared_ptr<View>> views;
    for (const auto& page : pages) {
        std::shared_ptr<ViewController> controller;
        std::optional<std::string> title;
        // Each model kind picks its page controller, and unknown kinds are skipped, so titles and
        // views stay in the same order and count.
        if (auto sim = std::dynamic_pointer_cast<ZQCertifySimPageModel>(page)) {
            auto c = std::make_shared<ZQCertifySimController>();
            c->setPage(sim);
            title = sim->title();
            controller = c;
        } else if (auto recorder = std::dynamic_pointer_cast<ZQCertifyRecorderPageModel>(page)) {
            auto c = std::make_shared<ZQCertifyRecorderController>();
            c->setPage(recorder);
            title = recorder->title();
            controller = c;
        } else if (auto touch = std::dynamic_pointer_cast<ZQCertifyTouchPageModel>(page)) {
            auto c = std::make_shared<ZQCertifyScreenTouchViewController>();
            c->setPage(touch);
            title = touch->title();
            controller = c;
        } else {
            continue;
        }
        views.push_back(controller->view());
        addChildViewController(controller);
        // A page without a title gets an empty segment title, which keeps it aligned with its
        // view.
        titles.push_back(title.value_or(""));
    }
    // If no model is known, the segments and pages keep what they showed before.
    if (!titles.empty())
        segment()->setTitles(titles);
    if (!views.empty()) {
        m_pageViews = views;
        // Layout runs first so the paging view has its constrained frame when it sizes the pages;
        // that size is recorded for viewDidLayoutSubviews.
        view()->layoutIfNeeded();
        scrollPage()->setViews(views);
        m_pagesLaidOutFor = scrollPage()->frame().size;
    }
}

void ZQCertifyController::viewDidLayoutSubviews()
{
    ZQBaseViewController::viewDidLayoutSubviews();
    // The paging view sizes its pages when they are set: set them again once its frame has changed
    // (the screen's first layout in its window).
    if (m_pageViews.empty() || !m_scrollPage.lock())
        return;
    const Size size = scrollPage()->frame().size;
    // For example, pages set at 375x500 and laid out at 375x600 are set again, and a selected
    // index above 0 is scrolled back to without animation.
    if (size.width == m_pagesLaidOutFor.width && size.height == m_pagesLaidOutFor.height)
        return;
    m_pagesLaidOutFor = size;
    scrollPage()->setViews(m_pageViews);
    const int index = segment()->selectedIndex();
    if (index > 0)
        scrollPage()->scrollToIndex(static_cast<std::uint64_t>(index), false);
}

void ZQCertifyController::feedBack()
{
    // Without a navigation controller the tap does nothing.
    if (navigationController())
        navigationController()->pushViewController(std::make_shared<ZQErrorReportViewController>(), true);
}

void ZQCertifyController::scrollViewDidScroll(ScrollView& scrollView)
{
    // The pages move only sideways.
    if (scrollView.contentOffset().y > 0)
        scrollView.setContentOffset(Point{scrollView.contentOffset().x, 0});
}

void ZQCertifyController::scrollViewDidEndDecelerating(ScrollView&)
{
    // Once a swipe settles, the segment follows the page the paging view reports.
    segment()->setSelectedIndex(static_cast<int>(scrollPage()->currentIndex()));
}
