#pragma once
// The certify screen ("公证"): the archive's evidence in pages by kind (one per SIM card's IMEI, the
// recordings, the touch-grid screenshots) under a row of segment titles; a swipe or a segment switches
// the page. Without any page it shows the empty state. Settings opens it by class name.
#include "app/baselib/KelvoScrollPageView.h"
#include "app/identity/ZQCertifyEmptyView.h"
#include "app/identity/ZQCertifyViewModel.h"
#include "app/sharedui/ZQBaseViewController.h"
#include "host/foundation/Signal.h"
#include "host/ui/ScrollView.h"
#include "host/ui/SegmentedTitleControl.h"

#include <memory>

class ZQCertifyController : public ZQBaseViewController, public host::ui::ScrollViewDelegate {
public:
    static constexpr double kSegmentHeight = 44;

    ZQCertifyController();

    host::ui::SegmentedTitleControl* segment();
    KelvoScrollPageView* scrollPage();
    ZQCertifyEmptyView* empty();
    // The area below the bar that holds the segments and the pages.
    host::ui::View* container();
    const ZQCertifyViewModelPtr& viewModel() const { return m_viewModel; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void ui();
    void bind();
    // The problem-report screen.
    void feedBack();

    void scrollViewDidScroll(host::ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(host::ui::ScrollView& scrollView) override;

private:
    void showPages(const std::vector<JsonModelPtr>& pages);

    std::weak_ptr<host::ui::SegmentedTitleControl> m_segment;
    std::weak_ptr<KelvoScrollPageView> m_scrollPage;
    std::weak_ptr<ZQCertifyEmptyView> m_empty;
    std::shared_ptr<host::ui::View> m_container;
    ZQCertifyViewModelPtr m_viewModel;
    std::vector<std::shared_ptr<host::ui::View>> m_pageViews;
    host::ui::Size m_pagesLaidOutFor;
    host::Disposable m_pagesObservation;
};
