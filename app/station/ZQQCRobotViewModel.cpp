/*
 * Carries commands between the station's socket server and the running check. onReceiveCommands
 * sends each framed command to a process method chosen by its command id. That method parses the
 * JSON payload, then acts on stored settings, the check run, notifications or screens, and answers
 * with a header built by createResponseHeader. A reply goes out at once, after a delay on the main
 * queue, when a presentation or page is ready, or later from another screen through
 * kResPCForOperationNotification and relayReply. Build the model with initWith, then bind and
 * loadCheckViewModel. Commands share m_target, m_checkViewModel, and m_pendingFinish, which holds
 * 10008 headers until the AI report answers.
 */
#include "app/station/ZQQCRobotViewModel.h"

#include "app/core/AppBaseViewController.h"
#include "app/core/AppCodeResource.h"
#include "app/core/AppSeam.h"
#include "app/core/BaseTestService.h"
#include "app/core/DataManager.h"
#include "app/core/LocalizedText.h"
#include "app/core/StationNotifications.h"
#include "app/core/TestManager.h"
#include "app/core/Util.h"
#include "app/request/VeltraLogMask.h"
#include "app/sharedui/WindowCategory.h"
#include "app/station/AdjustCoordinateViewController.h"
#include "app/station/CheckDisplayViewController.h"
#include "app/station/ServerSocketManager.h"
#include "app/station/ZQAuthManaging.h"
#include "app/station/ZQBluetoothProbe.h"
#include "app/station/ZQGatewayPingMonitor.h"
#include "app/station/ZQRoboticServer.h"
#include "app/station/ZQStationNotifications.h"
#include "app/station/ZQStationReports.h"
#include "app/telemetry/ZQLogManager.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/Value.h"
#include "host/ui/Application.h"
#include "host/ui/HUD.h"
#include "host/ui/NavigationController.h"

#include <fmt/format.h>

#include <atomic>

namespace {

// isAtTopInViewStack compares the top controller's type name with this exact text, and a
// start-item request is accepted only on a match.
constexpr std::string_view kQualityCheckController = "ZQQualityCheckController";

// Dumps with a four-space indent. The replace handler swaps invalid UTF-8 in strings for a
// replacement character instead of throwing, so a bad value cannot abort a phone event.
std::string pretty(const nlohmann::json& value) { return value.dump(4, ' ', false, nlohmann::json::error_handler_t::replace); }

// A station's payload as the log shows it: masked, escaped and cut (host::escapeForLog).
std::string describe(const std::optional<std::string>& payload)
{
    // An absent payload is logged as the text (null), so the log tells a missing body from a
    // present one.
    return payload ? VeltraLogMask::forLog(*payload) : "(null)";
}

// A text value as the station sends it: texts as they are, numbers written out; nothing otherwise.
std::optional<std::string> textOf(const nlohmann::json& object, std::string_view key)
{
    // A missing key and an explicit JSON null both give nullopt.
    const auto* value = host::value::find(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_string())
        return value->get<std::string>();
    // A number comes back as its JSON text: an IMEI sent as the number 356938035643809 becomes the
    // string "356938035643809", and 1.5 becomes "1.5". Booleans, arrays and objects give nullopt.
    if (value->is_number())
        return value->dump();
    return std::nullopt;
}

// Accepts header bytes either as a JSON binary value or as an array of numbers. Each array element
// is narrowed to one byte, so 300 becomes 44. Any other value gives an empty vector.
std::vector<std::uint8_t> bytesOf(const nlohmann::json& value)
{
    if (value.is_binary())
        return {value.get_binary().begin(), value.get_binary().end()};
    std::vector<std::uint8_t> bytes;
    if (value.is_array())
        for (const auto& b : value)
            bytes.push_back(static_cast<std::uint8_t>(host::value::intOf(b)));
    return bytes;
}

// The default mask type is switched to None only around this one show call and restored right
// after, so later HUDs keep the mask that was in force. The notice dismisses itself after one
// second.
void showNotice(const std::string& text)
{
    auto& hud = host::ui::HUD::shared();
    auto mask = hud.maskType();
    host::ui::HUD::setDefaultMaskType(host::ui::HUDMaskType::None);
    host::ui::HUD::showSuccessWithStatus(localizedText(text));
    host::ui::HUD::setDefaultMaskType(mask);
    host::ui::HUD::dismissWithDelay(1.0);
}

// Serial numbers for events the phone starts itself (sendPrepareStatusInd). It is shared by every
// instance and atomic, so concurrent calls never get the same value until it wraps at 65536.
std::atomic<std::uint16_t> g_eventSerial{0};

} // namespace

// Use this factory instead of a bare constructor. shared_from_this only works once a shared_ptr
// owns the object, so the server delegate can only be set here, after make_shared.
std::shared_ptr<ZQQCRobotViewModel> ZQQCRobotViewModel::initWith(const std::shared_ptr<host::ui::ViewController>& target)
{
    auto model = std::make_shared<ZQQCRobotViewModel>();
    model->m_target = target;
    model->m_server->setDelegate(std::static_pointer_cast<ZQQCRobotViewModel>(model->shared_from_this()));
    return model;
}

// The server is the shared ServerSocketManager instance, so every model built this way registers
// with that same server.
ZQQCRobotViewModel::ZQQCRobotViewModel()
    : m_server(ServerSocketManager::sharedInstancePtr()), m_gatewayMonitor(ZQGatewayPingMonitor::create()), m_bluetoothProbe(ZQBluetoothProbe::create())
{
    setClassName("ZQQCRobotViewModel");
}

ZQQCRobotViewModel::~ZQQCRobotViewModel() = default;

// Call after initWith. Both observers hold only a weak pointer, so a notification that arrives
// after the model is gone does nothing. Replies from screens and services go to relayReply. The
// ping notification's boolean "object" starts the gateway monitor when true and stops it when
// false.
void ZQQCRobotViewModel::bind()
{
    auto& center = host::NotificationCenter::defaultCenter();
    std::weak_ptr<ZQQCRobotViewModel> weak = std::static_pointer_cast<ZQQCRobotViewModel>(shared_from_this());
    m_replyObserver = center.addObserver(std::string(kResPCForOperationNotification), [weak](const host::Notification& n) {
        if (auto self = weak.lock())
            self->relayReply(n);
    });
    m_pingObserver = center.addObserver(std::string(kPingGatewayNotification), [weak](const host::Notification& n) {
        if (auto self = weak.lock())
            self->pingGateway(host::value::boolOf(n.userInfo, "object"));
    });
}

void ZQQCRobotViewModel::pingGateway(bool start) { m_gatewayMonitor->pingGateway(start); }

void ZQQCRobotViewModel::checkBlueToothStatus(std::function<void()> callBack) { m_bluetoothProbe->checkBlueToothStatus(std::move(callBack)); }

// The previous run's subscription is disposed before anything else, so only the newest run's
// callbacks reach this model. A null run leaves the model with no run and no subscription. A
// callback refreshes only when its sender is a BaseTestService or AppBaseViewController whose
// robotCheck() is true; the items are sorted again before m_refreshSignal fires.
void ZQQCRobotViewModel::loadCheckViewModel(const std::shared_ptr<ZQStationCheckRun>& checkViewModel)
{
    m_checkViewModel = checkViewModel;
    m_callBackSubscription.dispose();
    if (!checkViewModel)
        return;
    std::weak_ptr<ZQQCRobotViewModel> weak = std::static_pointer_cast<ZQQCRobotViewModel>(shared_from_this());
    m_callBackSubscription = checkViewModel->callBackSignal().subscribe([weak](const std::optional<ZQCheckCallBack>& value) {
        auto self = weak.lock();
        if (!self || !value || !value->sender)
            return;
        bool stationMode = false;
        if (auto service = std::dynamic_pointer_cast<BaseTestService>(value->sender))
            stationMode = service->robotCheck();
        else if (auto screen = std::dynamic_pointer_cast<AppBaseViewController>(value->sender))
            stationMode = screen->robotCheck();
        if (!stationMode)
            return;
        if (auto run = self->checkViewModel())
            run->sortCheckItems();
        self->m_refreshSignal.sendNext(nullptr);
    });
}

// Disposes first so no callback from the old run arrives after the run is released.
void ZQQCRobotViewModel::clearCheckViewModel()
{
    m_callBackSubscription.dispose();
    m_checkViewModel.reset();
}

// ---- Socket server ----------------------------------------------------------------------------

void ZQQCRobotViewModel::onReceiveCommands(const TestHeader& header, const std::optional<std::string>& payload)
{
    // The payload is in the socket server's line already.
    LOG_DEBUG("开始执行命令header.mCommandId = {}, payload = {}", header.mCommandId, describe(payload));
    using namespace station_command;
    // Two ids open the display page and five drive or close it. Any id not listed is ignored and
    // gets no reply at all.
    switch (header.mCommandId) {
    case kGetData:
        processGetDataReq(header, payload);
        break;
    case kSendDataToApp:
        processSendDataToAppReq(header, payload);
        break;
    case kStartTestItem:
        processStartTestItemReq(header, payload);
        break;
    case kTestItemAction:
        processTestItemAction(header, payload);
        break;
    case kNoneTestItem:
        processNoneTestItem(header, payload);
        break;
    case kClearTestResult:
        processClearTestResultReq(header, payload);
        break;
    case kQuitPCDetect:
        processQuitPCDetectReq(header, payload);
        break;
    case kOpenDisplay:
    case kOpenDisplay2:
        processExitPZ(header, payload);
        break;
    case kDisplayColor:
    case kCloseDisplay:
    case kDisplayColor2:
    case kCloseDisplay2:
    case kCloseDisplay3:
        processDisplayHandler(header, payload);
        break;
    case kRestartHttpServer:
        processRestartHttpServerReq(header, payload);
        break;
    default:
        break;
    }
}

void ZQQCRobotViewModel::onBindSuccess() { LOG_INFO("服务已开启..."); }

// Short toast notices while a station connects or disconnects. Server start and stop are only
// logged.
void ZQQCRobotViewModel::onClientConnect() { showNotice(localizableText("客户端已连接...")); }

void ZQQCRobotViewModel::onClientDisconnect() { showNotice(localizableText("客户端已断开...")); }

void ZQQCRobotViewModel::onServerClosed() { LOG_INFO("服务已关闭..."); }

// ---- Replies ------------------------------------------------------------------------------------

TestHeader ZQQCRobotViewModel::createResponseHeader(const TestHeader& header)
{
    // Copies the header bytes, version, command id and serial number so the station can pair the
    // reply with its request. mType is 2 and mFormat is 1. The result defaults to success and the
    // length starts at 0, because the body travels to the server separately.
    TestHeader reply;
    reply.header[0] = header.header[0];
    reply.header[1] = header.header[1];
    reply.mVersion = header.mVersion;
    reply.mCommandId = header.mCommandId;
    reply.mSerialNo = header.mSerialNo;
    reply.mType = 2;
    reply.mResult = station_result::kSuccess;
    reply.mFormat = 1;
    reply.mLength = 0;
    return reply;
}

// Three paths. An object goes to sendTestResponseWithObject. A string is sent as text. Anything
// else, null included and also an array or a number, sends the header alone and logs its result at
// info level.
void ZQQCRobotViewModel::sendResponse(const TestHeader& header, nlohmann::json payload)
{
    TestHeader reply = header;
    if (payload.is_object()) {
        // Handed over as the object it is: the socket server adds its time stamps and makes the
        // text once. The text is logged there.
        LOG_DEBUG(">>>PC sendResponse(body): cmd {} sn {}", reply.mCommandId, reply.mSerialNo);
        m_server->sendTestResponseWithObject(reply, std::move(payload));
        return;
    }
    std::optional<std::string> text;
    if (payload.is_string())
        text = payload.get<std::string>();
    if (!text)
        LOG_INFO(">>>PC sendResponse(Header): cmd {} sn {} result {}", reply.mCommandId, reply.mSerialNo, reply.mResult);
    else
        LOG_DEBUG(">>>PC sendResponse(body): cmd {} sn {}", reply.mCommandId, reply.mSerialNo);
    m_server->sendTestResponse(reply, text, nullptr);
}

// A header-only answer that carries only a result code, such as failure or one of the screen-state
// codes.
void ZQQCRobotViewModel::replyHeader(const TestHeader& header, std::int16_t result)
{
    TestHeader reply = createResponseHeader(header);
    reply.mResult = result;
    sendResponse(reply, nullptr);
}

// An absent or empty payload and a payload that is not JSON both give nullopt, with different log
// lines. Parsing with exceptions off marks bad text as discarded instead of throwing. Each caller
// decides for itself whether a failure reply is sent.
std::optional<nlohmann::json> ZQQCRobotViewModel::parsePayload(const std::optional<std::string>& payload)
{
    if (Util::isEmpty(payload ? std::optional<std::string_view>(*payload) : std::nullopt)) {
        LOG_INFO("Payload is empty");
        return std::nullopt;
    }
    auto parsed = nlohmann::json::parse(*payload, nullptr, false);
    if (parsed.is_discarded()) {
        LOG_ERROR("Parse json failed: {}", VeltraLogMask::forLog(*payload));
        return std::nullopt;
    }
    return parsed;
}

// Rebuilds the reply from the header bytes the screen or service sent back. createResponseHeader
// runs again, so the frame's result is reset to success. A missing header key gives an empty byte
// vector to TestHeader::fromData. Only a string payload becomes the body; anything else sends the
// header alone.
void ZQQCRobotViewModel::relayReply(const host::Notification& notification)
{
    const auto& userInfo = notification.userInfo;
    std::vector<std::uint8_t> bytes;
    if (const auto* data = host::value::find(userInfo, kReplyHeaderDataKey))
        bytes = bytesOf(*data);
    // Success or failure travels in "data"."result": the frame always says 1.
    TestHeader header = createResponseHeader(TestHeader::fromData(bytes));
    nlohmann::json payload = nullptr;
    if (const auto* text = host::value::find(userInfo, kReplyPayloadKey); text && text->is_string())
        payload = *text;
    sendResponse(header, payload);
}

// ---- Helpers --------------------------------------------------------------------------------------

BaseTestItemPtr ZQQCRobotViewModel::checkItemWith(std::int64_t appTestId) const
{
    // Linear search by appTestId over the current run's items. It returns the first match, or null
    // when there is no run or no match.
    auto run = checkViewModel();
    if (!run)
        return nullptr;
    for (const auto& item : run->checkItemData())
        if (item && item->appTestId() == appTestId)
            return item;
    return nullptr;
}

// A null top controller logs "(null)" and counts as not on top.
bool ZQQCRobotViewModel::isAtTopInViewStack() const
{
    auto* top = WindowCategory::currentViewController();
    std::string name = top ? top->typeName() : std::string("(null)");
    LOG_INFO("topVC = {}", name);
    return top && name == kQualityCheckController;
}

// ---- 10002: data queries ----------------------------------------------------------------------------

void ZQQCRobotViewModel::processGetDataReq(const TestHeader& header, const std::optional<std::string>& payload)
{
    // A missing or unparsable payload is only logged. No reply is sent, unlike most other
    // commands.
    auto parsed = parsePayload(payload);
    if (!parsed) {
        LOG_ERROR("Tarvo发送请求数据异常");
        return;
    }
    TestHeader reply = createResponseHeader(header);
    int type = host::value::int32Of(*parsed, "type");
    switch (type) {
    case 1: {
        // The address this station reached the phone at when the server listens on one of this
        // machine's interfaces; the phone's Wi-Fi address otherwise.
        std::string address = ServerSocketManager::addressForStations(m_server->listenAddress()).value_or("error");
        // "error" is the fallback when no address is found. It and an empty address both get a
        // failure header instead of a body.
        if (address.empty() || address == "error") {
            replyHeader(header, station_result::kFailure);
            return;
        }
        // Example body: {"type":1,"data":{"ip":<address>,"port":<server port>}}.
        sendResponse(reply, {{"type", 1}, {"data", {{"ip", address}, {"port", m_server->port()}}}});
        return;
    }
    case 3: {
        std::string model = Util::platformIdentifierString();
        std::string brand = host::device::Handset::current().identity().model;
        // If either value is empty, nothing at all is sent back, not even a failure header. "os"
        // is always 1 here.
        if (model.empty() || brand.empty())
            return;
        sendResponse(reply, {{"type", 3},
                             {"data", {{"model", model}, {"brand", brand}, {"productId", Util::deIntValueForKey("product_id")}, {"os", 1}}}});
        return;
    }
    case 4:
        sendResponse(reply, {{"type", 4}, {"data", {{"items", TestManager::sharedInstance().reqGetSupportedTestItems()}}}});
        return;
    // A missing or empty stored IMEI answers failure. Otherwise the body is
    // {"type":10,"data":{"imei":...}}.
    case 10: {
        auto imei = Util::deStringValueForKey("IMEI");
        if (!imei || imei->empty()) {
            LOG_ERROR("没有输入IMEI");
            replyHeader(header, station_result::kFailure);
            return;
        }
        sendResponse(reply, {{"type", 10}, {"data", {{"imei", *imei}}}});
        return;
    }
    case 15:
        // The stored integer goes out as text: a ScreenBrokenValue of 2 is sent as "2".
        sendResponse(reply, {{"type", 15}, {"data", {{"damageStatus", fmt::format("{}", Util::deIntValueForKey("ScreenBrokenValue"))}}}});
        return;
    case 16:
        // Inverted on purpose for the station: a normal back shell is "0" and anything else is
        // "1".
        sendResponse(reply, {{"type", 16}, {"data", {{"damageStatus", Util::deBoolValueForKey("isBackShellNormal") ? "0" : "1"}}}});
        return;
    // Unknown query types get no reply.
    default:
        return;
    }
}

// ---- 10003: data for the application ---------------------------------------------------------------

void ZQQCRobotViewModel::processSendDataToAppReq(const TestHeader& header, const std::optional<std::string>& payload)
{
    LOG_INFO("payload--T: {}", describe(payload));
    // Unlike parsePayload's other callers, this command answers failure at once for an empty or
    // malformed payload.
    if (Util::isEmpty(payload ? std::optional<std::string_view>(*payload) : std::nullopt)) {
        replyHeader(header, station_result::kFailure);
        return;
    }
    auto parsed = nlohmann::json::parse(*payload, nullptr, false);
    if (parsed.is_discarded()) {
        LOG_ERROR("Tarvo数据解析格式错误");
        replyHeader(header, station_result::kFailure);
        return;
    }
    // Starts as success, and each branch may turn it into failure. The one reply is sent at the
    // end, after the delay, whatever happened. A type other than 8 or 5 is answered with success
    // and no action.
    std::int16_t result = station_result::kSuccess;
    nlohmann::json data = host::value::dictOf(parsed, "data");
    int type = host::value::int32Of(parsed, "type");
    if (type == 8) {
        int itemId = host::value::int32Of(data, "itemId");
        // Type 8 is chosen by itemId: 6 stores the order number, 5 the activation-lock state, 4
        // the IMEI. Any other itemId fails.
        if (itemId == 6) {
            auto orderNo = textOf(data, "orderNo");
            LOG_INFO("物品编号：{}", orderNo.value_or("(null)"));
            if (!orderNo || orderNo->empty())
                result = station_result::kFailure;
            else
                Util::enSaveForKeyWithStringValue("order_item_trade_no", *orderNo);
        } else if (itemId == 5) {
            bool accountStatus = host::value::boolOf(data, "accountStatus");
            // accountStatus true stores "OFF" and false stores "ON".
            Util::saveForKeyWithStringValue("activationLock", accountStatus ? "OFF" : "ON");
        } else if (itemId == 4) {
            auto imei = textOf(data, "imei");
            if (!imei || imei->empty()) {
                result = station_result::kFailure;
            } else if (!Util::isValidIMEI(*imei)) {
                // The same check as every other taker of the phone's identity: a value that is no IMEI
                // is not stored in its place.
                LOG_WARN("Tarvo发送的IMEI不合格，已忽略：{}", host::escapeForLog(VeltraLogMask::maskValue(*imei)));
                result = station_result::kFailure;
            } else {
                // Only after the IMEI is stored is manualGetImei cleared and
                // kPCSendIMEINotification posted, so listeners read the new value.
                Util::enSaveForKeyWithStringValue("IMEI", *imei);
                Util::saveForKeyWithBoolValue("manualGetImei", false);
                host::NotificationCenter::defaultCenter().post(kPCSendIMEINotification);
            }
        } else {
            result = station_result::kFailure;
        }
    } else if (type == 5) {
        // Type 5 carries the station's verdict for one item, looked up by app test id. An unknown
        // item, or one without a JSON key, fails.
        std::int64_t itemId = host::value::intOf(data, "itemId");
        auto code = static_cast<TestResultCode>(host::value::int32Of(data, "result"));
        auto item = checkItemWith(itemId);
        if (!item || !item->jsonKey()) {
            result = station_result::kFailure;
        } else {
            const std::string key = *item->jsonKey();
            // For the two camera items only, station codes 12 and 13 map to the blurred and spots
            // results. For example, MainCamera with result 12 is recorded as kTestResultBlurred;
            // other codes and items pass through unchanged.
            bool camera = key == "FrontCamera" || key == "MainCamera";
            if (camera && code == 12)
                code = kTestResultBlurred;
            else if (camera && code == 13)
                code = kTestResultSpots;
            auto& dataManager = DataManager::sharedInstance();
            dataManager.recordVerdict(key, code, TestResultType::Station);
            if (camera) {
                std::vector<AppCodeResourcePtr> resources;
                // Each entry pairs a payload field with the description its resource gets. Only
                // non-empty URLs become resources of type 1. If only originalSpotPictureUrl is
                // present, a single resource described as "spotPicture" is stored.
                const std::pair<const char*, const char*> pictures[] = {{"originalBlurPictureUrl", "BlurPicture"},
                                                                        {"originalSpotPictureUrl", "spotPicture"},
                                                                        {"algorithmSpotPictureUrl", "SpotPicture"}};
                nlohmann::json logged = nlohmann::json::array();
                for (const auto& [field, description] : pictures) {
                    auto url = textOf(data, field);
                    if (!url || url->empty())
                        continue;
                    auto resource = std::make_shared<AppCodeResource>();
                    resource->setADescription(description);
                    resource->setResourceType(1);
                    resource->setResourceUrl(*url);
                    logged.push_back(resource->toJson());
                    resources.push_back(std::move(resource));
                }
                LOG_INFO("检测结果资源数组：{}", VeltraLogMask::forLogValue(logged));
                // Called even when no URL was given, with an empty list.
                dataManager.updateResourceWithAppCode(key, resources);
            }
            dataManager.saveAiResults(1, code, key);
            // The refresh fires once after the verdict is saved and again after the run is
            // re-sorted. The notification carries the item id and the result code after any camera
            // mapping.
            m_refreshSignal.sendNext(nullptr);
            host::NotificationCenter::defaultCenter().post(
                kPCSendTestResultNotification, nullptr,
                nlohmann::json{{std::string(kStationTestItemIdKey), itemId}, {std::string(kStationTestResultKey), code}});
            if (auto run = checkViewModel())
                run->sortCheckItems();
            m_refreshSignal.sendNext(nullptr);
        }
    }
    std::weak_ptr<ZQQCRobotViewModel> weak = std::static_pointer_cast<ZQQCRobotViewModel>(shared_from_this());
    // The reply waits kSendDataReplyDelay seconds on the main queue. It holds only a weak pointer,
    // so no reply goes out if the model is gone by then.
    host::DispatchQueue::main().after(host::Seconds(kSendDataReplyDelay), [weak, header, result] {
        if (auto self = weak.lock())
            self->replyHeader(header, result);
    });
}

// ---- 10004: start an item ------------------------------------------------------------------------------

void ZQQCRobotViewModel::processStartTestItemReq(const TestHeader& header, const std::optional<std::string>& payload)
{
    // Items start only on the check screen. Otherwise the result code says whether the display
    // page or some other screen is in front.
    if (!isAtTopInViewStack()) {
        LOG_ERROR("MainViewController is not on top!");
        auto* top = WindowCategory::currentViewController();
        bool display = dynamic_cast<CheckDisplayViewController*>(top) != nullptr;
        replyHeader(header, display ? station_result::kDisplayPageInFront : station_result::kCheckScreenNotInFront);
        return;
    }
    // An empty payload is dropped without a reply. A non-empty but unparsable one answers failure
    // just below.
    if (Util::isEmpty(payload ? std::optional<std::string_view>(*payload) : std::nullopt)) {
        LOG_ERROR("Payload is empty");
        return;
    }
    auto parsed = parsePayload(payload);
    if (!parsed) {
        replyHeader(header, station_result::kFailure);
        return;
    }
    nlohmann::json data = host::value::dictOf(*parsed, "data");
    std::int64_t itemId = host::value::intOf(data, "itemId");
    // The camera type is stored only when a camera item is started.
    if (itemId == kTestItemIdMainCamera || itemId == kTestItemIdFrontCamera) {
        int cameraType = host::value::int32Of(data, "cameraType");
        Util::saveForKeyWithIntValue("robot_camera_type", cameraType);
        LOG_INFO("camera_type = {}", cameraType);
    }
    auto run = checkViewModel();
    std::optional<std::size_t> index;
    if (run) {
        auto items = run->checkItemData();
        // Finds the position checkSingleItemAt needs: the first item whose appTestId matches.
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i] && items[i]->appTestId() == itemId) {
                index = i;
                break;
            }
        }
    }
    if (!index) {
        // Logged as eight hex digits; for example, item id 4096 prints as 00001000.
        LOG_ERROR("Can not find test item: {:08x}", static_cast<std::uint64_t>(itemId));
        replyHeader(header, station_result::kItemNotInRun);
        return;
    }
    // Packs the reply header bytes (result success), the whole parsed request and the robot flag.
    // The started item can then answer under this request's serial number.
    nlohmann::json robotData = {{std::string(kRobotHeaderKey), nlohmann::json::binary(createResponseHeader(header).toData())},
                                {std::string(kRobotPayloadKey), *parsed},
                                {std::string(kRobotCheckKey), true}};
    // The robotics flag is set before the item starts, so the item sees it already set.
    DataManager::sharedInstance().setRobotics(true);
    // The started screen or service answers with its type 5 and type 6 envelopes under this header.
    run->checkSingleItemAt(*index, robotData);
}

// ---- 10005: operations -----------------------------------------------------------------------------------

void ZQQCRobotViewModel::processTestItemAction(const TestHeader& header, const std::optional<std::string>& payload)
{
    auto parsed = parsePayload(payload);
    // No reply when the payload is missing or bad.
    if (!parsed)
        return;
    nlohmann::json data = host::value::dictOf(*parsed, "data");
    int operationId = host::value::int32Of(data, "operationId");
    // Accepts operations 1001 through 1017 except 1008. For example, 1008 or 1018 get a failure
    // header. A valid operation gets no reply here; the observer of kHandlePCOperationNotification
    // answers using the header bytes it carries.
    if (operationId < 1001 || operationId > 1017 || operationId == 1008) {
        LOG_ERROR("开始发送失败信息");
        replyHeader(header, station_result::kFailure);
        return;
    }
    LOG_INFO("开始发送检测通知：{}", VeltraLogMask::forLogValue(data));
    nlohmann::json userInfo = {{std::string(kRobotHeaderKey), nlohmann::json::binary(createResponseHeader(header).toData())},
                               {std::string(kOperationIdKey), operationId},
                               {std::string(kOperationDataKey), data}};
    host::NotificationCenter::defaultCenter().post(kHandlePCOperationNotification, nullptr, std::move(userInfo));
}

// ---- 10007: clear results -------------------------------------------------------------------------------

void ZQQCRobotViewModel::processClearTestResultReq(const TestHeader& header, const std::optional<std::string>& payload)
{
    auto parsed = parsePayload(payload);
    // A missing payload, a missing "data" or an empty "itemIds" all end in a failure reply.
    nlohmann::json ids = parsed ? host::value::arrayOf(host::value::dictOf(*parsed, "data"), "itemIds") : nlohmann::json::array();
    if (ids.empty()) {
        replyHeader(header, station_result::kFailure);
        return;
    }
    std::vector<std::int64_t> itemIds;
    for (const auto& id : ids)
        itemIds.push_back(host::value::intOf(id));
    // The refresh fires whether or not anything was cleared. The reply reports what DataManager
    // returned.
    bool cleared = DataManager::sharedInstance().roboticClearTestResult(itemIds);
    m_refreshSignal.sendNext(nullptr);
    replyHeader(header, cleared ? station_result::kSuccess : station_result::kFailure);
}

// ---- 10006: steps outside the items ------------------------------------------------------------------

void ZQQCRobotViewModel::processNoneTestItem(const TestHeader& header, const std::optional<std::string>& payload)
{
    // No reply when parsing fails. The request's "type" is echoed in every body below, and an
    // unknown itemId gets no reply.
    auto parsed = parsePayload(payload);
    if (!parsed)
        return;
    int type = host::value::int32Of(*parsed, "type");
    int itemId = host::value::int32Of(host::value::dictOf(*parsed, "data"), "itemId");
    TestHeader reply = createResponseHeader(header);
    std::weak_ptr<ZQQCRobotViewModel> weak = std::static_pointer_cast<ZQQCRobotViewModel>(shared_from_this());
    switch (itemId) {
    // Pushes the coordinate page and defers the reply until its readyBlock runs. Each coordinate
    // the page reports goes to the station as a phone event with eventId 1. Without a navigation
    // controller nothing is sent.
    case 1: {
        auto owner = target();
        auto* navigation = owner ? owner->navigationController() : nullptr;
        if (!navigation)
            return;
        auto page = std::make_shared<AdjustCoordinateViewController>();
        page->readyBlock = [weak, reply] {
            if (auto self = weak.lock())
                self->sendResponse(reply, nullptr);
        };
        page->coordinateBlock = [weak, type](int x, int y) {
            auto self = weak.lock();
            if (!self)
                return;
            nlohmann::json event = {{"type", type}, {"data", {{"eventId", 1}, {"value", {{{"x", x}, {"y", y}}}}}}};
            self->sendPrepareStatusInd(0, pretty(event));
        };
        navigation->pushViewController(page, true);
        return;
    }
    // Requests authorization only when some is missing. The reply is sent either way, with result
    // 3 and the unauthorized count.
    case 2: {
        auto& auth = AppSeam<ZQAuthManaging>::current();
        int count = auth.unauthorizedCount();
        if (count != 0)
            auth.requestAuth();
        sendResponse(reply, {{"type", type}, {"data", {{"result", 3}, {"itemId", 2}, {"count", count}}}});
        return;
    }
    // Pops back to the owning screen when it can. The success body with result 1 is sent even when
    // there is no navigation controller.
    case 3: {
        if (auto owner = target())
            if (auto* navigation = owner->navigationController())
                navigation->popToViewController(owner.get(), true);
        sendResponse(reply, {{"type", type}, {"data", {{"result", 1}, {"itemId", 3}}}});
        return;
    }
    case 8: {
        // The go-check signal gets true for a new-flow run and nullopt otherwise. A header-only
        // success follows at once.
        auto run = checkViewModel();
        if (run && run->isTarvoNewFlow())
            m_goCheckSignal.sendNext(true);
        else
            m_goCheckSignal.sendNext(std::nullopt);
        sendResponse(reply, nullptr);
        return;
    }
    default:
        return;
    }
}

// The first argument is not used. Apart from the command id, serial and result, the header keeps
// its default values. The serial is cast to int16, so 40000 is sent as -25536.
void ZQQCRobotViewModel::sendPrepareStatusInd(int, const std::string& payload)
{
    TestHeader header;
    header.mCommandId = station_command::kPhoneEvent;
    header.mSerialNo = static_cast<std::int16_t>(getSerialNo());
    header.mResult = station_result::kSuccess;
    m_server->sendTestResponse(header, payload, nullptr);
}

// fetch_add returns the previous value, so the first call gives 1. After 65535 the sum 65536
// narrows to 0, and the count goes on from there.
std::uint16_t ZQQCRobotViewModel::getSerialNo() { return static_cast<std::uint16_t>(g_eventSerial.fetch_add(1) + 1); }

// ---- 10008: end of the station inspection ---------------------------------------------------------------

void ZQQCRobotViewModel::processQuitPCDetectReq(const TestHeader& header, const std::optional<std::string>& payload)
{
    LOG_INFO("10008 - 处理testheader");
    auto parsed = parsePayload(payload);
    if (!parsed) {
        LOG_ERROR("payload 无法解析");
        replyHeader(header, station_result::kFailure);
        return;
    }
    // Only type 11 finishes the inspection; any other type fails.
    if (host::value::int32Of(*parsed, "type") != 11) {
        replyHeader(header, station_result::kFailure);
        return;
    }
    LOG_INFO("处理testheader结束");
    // A finish that repeats while the report is being filed waits for that report; no second one.
    if (!m_pendingFinish.empty()) {
        LOG_INFO("10008 already in progress, waiting for its report");
        // The repeat's header joins the queue, and finishQuitPCDetect answers every queued header
        // with the same result.
        m_pendingFinish.push_back(header);
        return;
    }
    // The mapper sees "data" as it came: a missing or non-object one is an error, not an empty notice.
    const auto* rawData = host::value::find(*parsed, "data");
    auto model = JsonModel::fromJson<ZQRobotNotiModel>(rawData ? *rawData : nlohmann::json(nullptr));
    nlohmann::json data = host::value::dictOf(*parsed, "data");
    // A mapping error or a null model fails. The mapper's reason is logged when there is one.
    if (!model.ok() || !*model) {
        LOG_ERROR("10008 分流字段解析失败,error:{}", model.ok() ? std::string("(null)") : model.error().reason);
        replyHeader(header, station_result::kFailure);
        return;
    }
    auto run = checkViewModel();
    auto employee = Util::deStringValueForKey("EmployeeNo");
    // Finishing needs a new-flow run and a stored, non-empty employee number; anything else fails.
    if (!run || !run->isTarvoNewFlow() || !employee || employee->empty()) {
        LOG_ERROR("无员工号");
        LOG_ERROR("10008 无员工号");
        replyHeader(header, station_result::kFailure);
        return;
    }
    bool stayBright = (*model)->isStayBright();
    // The idle timer is disabled when the model asks the screen to stay bright, and enabled
    // otherwise.
    host::ui::Application::shared().setIdleTimerDisabled(stayBright);
    // The header is queued before the completion signal and before the report is sent. From here
    // on, a repeated 10008 waits for this report.
    m_pendingFinish.push_back(header);
    m_completeSignal.sendNext(*model);

    bool autoUploadLog = host::value::boolOf(data, "autoUploadLog");
    const auto givenReportId = textOf(data, "inspectionReportId");
    const bool hasReportId = givenReportId.has_value();
    // A missing id is sent in the body as the text "(null)". hasReportId keeps track of whether
    // the station really gave one.
    std::string reportId = givenReportId.value_or("(null)");
    std::string machineId = textOf(data, "machineId").value_or("(null)");
    auto& reports = AppSeam<ZQStationReports>::current();
    nlohmann::json body = reports.aiReport();
    // A report that is not an object is replaced by an empty one so the two ids can still be set.
    if (!body.is_object())
        body = nlohmann::json::object();
    body["inspectionReportId"] = reportId;
    body["machineId"] = machineId;
    LOG_INFO("开始发送Ai Report：{}", VeltraLogMask::forLogValue(body));

    std::weak_ptr<ZQQCRobotViewModel> weak = std::static_pointer_cast<ZQQCRobotViewModel>(shared_from_this());
    // Every queued header is answered first. The log upload, when autoUploadLog is set, starts
    // only afterwards, and its result is only logged.
    auto done = [weak, autoUploadLog, reportId, hasReportId](bool succeeded, bool saved) {
        auto self = weak.lock();
        if (!self)
            return;
        if (succeeded)
            LOG_INFO("Ai Report接口成功，开始发送");
        else
            LOG_ERROR("Ai Report接口失败，开始发送");
        self->finishQuitPCDetect(succeeded, saved);
        if (!autoUploadLog)
            return;
        // Station values end up in names and paths: only letters, digits, "_" and "-" are kept.
        std::string safeId = ZQLogManager::sanitizedName(reportId);
        // With no id, and a clock reading of 12.3456 seconds, the name is the sanitized "(null)"
        // plus "_12346", because milliseconds are rounded by the zero-decimal format.
        if (!hasReportId || safeId.empty()) {
            // Without a usable report id every such log would go up under one name and replace the last
            // one: the name gets the time in milliseconds.
            safeId = fmt::format("{}_{:.0f}", ZQLogManager::sanitizedName("(null)"),
                                 host::AppEnvironment::current().clock().secondsSince1970() * 1000.0);
            LOG_WARN("10008 没有可用的inspectionReportId，日志以{}上传", safeId);
        }
        ZQLogManager::sharedManager().uploadWithAiReportId(safeId, [](std::optional<std::string> url, std::optional<std::string> error) {
            LOG_INFO("ai-save url = {} error: {}", url.value_or("(null)"), error.value_or("(null)"));
        });
    };
    reports.sendAiReport(body, std::move(done));
}

void ZQQCRobotViewModel::finishQuitPCDetect(bool succeeded, bool saved)
{
    // Moving then clearing leaves the queue certainly empty, so the next 10008 starts a new
    // report. Every queued header gets success only if the report both succeeded and was saved.
    auto headers = std::move(m_pendingFinish);
    m_pendingFinish.clear();
    for (const auto& header : headers)
        replyHeader(header, succeeded && saved ? station_result::kSuccess : station_result::kFailure);
}

// ---- 10100 / 10200: open the display page ------------------------------------------------------------------

void ZQQCRobotViewModel::processExitPZ(const TestHeader& header, const std::optional<std::string>& payload)
{
    // With no target, the model falls back to m_tempTarget. With neither, nothing is presented and
    // no reply is sent.
    if (!target()) {
        LOG_INFO("target = nil");
        m_target = m_tempTarget;
    }
    auto presenter = target();
    if (!presenter)
        return;
    auto page = std::make_shared<CheckDisplayViewController>();
    page->setTriggerBySocket(true);
    page->setModalPresentationStyle(host::ui::ModalPresentationStyle::FullScreen);
    std::weak_ptr<ZQQCRobotViewModel> weak = std::static_pointer_cast<ZQQCRobotViewModel>(shared_from_this());
    std::weak_ptr<CheckDisplayViewController> weakPage = page;
    TestHeader reply = createResponseHeader(header);
    // Once the page is on screen, it becomes the target, so a later close command dismisses from
    // it. The request payload text is then echoed back as the body.
    presenter->presentViewController(page, true, [weak, weakPage, reply, payload] {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto shown = weakPage.lock())
            self->m_target = shown;
        self->sendResponse(reply, payload ? nlohmann::json(*payload) : nlohmann::json(nullptr));
    });
}

// ---- 10101, 10102, 10201, 10202, 10203: drive the display page ----------------------------------------------

void ZQQCRobotViewModel::processDisplayHandler(const TestHeader& header, const std::optional<std::string>& payload)
{
    LOG_INFO("开始处理颜色更改：{}", describe(payload));
    TestHeader reply = createResponseHeader(header);
    auto parsed = parsePayload(payload);
    // A parsable payload goes to the display page as a notification with the reply header bytes,
    // the data and the command id, and that page answers.
    if (parsed) {
        nlohmann::json userInfo = {{std::string(kPZHZHeaderKey), nlohmann::json::binary(reply.toData())},
                                   {std::string(kPZHZDataKey), *parsed},
                                   {std::string(kPZHZCmdKey), header.mCommandId}};
        host::NotificationCenter::defaultCenter().post(kHandlePZHZOperationNotification, nullptr, std::move(userInfo));
        return;
    }
    // Without a usable payload, only kCloseDisplay acts. It dismisses from the target and replies
    // after the dismissal, echoing the payload. Other ids get no reply.
    if (header.mCommandId != station_command::kCloseDisplay)
        return;
    auto presenter = target();
    if (!presenter)
        return;
    std::weak_ptr<ZQQCRobotViewModel> weak = std::static_pointer_cast<ZQQCRobotViewModel>(shared_from_this());
    presenter->dismissViewController(true, [weak, reply, payload] {
        if (auto self = weak.lock())
            self->sendResponse(reply, payload ? nlohmann::json(*payload) : nlohmann::json(nullptr));
    });
}

// ---- 10103: restart the file server --------------------------------------------------------------------------

void ZQQCRobotViewModel::processRestartHttpServerReq(const TestHeader& header, const std::optional<std::string>&)
{
    LOG_INFO("PC通知重启文件服务器");
    // The success reply goes out as soon as setup returns.
    ZQRoboticServer::sharedServer().setup();
    replyHeader(header, station_result::kSuccess);
}

