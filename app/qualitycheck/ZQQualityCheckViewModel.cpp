/*
 * Runs the quality-check list. It builds item models from the items DataManager says need testing,
 * starts them one at a time and turns each verdict into the next step. resume picks the first
 * untested row, and checkItemAt marks it under test, refreshes the screen and emits a start
 * request on m_checkItemSignal. The test reports back through testService, uiViewController or
 * cancelTest, which send on m_callBackSignal; bind routes that to afterCallback, which refreshes
 * and calls resume again while m_checking is on. mainButton reads the counts to start, pause,
 * continue, hand over to the station or ask for the report. These paths share m_checking,
 * m_currentItem and m_runningTest.
 */
#include "app/qualitycheck/ZQQualityCheckViewModel.h"

#include "app/core/AppBaseViewController.h"
#include "app/core/BaseTestService.h"
#include "app/core/DataManager.h"
#include "app/core/ImageCategory.h"
#include "app/core/LocalizedText.h"
#include "app/core/Util.h"
#include "app/request/OSSUploadManager.h"
#include "app/request/UploadImageResultModel.h"
#include "app/sharedui/StringCategoryAdditions.h"
#include "app/sharedui/ViewCategory.h"
#include "app/sharedui/WindowCategory.h"
#include "app/station/ZQStationNotifications.h"
#include "app/telemetry/ZQSensorManager.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/NotificationCenter.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/AlertController.h"
#include "host/ui/ViewController.h"
#include "host/ui/TableView.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

namespace {

// Finds the key of whatever reported a verdict, either a service or a test screen. Any other
// sender, or one without an item or key, yields an empty key.
std::string keyOf(const std::shared_ptr<host::Object>& sender)
{
    BaseTestItemPtr item;
    if (auto service = std::dynamic_pointer_cast<BaseTestService>(sender))
        item = service->testItem();
    else if (auto screen = std::dynamic_pointer_cast<AppBaseViewController>(sender))
        item = screen->testItem();
    return item && item->jsonKey() ? *item->jsonKey() : std::string();
}

// The report leaves out the items named in "filterArray"; a stored value that is not an array starts afresh.
void addToFilterArray(const std::string& key)
{
    auto filter = Util::arrayForKey("filterArray").value_or(nlohmann::json::array());
    if (!filter.is_array())
        filter = nlohmann::json::array();
    // Each key is stored once, however often its item is left out.
    if (std::find(filter.begin(), filter.end(), nlohmann::json(key)) == filter.end())
        filter.push_back(key);
    Util::saveForKeyWithArray("filterArray", filter);
}

bool titleContains(const AppBaseViewController& screen, std::string_view part)
{
    const auto& item = screen.testItem();
    return item && item->title() && item->title()->find(part) != std::string::npos;
}

} // namespace

ZQQualityCheckViewModel::ZQQualityCheckViewModel() { setClassName("ZQQualityCheckViewModel"); }

ZQQualityCheckViewModel::~ZQQualityCheckViewModel() = default;

// The list is built before bind wires the subjects. bind keeps only weak references, so the
// subscriptions never keep the model alive.
std::shared_ptr<ZQQualityCheckViewModel> ZQQualityCheckViewModel::initWithNewFlow(bool isTarvoNewFlow)
{
    auto model = std::make_shared<ZQQualityCheckViewModel>();
    model->m_isTarvoNewFlow = isTarvoNewFlow;
    model->initCheckItems();
    model->bind();
    return model;
}

void ZQQualityCheckViewModel::bind()
{
    std::weak_ptr<ZQQualityCheckViewModel> weak = self();
    m_subscriptions.add(m_callBackSignal.subscribe([weak](const std::optional<ZQCheckCallBack>& value) {
        if (auto self = weak.lock())
            self->afterCallback(value);
    }));
    m_subscriptions.add(m_btnClickObserver.subscribe([weak](const std::nullptr_t&) {
        if (auto self = weak.lock())
            self->mainButton();
    }));
    m_subscriptions.add(m_recheckObserver.subscribe([weak](const std::nullptr_t&) {
        if (auto self = weak.lock())
            self->recheck();
    }));
    m_subscriptions.add(m_completeSignal.subscribe([weak](const ZQRobotNotiModelPtr& notice) {
        if (auto self = weak.lock())
            self->stationFinish(notice);
    }));
}

void ZQQualityCheckViewModel::initCheckItems()
{
    auto items = DataManager::sharedInstance().getNeedTestItems().value_or(std::vector<BaseTestItemPtr>{});
    std::vector<BaseTestItemPtr> ordered;
    m_nonsupportTarvoCount = 0;
    if (!m_isTarvoNewFlow) {
        ordered = items;
    } else {
        const auto supported = Util::deArrayForKey("AI_SUPPORT_ITEMS");
        const bool screenBroken = Util::deIntValueForKey("ScreenBrokenValue") == 2;
        std::vector<BaseTestItemPtr> phonePart;
        std::vector<BaseTestItemPtr> stationPart;
        for (const auto& item : items) {
            // Null items are dropped only in the station flow; the plain flow keeps the list
            // exactly as given.
            if (!item)
                continue;
            const auto id = item->appTestId();
            bool station = Util::isObject(nlohmann::json(id), supported);
            // A cracked screen cannot go under the station's touch robot.
            if (screenBroken && (id == 1 || id == 512))
                station = false;
            (station ? stationPart : phonePart).push_back(item);
        }
        // Phone-only items go first and m_nonsupportTarvoCount counts them. For example, [A
        // station, B phone, C station] becomes B, A, C with a count of 1, so the first phase ends
        // when exactly one row is checked.
        ordered = phonePart;
        ordered.insert(ordered.end(), stationPart.begin(), stationPart.end());
        m_nonsupportTarvoCount = static_cast<std::int64_t>(phonePart.size());
        LOG_INFO("不支持的数量：{}", m_nonsupportTarvoCount);
    }
    m_checkItems.clear();
    for (const auto& item : ordered)
        m_checkItems.push_back(ZQQualityCheckItemModel::initWithData(item));
}

// The item under test counts, because status() reports Checking for it: 3 finished rows plus one
// running give 4.
std::int64_t ZQQualityCheckViewModel::checkedItemCount() const
{
    return std::count_if(m_checkItems.begin(), m_checkItems.end(),
                         [](const auto& item) { return item->status() != kQCStatusUntested; });
}

void ZQQualityCheckViewModel::sortCheckItems()
{
    // Every row with a status moves in front of the untested ones, and the order inside each group
    // is kept.
    std::stable_partition(m_checkItems.begin(), m_checkItems.end(),
                          [](const auto& item) { return item->status() != kQCStatusUntested; });
}

std::vector<BaseTestItemPtr> ZQQualityCheckViewModel::checkItemData() const
{
    std::vector<BaseTestItemPtr> out;
    for (const auto& item : m_checkItems)
        out.push_back(item->data());
    return out;
}

void ZQQualityCheckViewModel::sendRefresh(std::int64_t index)
{
    ZQQualityCheckItemStatusModel status;
    status.checking = m_checking;
    status.checkedItemCount = checkedItemCount();
    status.stepCount = static_cast<std::int64_t>(m_checkItems.size());
    status.checkItemIndex = index;
    status.isTarvoNewFlow = m_isTarvoNewFlow;
    status.nonSupportCount = m_nonsupportTarvoCount;
    m_refreshSignal.sendNext(status);
}

void ZQQualityCheckViewModel::checkItemAt(std::size_t index, const nlohmann::json& robotData)
{
    // An index past the end is ignored. The row is marked Checking before the refresh, so the
    // screen shows its spinner and already counts it. A row without data sends a notice with no
    // class and no item.
    if (index >= m_checkItems.size())
        return;
    // The total run time starts only when the automatic run starts at row 0, not when row 0 is
    // tapped alone.
    if (index == 0 && m_checking)
        ZQSensorManager::shareManager().recordTotalBeginTime();
    m_currentItem = m_checkItems[index];
    m_currentItem->setStatus(kQCStatusChecking);
    sendRefresh(static_cast<std::int64_t>(index));

    auto notice = std::make_shared<ZQQualityCheckItemNotiModel>();
    if (const auto& data = m_currentItem->data()) {
        notice->targetClass = data->testControllerClazz().value_or("");
        notice->checkItemType = 0;
        notice->data = data;
        notice->robotData = robotData;
        LOG_INFO("开始检测{}", notice->targetClass);
    }
    notice->processType = m_checking ? 1 : 0;
    notice->checkItemIndex = static_cast<std::int64_t>(index);
    notice->stepCount = static_cast<std::int64_t>(m_checkItems.size());
    m_checkItemSignal.sendNext(notice);
    if (const auto& data = m_checkItems[index]->data())
        ZQSensorManager::shareManager().recordBeginTime(data);
}

void ZQQualityCheckViewModel::checkSingleItemAt(std::size_t index, const nlohmann::json& robotData)
{
    checkItemAt(index, robotData);
}

void ZQQualityCheckViewModel::conntineCheck()
{
    // This does the same as the main button's continue, and also sets m_isManual.
    m_isManual = true;
    m_checking = true;
    resume();
}

void ZQQualityCheckViewModel::resume()
{
    if (!m_checking) {
        LOG_INFO("当前不在自动检测中");
        return;
    }
    if (m_checkItems.empty()) {
        // Nothing to run: the run must not go on, or it would hand out an empty report.
        LOG_WARN("没有检测项，不开始检测");
        m_checking = false;
        sendRefresh(0);
        return;
    }
    // Picks the first untested row; when none is left, index stays 0.
    std::size_t index = 0;
    for (std::size_t i = 0; i < m_checkItems.size(); ++i) {
        if (m_checkItems[i]->status() == kQCStatusUntested) {
            index = i;
            break;
        }
    }
    index = std::min(index, m_checkItems.size() - 1);
    auto item = m_checkItems[index];
    // A hidden row is not started. passHiddenItem stores a pass and sends a callback, and
    // afterCallback calls resume again, so consecutive hidden rows are passed one after another
    // until a visible one starts.
    if (!item->shouldHidden()) {
        checkItemAt(index);
        return;
    }
    passHiddenItem(item);
}

void ZQQualityCheckViewModel::markPassed(const std::string& key)
{
    DataManager::sharedInstance().recordVerdict(key, kTestResultNormal, TestResultType::Test);
}

void ZQQualityCheckViewModel::passHiddenItem(const ZQQualityCheckItemModelPtr& item)
{
    // Every hidden row ends with a stored Normal verdict. A key containing PressFeeling also gets
    // a list snapshot half a second later. WarrantyStatus and isiCloudLogOut stay in the report,
    // and every other key goes to filterArray so the report leaves it out.
    const std::string key = item->data() && item->data()->jsonKey() ? *item->data()->jsonKey() : std::string();
    if (key.find("PressFeeling") != std::string::npos) {
        markPassed(key);
        std::weak_ptr<ZQQualityCheckViewModel> weak = self();
        host::DispatchQueue::main().after(host::Seconds(0.5), [weak] {
            if (auto self = weak.lock())
                self->snapshootWithKey("PressFeeling");
        });
    } else if (key == "WarrantyStatus" || key == "isiCloudLogOut") {
        markPassed(key);
    } else {
        addToFilterArray(key);
        markPassed(key);
    }
    m_callBackSignal.sendNext(std::nullopt);
}

void ZQQualityCheckViewModel::popToTarget()
{
    if (auto target = m_target.lock())
        target->popBackToTarget();
}

void ZQQualityCheckViewModel::afterCallback(const std::optional<ZQCheckCallBack>& value)
{
    if (value) {
        std::string result = value->result ? std::to_string(*value->result) : std::string("(null)");
        LOG_INFO("{}已检测, 结果：{}", keyOf(value->sender), result);
    }
    const auto count = static_cast<std::int64_t>(m_checkItems.size());
    // These blocks are not exclusive. When every row is phone-only, the checked count reaches both
    // the phone-only count and the total at once, and both blocks run.
    if (m_isTarvoNewFlow && checkedItemCount() == m_nonsupportTarvoCount) {
        m_checking = false;
        checkCompleted();
        popToTarget();
        showSimRemoveAlert();
    }
    if (checkedItemCount() == count) {
        m_checking = false;
        popToTarget();
    }
    // The storage credentials are fetched when the run is four rows from the end: with 20 rows,
    // when 16 are checked.
    if (checkedItemCount() + 4 == count)
        getOSSAuthInfo();

    // The row to refresh is the last one whose title and has-data state match the current item, so
    // with duplicate titles the later row wins. It is 0 when there is no current item.
    std::int64_t row = 0;
    if (m_currentItem) {
        const std::string& title = m_currentItem->title();
        for (std::size_t i = 0; i < m_checkItems.size(); ++i)
            if (m_checkItems[i]->title() == title && (m_checkItems[i]->data() != nullptr) == (m_currentItem->data() != nullptr))
                row = static_cast<std::int64_t>(i);
    }
    if (count > 0)
        row = std::min(row, count - 1);
    sendRefresh(row);
    // resume returns at once when a block above, a pause or a cancel has turned m_checking off.
    resume();
}

bool ZQQualityCheckViewModel::runningTestIsGone() const
{
    auto test = m_runningTest.lock();
    if (!test)
        return true;
    // A service works until it delivers (it may be waiting for the operator's return from the
    // settings); it is gone only when a newer test took the live slot from it without a verdict.
    if (auto service = std::dynamic_pointer_cast<BaseTestService>(test))
        return BaseTestService::liveService() != service;
    return false;
}

void ZQQualityCheckViewModel::mainButton()
{
    const auto count = static_cast<std::int64_t>(m_checkItems.size());
    const auto checked = checkedItemCount();
    // The order of checks is station hand-over, pause, start or continue, then report. In the
    // station flow the button hands over once exactly the phone-only rows are checked, whether or
    // not the run is on. TarvoSelected and checkCompleted are done before the screen is created,
    // so they stay done even when that screen is unavailable.
    if (m_isTarvoNewFlow && checked == m_nonsupportTarvoCount) {
        LOG_INFO("点击Tarvo检测");
        Util::saveForKeyWithBoolValue("TarvoSelected", true);
        checkCompleted();
        m_refreshFooterSignal.sendNext(nullptr);
        auto target = m_target.lock();
        auto screen = host::ClassRegistry::shared().create<host::ui::ViewController>(std::string(kDeviceIpQrViewControllerClass));
        if (!screen) {
            LOG_ERROR("{} is not available in this build", kDeviceIpQrViewControllerClass);
            return;
        }
        if (target)
            target->pushAboveTarget(screen);
        return;
    }
    // The item under test counts as checked; while it runs the list is not done, even when it is the
    // last one, so the button pauses or continues instead of asking for a report.
    const bool underTest = m_currentItem && m_currentItem->status() == kQCStatusChecking;
    // For example, take 10 rows all counted with the last still under test: underTest keeps the
    // button on pause or continue. Pausing only clears m_checking. The running test goes on, and
    // its callback refreshes without starting another row.
    if (m_checking && (checked < count || underTest)) {
        LOG_INFO("点击暂停检测");
        m_checking = false;
        ZQSensorManager::shareManager().setIsShouldUploadDuration(false);
        return;
    }
    if (!m_checking && (checked < count || underTest)) {
        LOG_INFO("开始/继续检测");
        if (m_currentItem && m_currentItem->status() == kQCStatusChecking) {
            // A tap is ignored while the item's test is still alive.
            if (!runningTestIsGone()) {
                LOG_INFO("currentItem checking");
                return;
            }
            // The item's test ended without a verdict (a service that lost the slot has been stopped
            // already): run it again rather than wait for ever.
            LOG_ERROR("检测项没有回调，重新检测：{}", m_currentItem->title());
            m_runningTest.reset();
            m_currentItem->setStatus(kQCStatusUntested);
        }
        m_checking = true;
        resume();
        return;
    }
    if (count == 0) {
        LOG_WARN("没有检测项，无法生成报告");
        return;
    }
    m_checking = false;
    LOG_INFO("点击了生成报告按钮");
    m_generateReportSignal.sendNext(nullptr);
}

namespace {
// This flag is shared by every model in the process, and any thread may set or read it.
std::atomic<bool> s_leavesOutUnbuiltItems{false};
}

void ZQQualityCheckViewModel::setLeavesOutUnbuiltItems(bool leaveOut) { s_leavesOutUnbuiltItems = leaveOut; }

bool ZQQualityCheckViewModel::leavesOutUnbuiltItems() { return s_leavesOutUnbuiltItems; }

void ZQQualityCheckViewModel::leaveOutCurrentItem(const std::string& className)
{
    auto item = m_currentItem;
    const std::string key = item && item->data() && item->data()->jsonKey() ? *item->data()->jsonKey() : std::string();
    // Without an item or a key there is nothing to record, so the item is abandoned instead.
    if (!item || key.empty()) {
        abandonCurrentItem(className);
        return;
    }
    LOG_WARN("检测项未实现，跳过：{} ({})", key, className);
    addToFilterArray(key);
    DataManager::sharedInstance().recordVerdict(key, kTestResultNotSupported, TestResultType::Test);
    // As a test's own verdict does: the row leaves "检测中" for the stored state, and the item no
    // longer counts as under test (the main button would otherwise run it again).
    item->setStatus(kQCStatusFinished);
    m_runningTest.reset();
    // Like a test's own callback, on the next turn, so the screen finishes starting the item first.
    std::weak_ptr<ZQQualityCheckViewModel> weak = self();
    host::DispatchQueue::main().async([weak] {
        if (auto self = weak.lock())
            self->afterCallback(std::nullopt);
    });
}

// Stops the run and puts the item back to untested, so the next start tries it again. Its row is
// found by identity, unlike afterCallback's title match.
void ZQQualityCheckViewModel::abandonCurrentItem(const std::string& reason)
{
    LOG_ERROR("无法开始检测项：{}", reason);
    m_checking = false;
    std::int64_t row = 0;
    if (m_currentItem) {
        m_currentItem->setStatus(kQCStatusUntested);
        for (std::size_t i = 0; i < m_checkItems.size(); ++i)
            if (m_checkItems[i] == m_currentItem)
                row = static_cast<std::int64_t>(i);
    }
    m_currentItem.reset();
    m_runningTest.reset();
    sendRefresh(row);
}

void ZQQualityCheckViewModel::recheck()
{
    // Rebuilds the list from DataManager. Rows read their status from the store, so the new list
    // shows whatever results are stored at that moment. The empty callback refreshes the screen
    // and, if the run is on, starts the first untested row.
    m_currentItem.reset();
    m_runningTest.reset();
    m_hadFilterManulCheckItemOption = false;
    initCheckItems();
    m_callBackSignal.sendNext(std::nullopt);
}

void ZQQualityCheckViewModel::stationFinish(const ZQRobotNotiModelPtr& notice)
{
    LOG_INFO("开始执行10008指令上传报告");
    host::NotificationCenter::defaultCenter().post(kPingGatewayNotification, nullptr, nlohmann::json{{"object", false}});
    // The button sends null, but this report request carries the station's notice, so a subscriber
    // can tell the two apart.
    m_generateReportSignal.sendNext(notice);
}

void ZQQualityCheckViewModel::testService(BaseTestService& service, TestResultCode code)
{
    // Finished stops status() reporting Checking, so the row shows the verdict the test stored. If
    // no verdict was stored, the row reads as untested and resume starts it again.
    if (m_currentItem)
        m_currentItem->setStatus(kQCStatusFinished);
    m_callBackSignal.sendNext(ZQCheckCallBack{service.shared_from_this(), code});
    if (service.testItem())
        ZQSensorManager::shareManager().uploadRecord(service.testItem());
}

void ZQQualityCheckViewModel::uiViewController(AppBaseViewController& screen, TestResultCode code)
{
    if (m_currentItem)
        m_currentItem->setStatus(kQCStatusFinished);
    std::weak_ptr<ZQQualityCheckViewModel> weak = self();
    // The half-second delay runs past this callback's refresh of the list, so the snapshot shows
    // the updated rows.
    auto snapshotLater = [weak](std::string key) {
        host::DispatchQueue::main().after(host::Seconds(0.5), [weak, key] {
            if (auto self = weak.lock())
                self->snapshootWithKey(key);
        });
    };
    if (titleContains(screen, "触感"))
        snapshotLater("PressFeeling");
    if (titleContains(screen, "Home键"))
        snapshotLater("HomeButton");
    m_callBackSignal.sendNext(ZQCheckCallBack{screen.shared_from_this(), code});
    if (screen.testItem())
        ZQSensorManager::shareManager().uploadRecord(screen.testItem());
}

void ZQQualityCheckViewModel::cancelTest(AppBaseViewController& screen)
{
    LOG_INFO("取消了检测, {}", screen.className());
    // The callback carries no result, so afterCallback logs "(null)" and resume returns at once
    // because the run is off.
    m_checking = false;
    if (m_currentItem)
        m_currentItem->setStatus(kQCStatusUntested);
    m_currentItem.reset();
    ZQSensorManager::shareManager().setIsShouldUploadDuration(false);
    m_callBackSignal.sendNext(ZQCheckCallBack{screen.shared_from_this(), std::nullopt});
}

void ZQQualityCheckViewModel::snapshootWithKey(const std::string& key)
{
    auto target = m_target.lock();
    auto table = target ? target->tb() : nullptr;
    // Nothing is captured without a target whose list has been loaded.
    if (!table)
        return;
    auto image = ViewCategory::snapshotWithStatusBar(*table);
    if (!image) {
        LOG_WARN("{} 截图失败", key);
        return;
    }
    auto data = host::ui::jpegData(*image, 1.0);
    // A full-quality JPEG larger than 102,399 bytes is recompressed before upload.
    if (data.size() > 102399)
        data = ImageCategory::compressImage(*image, 100);
    const std::string name = StringCategoryAdditions::uploadImageName();
    auto uploader = OSSUploadManager::create();
    uploader->uploadToALiData(
        std::move(data), name, key,
        [key](const std::string& reply) {
            // The storage client answers on its own thread; results are only written on the main one.
            host::DispatchQueue::main().async([key, reply] {
                auto model = JsonModel::fromJsonString<UploadImageResultModel>(reply);
                if (!model.ok()) {
                    LOG_ERROR("{} uploadimage error = {}", key, model.error().reason);
                    return;
                }
                auto url = (*model)->data() ? (*model)->data()->url() : std::nullopt;
                // Only a URL beginning with http is stored for the key; anything else is logged
                // with the raw reply.
                if (url && url->rfind("http", 0) == 0) {
                    LOG_INFO("{} success {}", key, *url);
                    DataManager::sharedInstance().updateScreenshotWithAppCode(key, *url, 1);
                } else {
                    LOG_ERROR("检测图片url错误:{}", reply);
                }
            });
        },
        [key](const host::Error& error) { LOG_ERROR("{} 上传图片失败:{}", key, error.reason); });
}

void ZQQualityCheckViewModel::showSimRemoveAlert()
{
    // The alert is shown only when a SIM is present and some screen can present it.
    if (!Util::isSIMInstalled())
        return;
    auto* presenter = WindowCategory::currentViewController();
    if (!presenter)
        return;
    auto alert = host::ui::AlertController::create(localizedText("提示"),
                                                   localizedText("检测完成，请移除SIM卡，并移交Tarvo完成剩余项目检测"));
    alert->addAction(host::ui::AlertAction::create(localizedText("关闭"), host::ui::AlertActionStyle::Cancel));
    presenter->presentViewController(alert, true);
}

void ZQQualityCheckViewModel::getOSSAuthInfo()
{
    // Both handlers ignore the outcome.
    OSSUploadManager::create()->getOSSAuthInfoSuccess([](bool) {}, [](const host::Error&) {});
}
