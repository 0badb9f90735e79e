/*
 * Collects the certify screen's pages from the action store. create binds, then requests the SIM,
 * recorder and touch routes with the model as receiver. handleAction stores each answer by its
 * source route and titles it. After bind, every setter rebuilds m_pages and sends the list to
 * subscribers.
 */
#include "app/identity/ZQCertifyViewModel.h"

#include "app/baselib/KelvoDispatchDataAction.h"
#include "app/baselib/KelvoRedux.h"
#include "app/baselib/ZQCertifyEvidence.h"
#include "app/sharedui/ZQBundle.h"

std::shared_ptr<ZQCertifyViewModel> ZQCertifyViewModel::create()
{
    auto model = std::make_shared<ZQCertifyViewModel>();
    model->bind();
    auto requester = std::static_pointer_cast<KelvoReceiveActionProtocol>(model);
    KelvoRedux::requestForUrl(requester, kCertifySimCardPageRoute);
    KelvoRedux::requestForUrl(requester, kCertifyRecorderPageRoute);
    KelvoRedux::requestForUrl(requester, kCertifyScreenTouchPageRoute);
    return model;
}

void ZQCertifyViewModel::bind()
{
    // m_bound is set before the rebuild so that a first list is sent; setters called earlier only
    // store their page.
    m_bound = true;
    pagesMayHaveChanged();
}

void ZQCertifyViewModel::setRecorderPage(ZQCertifyRecorderPageModelPtr page)
{
    m_recorderPage = std::move(page);
    pagesMayHaveChanged();
}

void ZQCertifyViewModel::setSimPages(std::vector<ZQCertifySimPageModelPtr> pages)
{
    m_simPages = std::move(pages);
    pagesMayHaveChanged();
}

void ZQCertifyViewModel::setTouchPage(ZQCertifyTouchPageModelPtr page)
{
    m_touchPage = std::move(page);
    pagesMayHaveChanged();
}

void ZQCertifyViewModel::pagesMayHaveChanged()
{
    if (!m_bound)
        return;
    // Null SIM entries are copied as they are; only a null recorder or touch page is left out.
    std::vector<JsonModelPtr> pages(m_simPages.begin(), m_simPages.end());
    if (m_recorderPage)
        pages.push_back(m_recorderPage);
    if (m_touchPage)
        pages.push_back(m_touchPage);
    m_pages = std::move(pages);
    m_pagesChanged.sendNext(m_pages);
}

host::Disposable ZQCertifyViewModel::observePages(std::function<void(const std::vector<JsonModelPtr>&)> handler)
{
    // The handler gets the current list first, then the subscription delivers every later one.
    handler(m_pages);
    return m_pagesChanged.subscribe(std::move(handler));
}

void ZQCertifyViewModel::handleAction(const std::shared_ptr<KelvoDispatchAction>& action)
{
    auto answer = std::dynamic_pointer_cast<KelvoDispatchDataAction>(action);
    if (!answer || !answer->from())
        return;
    const std::string& from = *answer->from();
    if (from == kCertifySimCardPageRoute) {
        // A payload that is not a list of SIM pages gives no SIM pages.
        setSimPages(answer->payload().modelsAs<ZQCertifySimPageModel>().value_or(std::vector<ZQCertifySimPageModelPtr>{}));
        // Titles are set after setSimPages has sent the list, but m_pages holds the same objects,
        // so two pages show as SIM1 and SIM2.
        for (std::size_t i = 0; i < m_simPages.size(); ++i)
            if (m_simPages[i])
                m_simPages[i]->setTitle("SIM" + std::to_string(i + 1));
    } else if (from == kCertifyRecorderPageRoute) {
        setRecorderPage(answer->payload().modelAs<ZQCertifyRecorderPageModel>());
        if (m_recorderPage)
            m_recorderPage->setTitle(ZQLocalized("录音"));
    } else if (from == kCertifyScreenTouchPageRoute) {
        setTouchPage(answer->payload().modelAs<ZQCertifyTouchPageModel>());
        if (m_touchPage)
            m_touchPage->setTitle(ZQLocalized("触摸"));
    }
}
