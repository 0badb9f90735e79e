/*
 * Registers one reducer for the seven certify routes and handles each of them. Backup routes pass
 * the request's payload model to the archive cache or file the evidence under a report number.
 * Page routes answer with a data action that carries the cached page models and is tagged with the
 * request's identifier.
 */
#include "app/identity/ZQCertifyReducer.h"

#include "app/baselib/KelvoActionDispatcher.h"
#include "app/baselib/KelvoDetectStore.h"
#include "app/baselib/KelvoDispatchDataAction.h"
#include "app/baselib/ZQCertifyEvidence.h"
#include "app/identity/ZQCertifyCache.h"
#include "host/foundation/Log.h"

#include <array>

namespace {

// In the order they are registered.
constexpr std::array<std::string_view, 7> kRoutes = {
    kCertifyBackupRecorderRoute, kCertifyBackupSimCardRoute, kCertifyRecorderPageRoute, kCertifySimCardPageRoute,
    kCertifyBackupReportRoute,   kCertifyBackupScreenTouchRoute, kCertifyScreenTouchPageRoute,
};

// The reply is sent from the route itself and carries the request's identifier, which is empty
// when there is no request.
void answer(std::string_view url, const KelvoRequestActionPtr& request, KelvoPayload payload)
{
    auto action = std::make_shared<KelvoDispatchDataAction>();
    action->setFrom(std::string(url));
    action->setIdentifier(request ? request->identifier() : std::nullopt);
    action->setPayload(std::move(payload));
    KelvoDispatch(action);
}

} // namespace

void ZQCertifyReducer::registerRoutes()
{
    auto& store = KelvoDetectStore::store();
    // Only the first route is checked; if a ZQCertifyReducer already handles it, a second call
    // registers nothing.
    for (const auto& reducer : store.reducers(kRoutes.front(), kKelvoDefaultScope))
        if (std::dynamic_pointer_cast<ZQCertifyReducer>(reducer))
            return;
    auto reducer = std::make_shared<ZQCertifyReducer>();
    for (auto route : kRoutes)
        reducer->registForUrl(route);
}

void ZQCertifyReducer::handleUrl(std::string_view url, const KelvoRequestActionPtr& action)
{
    // Without an action, the cache updates below receive a null model.
    const JsonModelPtr data = action ? action->payload().model() : nullptr;
    if (url == kCertifyBackupRecorderRoute) {
        ZQCertifyCache::updateCertifyRecoderItemModel(data);
    } else if (url == kCertifyBackupSimCardRoute) {
        ZQCertifyCache::updateCertifySimItemModel(data);
    } else if (url == kCertifyBackupScreenTouchRoute) {
        ZQCertifyCache::updateCertifyToucchItemModel(data);
    } else if (url == kCertifyBackupReportRoute) {
        // The report screen sends the number as text; without a usable one there is nothing to file
        // the evidence under.
        if (!action || !action->data().is_string() || action->data().get_ref<const std::string&>().empty()) {
            LOG_INFO("certify archive: report backup without a report number, nothing done");
            return;
        }
        ZQCertifyCache::backupWithReportNum(action->data().get_ref<const std::string&>());
    } else if (url == kCertifyRecorderPageRoute) {
        answer(url, action, KelvoPayload(ZQCertifyCache::certifyRecorderPageModel()));
    } else if (url == kCertifyScreenTouchPageRoute) {
        answer(url, action, KelvoPayload(ZQCertifyCache::certifyTouchPageModel()));
    } else if (url == kCertifySimCardPageRoute) {
        auto pages = ZQCertifyCache::certifySimPageModels();
        // With no SIM pages cached, the answer carries an empty payload.
        answer(url, action, pages ? KelvoPayload::list(*pages) : KelvoPayload());
    }
}
