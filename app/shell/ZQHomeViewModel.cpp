#include "app/shell/ZQHomeViewModel.h"

#include "app/core/DataManager.h"
#include "app/core/LocalizedText.h"
#include "app/core/Util.h"
#include "app/core/ZQChannelParams.h"
#include "app/core/request/ZQSupportAIApi.h"
#include "app/core/request/ZQSupportMirrorApi.h"

namespace {

ZQChannelParamsPtr channelParameters()
{
    auto info = DataManager::sharedInstance().getVersionInfoModel();
    return info ? info->channelParameters() : nullptr;
}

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

ZQHomeViewModel::ZQHomeViewModel()
{
    using namespace HomeFunctionType;
    using namespace HomeFunctionStatus;
    m_functionItems.push_back(tile(QualityCheck, Available, localizedText("质量检测"), "quality_check",
                                   "ZQQualityCheckController"));
    if (hasTarvoEntry())
        m_functionItems.push_back(tile(Station, Checking, "Tarvo质检", "roboter", "ScanCodeViewController",
                                       "Tarvo不可用", "网络失败点击重试"));
    m_functionItems.push_back(tile(ScreenDisplay, Available, localizedText("屏幕显示"), "screendisplay",
                                   "CheckDisplayViewController"));
    if (hasMirrorEntry())
        m_functionItems.push_back(tile(Mirror, Checking, localizedText("Lumara"), "item_lumora",
                                       "ZQMirrorCheckViewController", "Lumara不可用", "网络失败点击重试"));
}

void ZQHomeViewModel::changeItemWithType(std::int32_t type, std::int32_t status)
{
    for (auto& item : m_functionItems)
        if (item->type == type)
            item->status = status;
}

void ZQHomeViewModel::checkRebotSupport(std::function<void()> completion, std::function<void()> begin)
{
    auto api = std::make_shared<ZQSupportAIApi>();
    changeItemWithType(HomeFunctionType::Station, HomeFunctionStatus::Checking);
    if (begin)
        begin();
    std::weak_ptr<ZQHomeViewModel> weak = sharedAs<ZQHomeViewModel>();
    api->start(
        [weak, completion](VeltraBaseApi& request) {
            auto self = weak.lock();
            if (!self)
                return;
            self->changeItemWithType(HomeFunctionType::Station, request.saveResult() ? HomeFunctionStatus::Available
                                                                                    : HomeFunctionStatus::Unavailable);
            if (completion)
                completion();
        },
        [weak, completion](VeltraBaseApi&) {
            auto self = weak.lock();
            if (!self)
                return;
            self->changeItemWithType(HomeFunctionType::Station, HomeFunctionStatus::NetworkFailed);
            if (completion)
                completion();
        });
}

void ZQHomeViewModel::checkMirrorSupport(std::function<void()> completion, std::function<void()> begin)
{
    auto api = ZQSupportMirrorApi::initWithProductId(Util::deIntValueForKey("product_id"));
    changeItemWithType(HomeFunctionType::Mirror, HomeFunctionStatus::Checking);
    if (begin)
        begin();
    std::weak_ptr<ZQHomeViewModel> weak = sharedAs<ZQHomeViewModel>();
    api->start(
        [weak, completion](VeltraBaseApi& request) {
            auto self = weak.lock();
            if (!self)
                return;
            self->changeItemWithType(HomeFunctionType::Mirror, request.saveResult() ? HomeFunctionStatus::Available
                                                                                   : HomeFunctionStatus::Unavailable);
            if (completion)
                completion();
        },
        [weak, completion](VeltraBaseApi&) {
            auto self = weak.lock();
            if (!self)
                return;
            self->changeItemWithType(HomeFunctionType::Mirror, HomeFunctionStatus::NetworkFailed);
            if (completion)
                completion();
        });
}
