#include "app/identity/ZQCreateReportApi.h"

#include "app/core/AppSeam.h"
#include "app/core/Util.h"
#include "app/identity/TestReport.h"
#include "app/request/VeltraLogMask.h"
#include "app/request/VeltraRequestOverlays.h"
#include "app/request/VeltraServerConfig.h"
#include "app/request/ZQOSSAuthModel.h"
#include "app/request/ZQOSSAuthStore.h"
#include "host/device/Handset.h"
#include "host/foundation/Log.h"

std::string ZQCreateReportApi::requestUrl() { return getOPTBaseRequestURL() + "create-report"; }

std::optional<nlohmann::json> ZQCreateReportApi::requestArgument()
{
    nlohmann::json body = TestReport().uni_reportParams();

    std::string snapshotUrl;
    if (auto stored = ZQOSSAuthStore::cachedAuthData()) {
        auto auth = JsonModel::fromJson<ZQOSSAuthModel>(*stored);
        if (auth.ok()) {
            // The public address of the object, as the world reads it (not the upload endpoint).
            // Built from the object name each time, so that building the body twice gives one address.
            m_resourceUrl = "https://" + (*auth)->bucketName() + "." +
                            VeltraServerConfig::configuredHosts().objectStorageEndpoint + "/" + (*auth)->folder() + "/" +
                            m_objectName;
            snapshotUrl = m_resourceUrl;
        }
    }
    body["resources"] = nlohmann::json::array(
        {{{"description", "finnal_snapshot"}, {"resourceType", "1"}, {"resourceUrl", snapshotUrl}}});
    host::device::Handset::current().setProximityMonitoringEnabled(false);
    LOG_INFO("qmrb_uni 上传报告：{}", VeltraLogMask::forLogValue(body));
    return body;
}

bool ZQCreateReportApi::saveResult()
{
    LOG_INFO("{}->{}", maskedUrl(), maskedResponse());
    const auto& reportNo = responseValue("data.reportNo");
    // A report number in a reply whose code says failure is not a report: the servers did not accept it.
    if (responseCode() == 200 && !reportNo.is_null()) {
        m_reportNo = reportNo.is_string() ? reportNo.get<std::string>() : reportNo.dump();
        return true;
    }
    AppSeam<VeltraRequestOverlays>::current().showError(
        "code:" + std::to_string(responseCode()) + " " + errorReason().value_or("(null)"), 2.0);
    return false;
}
