/*
 * Runs the start-up request chain as a series of steps, each sending one request and handing on to
 * the next from the main queue. The first three steps use a dispatch group that is entered once
 * and left exactly once, either by the step's success block or by leaveOnFailure. continueWhenDone
 * then reports the error slot or moves to the next step. Each step's blocks hold the chain weakly;
 * the notify block holds it strongly, so the chain lives until its step ends. The constructor also
 * reads the identity file, saves device facts and probes storage. The speed test repeats the whole
 * chain and averages how long it took.
 */
#include "app/request/VeltraMainRequest.h"

#include "app/core/AppSeam.h"
#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/request/GetProductIdApi.h"
#include "app/request/VeltraLogMask.h"
#include "app/request/VeltraLogUploader.h"
#include "app/request/VeltraRequestOverlays.h"
#include "app/request/VeltraServerConfig.h"
#include "app/request/ZQChannelMatchApi.h"
#include "app/request/ZQGetAppcodeApi.h"
#include "app/request/ZQGetPrecheckDataApi.h"
#include "app/request/ZQGetTraceIdApi.h"
#include "app/request/ZQInspectionVersionInfoApi.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/FileManager.h"
#include "host/foundation/Log.h"
#include "host/foundation/TextEncoding.h"

#include <nlohmann/json.hpp>

#include <cinttypes>
#include <cstdio>
#include <numeric>

namespace {

// Set only after a channel-match reply arrives, so a launch whose match fails in transport tries
// the match again next time.
constexpr std::string_view kFirstLaunchTag = "First_Launch_Tag";
// Cleared whenever a trace id is obtained and checked in loadVersionInfo, so each full load asks
// for the QR authorisation again.
constexpr std::string_view kAuthorizedKey = "ZQAuthorizedKey";

// Null gives an empty text, a string gives its content, anything else gives its JSON dump (42
// gives "42", true gives "true").
std::string textOf(const nlohmann::json& value)
{
    if (value.is_null())
        return {};
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// The identity file may come in UTF-8, UTF-16 with a byte-order mark, or GB 18030.
std::optional<std::string> decodeText(const std::string& bytes)
{
    // A UTF-8 byte-order mark is dropped and the rest is returned as it stands.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return bytes.substr(3);
    if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
        // The mark picks the byte order; in little-endian the pair FF 00 becomes the unit 0x00FF.
        // An odd trailing byte is ignored because the loop needs both bytes of a pair.
        const bool little = bytes[0] == '\xFF';
        std::u16string units;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            auto a = static_cast<unsigned char>(bytes[i]);
            auto b = static_cast<unsigned char>(bytes[i + 1]);
            units.push_back(static_cast<char16_t>(little ? (a | (b << 8)) : ((a << 8) | b)));
        }
        return host::TextEncoding::utf16ToUtf8(units);
    }
    // Text without a mark is kept when it is valid UTF-8; otherwise it is converted from GB 18030,
    // which may yield nothing.
    if (host::TextEncoding::isValidUtf8(bytes))
        return bytes;
    return host::TextEncoding::gb18030ToUtf8(bytes);
}

std::int64_t nowMilliseconds()
{
    // The clock's seconds are scaled to milliseconds and truncated, so 1.2345 s becomes 1234.
    return static_cast<std::int64_t>(host::AppEnvironment::current().clock().secondsSince1970() * 1000.0);
}

} // namespace

// The object must be owned by a shared_ptr before any step runs, because the steps call self(),
// which relies on shared_from_this.
VeltraMainRequest::VeltraMainRequest()
{
    checkSN();
    saveStaticInfoIfNeeded();
}

// ---- Step 0: channel match (first launch only) ----

void VeltraMainRequest::initAllData()
{
    m_reqErrorCode = InitDataErrorCode::kNone;
    // Once the first-launch tag is set, the channel match is skipped and the chain starts at the
    // trace id.
    if (Util::boolValueForKey(kFirstLaunchTag)) {
        initAllDataAsync();
        return;
    }
    AppSeam<VeltraRequestOverlays>::current().showProgress();
    auto api = ZQChannelMatchApi::initWithIP(Util::getWIFIIPAddress());
    std::weak_ptr<VeltraMainRequest> weak = self();
    api->start(
        [weak, api](VeltraBaseApi&) {
            auto self = weak.lock();
            if (!self)
                return;
            // The user agent and the first-launch tag are stored whenever a reply arrives, even if
            // saveResult later rejects it.
            Util::saveForKeyWithStringValue(kUserAgentKey, api->sentHeaders().value("User-Agent"));
            Util::saveForKeyWithBoolValue(kFirstLaunchTag, true);
            AppSeam<VeltraRequestOverlays>::current().hideProgress();
            if (api->saveResult()) {
                std::string channel = textOf(api->responseValue("data.channel"));
                const auto& appId = api->responseValue("data.appId");
                // For any channel other than "kelvo", the reply's appId is stored; a null appId
                // stores nothing in place of an empty text.
                if (channel != "kelvo") {
                    Util::enSaveForKeyWithStringValue(kAppIdKey, appId.is_null() ? std::nullopt : std::optional<std::string>(textOf(appId)));
                    LOG_INFO("已经自动转换渠道为QMRB");
                    AppSeam<VeltraRequestOverlays>::current().showAlert("提示", "当前渠道为" + channel, "确定");
                }
            }
            // The chain goes on whether or not the match's reply passed saveResult; only a
            // transport failure stops it.
            self->initAllDataAsync();
        },
        [weak](VeltraBaseApi& request) {
            auto self = weak.lock();
            if (!self)
                return;
            AppSeam<VeltraRequestOverlays>::current().hideProgress();
            // The slot gets the HTTP status (0 when no reply came) and the error text, and is
            // reported right away, because this step has no group.
            self->takeTransportError(request);
            self->reportCurrentError();
        });
}

// ---- Step 1: trace id ----

void VeltraMainRequest::initAllDataAsync()
{
    // Records the app version that this load belongs to before any step can fail.
    Util::saveForKeyWithStringValue("ZQVersionWhenDataLastLoadedKey", host::Bundle::main().shortVersion());
    m_reqErrorCode = InitDataErrorCode::kNone;
    auto group = host::DispatchGroup::create();
    group->enter();
    auto api = std::make_shared<ZQGetTraceIdApi>();
    std::weak_ptr<VeltraMainRequest> weak = self();
    api->start(
        [weak, api, group](VeltraBaseApi&) {
            if (auto self = weak.lock()) {
                if (api->saveResult()) {
                    // Every full load asks for a new QR authorisation where the channel wants one.
                    Util::removeValueForKey(kAuthorizedKey);
                } else {
                    // A reply that fails saveResult is reported with the fixed code 22, not with
                    // the reply's own code.
                    self->m_reqErrorCode = InitDataErrorCode::kTraceIdMissing;
                    self->m_reqErrorStr = "TraceID 未获取";
                }
            }
            group->leave();
        },
        leaveOnFailure(group));
    continueWhenDone(group, "基础请求2 - 结束", &VeltraMainRequest::loadVersionInfo);
}

// Both the failure block and the step's success block leave the group, so the group's count
// reaches zero exactly once per request.
VeltraBaseApi::Callback VeltraMainRequest::leaveOnFailure(const std::shared_ptr<host::DispatchGroup>& group)
{
    std::weak_ptr<VeltraMainRequest> weak = self();
    return [weak, group](VeltraBaseApi& request) {
        if (auto self = weak.lock())
            self->takeTransportError(request);
        group->leave();
    };
}

void VeltraMainRequest::continueWhenDone(const std::shared_ptr<host::DispatchGroup>& group, const char* doneLine,
                                         void (VeltraMainRequest::*next)())
{
    // The block holds the chain strongly, so a chain whose owner has let go still finishes the
    // step and reports.
    group->notify(host::DispatchQueue::main(), [self = self(), doneLine, next] {
        if (self->m_reqErrorCode != InitDataErrorCode::kNone) {
            self->reportCurrentError();
            return;
        }
        LOG_INFO("{}", doneLine);
        ((*self).*next)();
    });
}

// ---- Step 2: version information ----

void VeltraMainRequest::loadVersionInfo()
{
    auto group = host::DispatchGroup::create();
    group->enter();
    auto api = std::make_shared<ZQInspectionVersionInfoApi>();
    std::weak_ptr<VeltraMainRequest> weak = self();
    api->start(
        [weak, api, group](VeltraBaseApi&) {
            if (auto self = weak.lock()) {
                // With a non-empty QR object and no stored authorisation, the step stops with code
                // 100012 and an empty reason, and the delegate resumes at firstReqs later.
                if (api->saveResult()) {
                    auto model = DataManager::sharedInstance().getVersionInfoModel();
                    const auto& qr = model ? model->authorization_qr_code() : nlohmann::json();
                    if (qr.is_object() && !qr.empty() && !Util::boolValueForKey(kAuthorizedKey)) {
                        self->m_reqErrorCode = InitDataErrorCode::kNeedsAuthorization;
                        self->m_reqErrorStr.clear();
                    }
                } else if (api->validCheckDes()) {
                    // A validity description marks the channel's settings as invalid: it becomes
                    // the reason, and a log upload of kind 2 is started, whose result is only
                    // logged.
                    self->m_reqErrorStr = *api->validCheckDes();
                    self->m_reqErrorCode = InitDataErrorCode::kChannelParamsInvalid;
                    AppSeam<VeltraLogUploader>::current().uploadLog(*api->validCheckDes(), 2,
                        [](std::optional<std::string> url, std::optional<std::string> message) {
                            LOG_INFO("上传配置错误日志{}", url ? *url : message.value_or("(null)"));
                        });
                } else {
                    // Any other rejected reply reports its own "code" and reason, with 0 when the
                    // reply has no code.
                    self->cacheError(*api);
                }
            }
            group->leave();
        },
        leaveOnFailure(group));
    continueWhenDone(group, "基础请求3 - 结束completed successfully", &VeltraMainRequest::firstReqs);
}

// ---- Step 3: model match ----

void VeltraMainRequest::firstReqs()
{
    auto group = host::DispatchGroup::create();
    group->enter();
    auto api = std::make_shared<GetProductIdApi>();
    // Shared between the success block and the notify block, so the product id found in a
    // pre-check reply reaches getPrecheckData.
    auto precheckProductId = std::make_shared<std::int64_t>(0);
    std::weak_ptr<VeltraMainRequest> weak = self();
    api->start(
        [weak, api, group, precheckProductId](VeltraBaseApi&) {
            if (auto self = weak.lock()) {
                if (api->saveResult()) {
                    std::weak_ptr<VeltraMainRequest> weakSelf = self;
                    // Queued before the group is left, so matchByRulesFinished runs ahead of the
                    // notify block that starts the item-code step.
                    host::DispatchQueue::main().async([weakSelf] {
                        if (auto chain = weakSelf.lock())
                            if (auto delegate = chain->delegate())
                                delegate->matchByRulesFinished();
                    });
                } else {
                    auto code = api->responseCode();
                    if (code == InitDataErrorCode::kModelNotConfigured) {
                        self->m_reqErrorCode = code;
                        // For code 100001 the reason is the whole reply text, not its "reason"
                        // field.
                        self->m_reqErrorStr = api->responseString();
                    } else if (code == InitDataErrorCode::kModelMatchBusy) {
                        self->m_reqErrorCode = code;
                        self->m_reqErrorStr = api->errorReason().value_or("");
                    } else if (code == InitDataErrorCode::kPrecheckRequired) {
                        // The server wants the pre-check answers first; the reply names the product.
                        self->m_reqErrorCode = code;
                        self->m_reqErrorStr = api->errorReason().value_or("");
                        // A numeric "data.productId" wins; otherwise the id the match request
                        // itself holds is used.
                        const auto& id = api->responseValue("data.productId");
                        *precheckProductId = id.is_number() ? id.get<std::int64_t>() : api->getProductId();
                        // The chain resumes after the questionnaire with the stored id: keep it now,
                        // or a fresh phone would ask the item codes of product 0.
                        if (*precheckProductId > 0)
                            Util::enSaveForKeyWithIntValue("product_id", *precheckProductId);
                    } else {
                        // Every other rejected code, including 0 from a reply without a code, is
                        // reported as 100009.
                        self->m_reqErrorCode = InitDataErrorCode::kModelNotSupported;
                        self->m_reqErrorStr = api->errorReason().value_or("");
                    }
                }
            }
            group->leave();
        },
        leaveOnFailure(group));
    group->notify(host::DispatchQueue::main(), [self = self(), api, precheckProductId] {
        if (self->m_reqErrorCode == InitDataErrorCode::kNone) {
            LOG_INFO("Round 1 request completed successfully");
            self->secondReqs(api->getProductId());
        } else if (self->m_reqErrorCode == InitDataErrorCode::kPrecheckRequired) {
            // The pre-check request is a detour, not a failure, so the slot is cleared before the
            // detour starts.
            self->m_reqErrorCode = InitDataErrorCode::kNone;
            self->getPrecheckData(*precheckProductId);
        } else {
            self->reportCurrentError();
        }
    });
}

void VeltraMainRequest::getPrecheckData(std::int64_t productId)
{
    auto api = std::make_shared<ZQGetPrecheckDataApi>();
    std::weak_ptr<VeltraMainRequest> weak = self();
    api->start(
        [weak, api, productId](VeltraBaseApi&) {
            auto self = weak.lock();
            if (!self)
                return;
            AppSeam<VeltraRequestOverlays>::current().hideProgress();
            if (api->saveResult()) {
                // A questionnaire is present: the chain stops with code 100013 and an empty
                // reason, and the delegate resumes it with secondReqs.
                self->m_reqErrorCode = InitDataErrorCode::kNeedsPrecheck;
                self->m_reqErrorStr.clear();
                self->reportCurrentError();
                return;
            }
            // With no questions, an empty question list is stored and the chain goes straight to
            // the item codes for the same product.
            Util::saveForKeyWithArray("QUESTION_ARRAY", nlohmann::json::array());
            self->secondReqs(productId);
        },
        [weak](VeltraBaseApi& request) {
            auto self = weak.lock();
            if (!self)
                return;
            LOG_INFO("错误->{}---{}", request.sentUrl(), errorDescriptionWithRequest(request));
            self->takeTransportError(request);
            self->reportCurrentError();
        });
}

// ---- Step 4: item codes ----

void VeltraMainRequest::secondReqs(std::int64_t productId) { runAppCodeStep(productId); }

void VeltraMainRequest::runAppCodeStep(std::int64_t productId)
{
    auto api = ZQGetAppcodeApi::initWithProductId(productId);
    std::weak_ptr<VeltraMainRequest> weak = self();
    api->start(
        [weak, api](VeltraBaseApi&) {
            // The reply is parsed only while the chain is alive. The global block holds the
            // request itself, so it outlives this callback.
            if (!weak.lock())
                return;
            // Parsing and the list file off the main thread; what the reply changes in the settings
            // store, the registry and inspection data is applied back on the main thread, so nothing
            // races the main thread's own writes.
            host::DispatchQueue::global().async([weak, api] {
                auto plan = api->prepareResult();
                host::DispatchQueue::main().async([weak, api, plan = std::move(plan)] {
                    auto self = weak.lock();
                    if (!self)
                        return;
                    // When no plan comes from prepareResult, the slot takes the reply's code and
                    // reason and the chain reports failure.
                    if (!plan) {
                        self->cacheError(*api);
                        self->reportCurrentError();
                        return;
                    }
                    ZQGetAppcodeApi::applyResult(*plan);
                    // The finish signal is posted as a separate main-queue task, so it runs only
                    // after applyResult and the current task have finished.
                    host::DispatchQueue::main().async([weak] {
                        if (auto chain = weak.lock())
                            if (auto delegate = chain->delegate())
                                delegate->mainRequestFinished();
                    });
                });
            });
        },
        [weak](VeltraBaseApi& request) {
            auto self = weak.lock();
            if (!self)
                return;
            self->takeTransportError(request);
            self->reportCurrentError();
        });
}

// ---- Error slot ----

void VeltraMainRequest::businessError(std::int64_t code, const std::string& reason)
{
    // The delegate is held weakly and the code and reason are copied in, so later changes to the
    // slot do not alter the report.
    std::weak_ptr<VeltraRequestDelegate> delegate = m_delegate;
    host::DispatchQueue::main().async([delegate, code, reason] {
        if (auto target = delegate.lock())
            target->requestFailed(code, reason);
    });
}

void VeltraMainRequest::cacheError(const VeltraBaseApi& request)
{
    m_reqErrorStr = request.errorReason().value_or("");
    // The reply's code, 0 when there is none, replaces the slot's code.
    m_reqErrorCode = request.responseCode();
}

std::string VeltraMainRequest::errorDescriptionWithRequest(const VeltraBaseApi& request)
{
    return request.errorDescription();
}

void VeltraMainRequest::takeTransportError(const VeltraBaseApi& request)
{
    // A transport failure with no response leaves code 0 in the slot.
    m_reqErrorCode = request.responseStatusCode();
    m_reqErrorStr = errorDescriptionWithRequest(request);
}

void VeltraMainRequest::reportCurrentError() { businessError(m_reqErrorCode, m_reqErrorStr); }

// ---- Creation work ----

void VeltraMainRequest::checkSN()
{
    auto path = host::AppEnvironment::current().container().documents() / "device_info.txt";
    auto bytes = host::FileManager::readString(path);
    // A missing, undecodable or non-object identity file leaves the stored identity unchanged
    // without any message.
    if (!bytes)
        return;
    auto text = decodeText(*bytes);
    if (!text)
        return;
    // Parsing without exceptions yields a discarded value for bad JSON, which fails the object
    // check below.
    auto info = nlohmann::json::parse(*text, nullptr, false);
    if (!info.is_object())
        return;
    auto sn = textOf(info.value("sn", nlohmann::json()));
    // The serial number is stored before the IMEI is checked, so an IMEI that fails the check does
    // not block it.
    if (!sn.empty())
        Util::enSaveForKeyWithStringValue("iOSSerialNo", sn);
    auto imei = textOf(info.value("imei", nlohmann::json()));
    if (imei.empty())
        return;
    if (!Util::isValidIMEI(imei)) {
        // The rejected IMEI is logged only masked and escaped.
        LOG_WARN("device_info.txt中的IMEI不合格，已忽略：{}", host::escapeForLog(VeltraLogMask::maskValue(imei)));
        return;
    }
    Util::enSaveForKeyWithStringValue("IMEI", imei);
}

void VeltraMainRequest::saveStaticInfoIfNeeded()
{
    // The device facts and the storage probe run only while the "hasSavedStaticInfo" key is
    // absent.
    if (Util::hasKeyInUserDefaults("hasSavedStaticInfo"))
        return;
    Util::saveForKeyWithStringValue("Brand", host::device::Handset::current().identity().model);
    Util::saveForKeyWithStringValue("Model", Util::platformIdentifierString());
    Util::saveForKeyWithStringValue("iOSVersion", Util::getOsVersion());
    testInternalStorage(nullptr, nullptr);
}

std::filesystem::path VeltraMainRequest::savePath()
{
    auto path = host::AppEnvironment::current().container().documents() / "records";
    if (!host::FileManager::isDirectory(path)) {
        // A plain file named "records" is removed so that the directory can be created in its
        // place.
        if (host::FileManager::fileExists(path))
            host::FileManager::removeItem(path);
        host::FileManager::createDirectory(path);
    }
    return path;
}

bool VeltraMainRequest::testInternalStorage(bool* readMatched, bool* writeSucceeded)
{
    auto file = savePath() / "test.txt";
    const bool written = host::FileManager::writeAtomically(file, "test");
    auto back = host::FileManager::readString(file);
    const bool matched = back && *back == "test";
    if (readMatched)
        *readMatched = matched;
    if (writeSucceeded)
        *writeSucceeded = written;
    // The setting is "1" only when the write succeeded and the text read back is "test"; otherwise
    // it is "2".
    Util::saveForKeyWithStringValue("IntStorageStatus", written && matched ? "1" : "2");
    return written && matched;
}

// ---- Speed test ----

std::string VeltraMainRequest::getNowTimeTimestamp()
{
    char text[32];
    // The current time in milliseconds, written as decimal text; it is parsed back by record().
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(nowMilliseconds()));
    return text;
}

void VeltraMainRequest::record()
{
    // The start time is parsed from text; text without digits gives 0. For example, begin "1000"
    // and now 1250 records 250.
    auto begin = std::strtoll(m_beginTimestamp.c_str(), nullptr, 10);
    m_testResults.push_back(static_cast<double>(nowMilliseconds() - begin));
}

void VeltraMainRequest::average()
{
    record();
    // The count before the increment decides: calls with 0 through 8 start the chain again, and
    // the tenth call, seeing 9, averages all ten durations.
    auto before = m_speedTestCount++;
    if (before > 8) {
        m_averageValue = m_testResults.empty() ? 0
                                               : std::accumulate(m_testResults.begin(), m_testResults.end(), 0.0) /
                                                     static_cast<double>(m_testResults.size());
        char text[64];
        // The average is stored rounded to a whole number of milliseconds, so 250.6 is stored as
        // "251".
        std::snprintf(text, sizeof text, "%.f", m_averageValue);
        Util::saveForKeyWithStringValue("averageValue", text);
    } else {
        initAllData();
    }
}
