/*
 * Builds the home tiles once, at construction, and later updates their status by tile type. The
 * station and mirror tiles are added only when the stored channel parameters switch them on, and
 * they start in Checking. checkSupport runs one request per check and writes Available,
 * Unavailable or NetworkFailed into every tile of that type. It holds the view model only weakly,
 * so an answer that arrives after the view model is gone is dropped.
 */
#include "app/shell/ZQHomeViewModel.h"

#include "app/core/DataManager.h"
#include "app/core/LocalizedText.h"
#include "app/core/Util.h"
#include "app/core/ZQChannelParams.h"
#include "app/request/ZQSupportAIApi.h"
#include "app/request/ZQSupportMirrorApi.h"

namespace {

// This returns null when no version information is stored yet, so both entry checks below then
// read as off.
ZQChannelParamsPtr channelParameters()
{
    auto info = DataManager::sharedInstance().getVersionInfoModel();
    return info ? info->channelParameters() : nullptr;
}

// Every tile gets the same disabled picture name. The two optional texts stay empty for tiles that
// are never checked.
ZQHomeFunctionItemModelPtr tile(std::int32_t type, std::int32_t status, std::string title, std::string pic,
                                std::string targetClass, std::string disableDesc = {}, std::string checkAbleDesc = {})
{
    auto item = std::make_shared<ZQHomeFunctionItemModel>();
    item->type = type;
    item->status = status;
    item->title = std::move(title);
    item->pic = std::move(pic);
    item->disablePic = "item_abnormal";
    item->targetClass = std::move(targetClass);
    item->disableDesc = std::move(disableDesc);
    item->checkAbleDesc = std::move(checkAbleDesc);
    return item;
}

} // namespace

bool ZQHomeViewModel::hasTarvoEntry()
{
    auto params = channelParameters();
    return params && ZQChannelParams::isOn(params->hasTarvoEntry());
}

bool ZQHomeViewModel::hasMirrorEntry()
{
    auto params = channelParameters();
    return params && ZQChannelParams::isOn(params->hasMirrorEntry());
}

// The push order is the grid order: quality check, the station tile if it is on, screen display,
// then the mirror tile if it is on. With both switches off, the list holds two tiles.
ZQHomeViewModel::ZQHomeViewModel()
{
    using namespace HomeFunctionType;
    using namespace HomeFunctionStatus;
    m_functionItems.push_back(tile(QualityCheck, Available, localizedText("质量检测"), "quality_check",
                                   "ZQQualityCheckController"));
    if (hasTarvoEntry())
        m_functionItems.push_back(tile(Station, Checking, localizedText("Tarvo质检"), "roboter", "ScanCodeViewController",
                                       localizedText("Tarvo不可用"), localizedText("网络失败点击重试")));
    m_functionItems.push_back(tile(ScreenDisplay, Available, localizedText("屏幕显示"), "screendisplay",
                                   "CheckDisplayViewController"));
    if (hasMirrorEntry())
        m_functionItems.push_back(tile(Mirror, Checking, localizedText("Lumara"), "item_lumora",
                                       "ZQMirrorCheckViewController", localizedText("Lumara不可用"),
                                       localizedText("网络失败点击重试")));
}

// This sets every tile of that type, not just the first one. A type that no tile has changes
// nothing.
void ZQHomeViewModel::changeItemWithType(std::int32_t type, std::int32_t status)
{
    for (auto& item : m_functionItems)
        if (item->type == type)
            item->status = status;
}

void ZQHomeViewModel::checkSupport(std::int32_t type, const std::shared_ptr<VeltraBaseApi>& api,
                                   std::function<void()> completion, std::function<void()> begin)
{
    changeItemWithType(type, HomeFunctionStatus::Checking);
    if (begin)
        begin();
    // The view model is held weakly, so a request still running does not keep it alive. Once it is
    // released, answered returns without calling completion.
    std::weak_ptr<ZQHomeViewModel> weak = sharedAs<ZQHomeViewModel>();
    auto answered = [weak, completion, type](std::int32_t status) {
        auto self = weak.lock();
        if (!self)
            return;
        self->changeItemWithType(type, status);
        if (completion)
            completion();
    };
    api->start(
        [answered](VeltraBaseApi& request) {
            // saveResult decides between Available and Unavailable. Only the failure callback
            // gives NetworkFailed.
            answered(request.saveResult() ? HomeFunctionStatus::Available : HomeFunctionStatus::Unavailable);
        },
        [answered](VeltraBaseApi&) { answered(HomeFunctionStatus::NetworkFailed); });
}

void ZQHomeViewModel::checkRebotSupport(std::function<void()> completion, std::function<void()> begin)
{
    checkSupport(HomeFunctionType::Station, std::make_shared<ZQSupportAIApi>(), std::move(completion), std::move(begin));
}

void ZQHomeViewModel::checkMirrorSupport(std::function<void()> completion, std::function<void()> begin)
{
    // The product id is the stored value under the key product_id.
    checkSupport(HomeFunctionType::Mirror, ZQSupportMirrorApi::initWithProductId(Util::deIntValueForKey("product_id")),
                 std::move(completion), std::move(begin));
}
