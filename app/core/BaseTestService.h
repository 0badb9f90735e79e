#pragma once
// The base of every automatic test service. At most one service runs at a time (the live slot); a
// verdict is given once, stored at once under the item's key and in the results list, and delivered
// to the delegate on a later turn of the run loop, after the service has been told to stop. It also
// carries the station context the station starts a test with, and relays a reply to the station.
//
// Services are made with obtain<T>() (the class registry's factories use it): a new service of the
// live service's class is the live service itself, so the flow that creates an item's class once to
// learn its kind and once to run it gets the same service both times.
//
// Subclasses override startTest() and stopTest(), and may override testPass() and testFailed()
// (bring the other overloads back with `using BaseTestService::testFailed;`); mHasGotResult is
// theirs to clear when they start a test. Main thread only.
#include "app/core/BaseTestItem.h"
#include "app/core/TestResult.h"
#include "app/core/TestServiceDelegate.h"
#include "app/core/TestVerdicts.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/Clock.h"
#include "host/foundation/Object.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

class BaseTestService : public host::Object, public TestVerdicts {
public:
    BaseTestService();
    ~BaseTestService() override;

    // The service to run a T: the live one when it is a T; otherwise a new T, which takes the slot.
    // A live service of another class has lost its run (its flow has moved on without a verdict): it
    // is stopped and retired, so that one stuck service cannot block every later test.
    template <class T>
    static std::shared_ptr<T> obtain()
    {
        static_assert(std::is_base_of_v<BaseTestService, T>);
        if (auto live = liveService()) {
            if (typeid(*live) == typeid(T))
                return std::static_pointer_cast<T>(live);
            retire(live);
        }
        auto service = std::make_shared<T>();
        setLiveService(service);
        return service;
    }
    // Registers T under name as a service class whose instances come from obtain<T>().
    template <class T>
    static void registerServiceClass(const std::string& name)
    {
        host::ClassRegistry::shared().registerClass(name, "service",
            [] { return std::static_pointer_cast<host::Object>(obtain<T>()); });
    }
    // The service in the live slot, if any.
    static std::shared_ptr<BaseTestService> liveService();

    // ---- Configuration (before startTest) ----
    const std::weak_ptr<TestServiceDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<TestServiceDelegate> delegate) { m_delegate = std::move(delegate); }
    const BaseTestItemPtr& testItem() const { return m_testItem; }
    void setTestItem(BaseTestItemPtr item) { m_testItem = std::move(item); }
    // Station mode data {"header": 16 bytes, "payload": the start command, "isRobotCheck": YES};
    // null outside station mode.
    const nlohmann::json& robotData() const { return m_robotData; }
    void setRobotData(nlohmann::json data) { m_robotData = std::move(data); }
    // True when robotData holds "isRobotCheck" with a true value. The setter's value is never read.
    bool robotCheck() const;
    void setRobotCheck(bool value) { m_robotCheckSetting = value; }
    bool mIsRemotePCTriggerTheTest() const { return m_remotePCTrigger; }

    // ---- The run ----
    virtual void startTest() = 0;
    // Releases sensors, timers and observers; in station mode a subclass replies to the station here.
    virtual void stopTest() = 0;

    // Verdicts are TestVerdicts' operations (the first one wins); they are stored under the item's
    // key and delivered on a later turn.

    // Delivery: the slot is freed, the item's result set, stopTest() called, then the delegate told.
    // Subclasses that re-deliver a stored result call it directly.
    void sendTestResult(TestResultCode code);

    // Posts "Res_PC_For_Operation" with the payload (a text, or a value sent as pretty-printed JSON);
    // a retired service posts nothing.
    void sendResToPC(const std::vector<std::uint8_t>& header, const nlohmann::json& payload);

protected:
    // A verdict the service measured itself; in station mode it is given as the station's.
    void passAsMeasured();
    void failAsMeasured();
    // In station mode: the item's result as it stands, {"type": 5}, to the station (from stopTest).
    void reportFinalResultToStation();

    // For the subclasses' re-checks; the base never touches it.
    std::int32_t mRetryCount = 0;

    std::optional<std::string> verdictKey(std::optional<TestResultType> type) const override;
    // Delivery (sendTestResult) after the delay, on the run loop of the thread that gave the verdict.
    void handOnVerdict(TestResultCode code, host::Seconds delay) override;

private:
    static void setLiveService(std::shared_ptr<BaseTestService> service);
    static void retire(const std::shared_ptr<BaseTestService>& service);

    std::weak_ptr<TestServiceDelegate> m_delegate;
    BaseTestItemPtr m_testItem;
    nlohmann::json m_robotData;
    bool m_robotCheckSetting = false;
    bool m_remotePCTrigger = false;
    bool m_retired = false;
};
