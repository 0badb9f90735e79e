/*
 * Runs the SIM check as a chain of delayed, named calls on the main run loop. startTest checks
 * once, then each failing refreshStatus queues another after DataManager's delay until the count
 * reaches five, and then queues testFailed; a passing check queues testPass and cancels a pending
 * testFailed. stopTest cancels these calls by name. checkSimStatus logs the radio technology, then
 * judges either every listed slot (two-slot models on system 12 or later) or the single subscriber
 * carrier through isSideSIMCardOK.
 */
#include "app/autotests/SimTestService.h"

#include "app/core/DataManager.h"
#include "app/core/SystemSettings.h"
#include "app/core/Util.h"
#include "host/device/Handset.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"

#include <array>
#include <charconv>

namespace {

// After startTest's reset, refreshStatus makes counted checks 1 to 5, and a fifth failing check
// queues testFailed instead of another retry.
constexpr int kSimMaxRetryCount = 5;
constexpr std::string_view kTechnologyPrefix = "CTRadioAccessTechnology";

// Absent fields print as (null), so a carrier with only a name still gives a full braced line.
std::string carrierText(const host::device::Carrier& carrier)
{
    return "{name: " + carrier.carrierName.value_or("(null)") + ", mcc: " + carrier.mobileCountryCode.value_or("(null)") +
           ", mnc: " + carrier.mobileNetworkCode.value_or("(null)") + "}";
}

} // namespace

SimTestService::SimTestService() = default;

// Scheduled checks hold the service weakly: they lapse with it.
SimTestService::~SimTestService() = default;

// Queues method under name with this as the cancel target, which is what lets stopTest and
// refreshStatus cancel by the same name; a service already gone when the delay ends is skipped.
void SimTestService::schedule(std::string name, void (*method)(SimTestService&))
{
    std::weak_ptr<SimTestService> weak = std::static_pointer_cast<SimTestService>(shared_from_this());
    host::RunLoop::main().performAfterDelay(this, std::move(name), DataManager::delayOfNeedful(), [weak, method] {
        if (auto self = weak.lock())
            method(*self);
    });
}

void SimTestService::startTest()
{
    refreshStatus();
    // The first check above is not counted.
    mHasGotResult = false;
    mRetryCount = 0;
}

void SimTestService::stopTest()
{
    auto& loop = host::RunLoop::main();
    loop.cancelPerforms(this, "refreshStatus");
    loop.cancelPerforms(this, "testPass");
    loop.cancelPerforms(this, "testFailed");
}

void SimTestService::refreshStatus()
{
    ++mRetryCount;
    if (checkSimStatus()) {
        schedule("testPass", [](SimTestService& s) { s.testPass(); });
        // A pass overrides any failure verdict that is still waiting to run.
        host::RunLoop::main().cancelPerforms(this, "testFailed");
        return;
    }
    if (mRetryCount < kSimMaxRetryCount)
        schedule("refreshStatus", [](SimTestService& s) { s.refreshStatus(); });
    else
        schedule("testFailed", [](SimTestService& s) { s.testFailed(); });
}

bool SimTestService::checkSimStatus()
{
    auto& phone = host::device::Handset::current();
    // This block only logs; the technology plays no part in the verdict.
    if (auto technology = phone.radioAccessTechnology(); technology && !technology->empty()) {
        std::string shortName = *technology;
        if (shortName.starts_with(kTechnologyPrefix))
            shortName.erase(0, kTechnologyPrefix.size());
        // getNetworkClass strips the prefix itself, so the full name is passed.
        const int generation = getNetworkClass(*technology);
        std::array<std::string, 3> support;
        for (std::size_t i = 0; i < support.size(); ++i)
            if (auto text = Util::stringValueForKey(kOperatorSupportKeys[i]))
                support[i] = "是(" + *text + "G)";
        LOG_INFO("网络制式：{}({}G) 移动:{} 联通:{} 电信:{}", shortName, generation, support[0], support[1], support[2]);
    }
    if (isSupportDoubleCard() && SystemSettings::systemMajorVersion() >= 12) {
        const auto slots = phone.serviceSubscriberCarriers();
        std::string listed;
        bool ok = true;
        if (slots) {
            for (const auto& [slot, carrier] : *slots) {
                listed += slot + ": " + carrierText(carrier) + "; ";
                // The call comes before && ok so every slot is still checked and logged after one
                // fails; a missing slot list leaves ok true.
                ok = isSideSIMCardOK(carrier) && ok;
            }
        }
        LOG_INFO("双卡信息：{}", slots ? listed : std::string("(null)"));
        return ok;
    }
    return isSideSIMCardOK(phone.subscriberCarrier());
}

bool SimTestService::isSideSIMCardOK(const std::optional<host::device::Carrier>& carrier)
{
    if (!carrier)
        return false;
    LOG_INFO("carrier info:{}", carrierText(*carrier));
    // A carrier record without a mobile network code fails.
    if (!carrier->mobileNetworkCode || carrier->mobileNetworkCode->empty())
        return false;
    const std::string name = carrier->carrierName.value_or("");
    if (name.find("iPad") != std::string::npos || name.find("iPhone") != std::string::npos)
        return false;
    const std::string text =
        name + "(" + carrier->mobileCountryCode.value_or("") + carrier->mobileNetworkCode.value_or("") + ")";
    return !text.empty();
}

bool SimTestService::isSupportDoubleCard() { return localSupportDoubleCard(); }

bool SimTestService::localSupportDoubleCard()
{
    auto& phone = host::device::Handset::current();
    const std::string identifier = phone.modelIdentifier();
    // Models whose Chinese variant still has a single physical slot.
    for (std::string_view single : {"iPhone11,2", "iPhone12,8", "iPhone13,1", "iPhone14,4", "iPhone14,6"})
        if (identifier == single)
            return false;
    // Worked: iPhone12,1 is not excluded above, gives family 12 (at least 11) and goes on to the
    // region check; iPhone10,3 gives 10 and returns false.
    std::string family = identifier.substr(0, identifier.find(','));
    const auto pos = family.find("iPhone");
    if (pos == std::string::npos)
        return false;
    // Six is the length of iPhone, so only the number before the comma remains for from_chars.
    family.erase(pos, 6);
    int generation = 0;
    auto [end, error] = std::from_chars(family.data(), family.data() + family.size(), generation);
    if (error != std::errc() || generation < 11)
        return false;
    // Without either device-info selector the region can't be read, so the model counts as
    // single-slot.
    if (!phone.deviceRespondsToSelector("deviceInfoForKey:") && !phone.deviceRespondsToSelector("_deviceInfoForKey:"))
        return false;
    const auto region = phone.deviceInfoValue("RegionCode");
    if (!region || !region->is_string())
        return false;
    const std::string code = region->get<std::string>();
    return code == "CH" || code == "ZP" || code == "ZA";
}

int SimTestService::getNetworkClass(std::string_view technology)
{
    std::string_view name = technology;
    if (name.starts_with(kTechnologyPrefix))
        name.remove_prefix(kTechnologyPrefix.size());
    // Worked: CTRadioAccessTechnologyLTE loses its prefix and gives 4; any name not listed gives
    // 0.
    if (name == "GPRS" || name == "Edge" || name == "CDMA1x")
        return 2;
    if (name == "WCDMA" || name == "HSDPA" || name == "HSUPA" || name == "CDMAEVDORev0" || name == "CDMAEVDORevA" ||
        name == "CDMAEVDORevB" || name == "eHRPD")
        return 3;
    if (name == "LTE")
        return 4;
    return 0;
}
