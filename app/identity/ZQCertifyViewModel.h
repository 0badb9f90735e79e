#pragma once
// The certify screen's data: the pages the archive answers when the view model is made (SIM pages
// first, then recordings, then touch screenshots), titled for the segments. The answers arrive inside
// the requests, so everything is in place when create() returns. `pages` holds the page objects
// themselves, so a title set after the list was made still reaches the screen.
#include "app/baselib/KelvoBaseModel.h"
#include "app/baselib/KelvoReceiveActionProtocol.h"
#include "app/identity/ZQCertifyRecorderPageModel.h"
#include "app/identity/ZQCertifySimPageModel.h"
#include "app/identity/ZQCertifyTouchPageModel.h"
#include "host/foundation/Signal.h"

#include <functional>
#include <memory>
#include <vector>

class ZQCertifyViewModel : public JsonModelOf<ZQCertifyViewModel, KelvoBaseModel>, public KelvoReceiveActionProtocol {
public:
    // No properties for the mapper: two view models are never equal, so the action store keeps each
    // one as a receiver of its own.
    static const JsonSchema& schema() { return KelvoBaseModel::schema(); }

    // init: bind, then the three page requests.
    static std::shared_ptr<ZQCertifyViewModel> create();

    const ZQCertifyRecorderPageModelPtr& recorderPage() const { return m_recorderPage; }
    void setRecorderPage(ZQCertifyRecorderPageModelPtr page);
    const std::vector<ZQCertifySimPageModelPtr>& simPages() const { return m_simPages; }
    void setSimPages(std::vector<ZQCertifySimPageModelPtr> pages);
    const ZQCertifyTouchPageModelPtr& touchPage() const { return m_touchPage; }
    void setTouchPage(ZQCertifyTouchPageModelPtr page);
    // The pages in display order.
    const std::vector<JsonModelPtr>& pages() const { return m_pages; }

    // The current pages at once, then every new list.
    [[nodiscard]] host::Disposable observePages(std::function<void(const std::vector<JsonModelPtr>&)> handler);

    void handleAction(const std::shared_ptr<KelvoDispatchAction>& action) override;

    void bind();

private:
    void pagesMayHaveChanged();

    ZQCertifyRecorderPageModelPtr m_recorderPage;
    std::vector<ZQCertifySimPageModelPtr> m_simPages;
    ZQCertifyTouchPageModelPtr m_touchPage;
    std::vector<JsonModelPtr> m_pages;
    bool m_bound = false;
    host::Subject<std::vector<JsonModelPtr>> m_pagesChanged;
};

using ZQCertifyViewModelPtr = std::shared_ptr<ZQCertifyViewModel>;
