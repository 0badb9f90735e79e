#pragma once
// The start-up request chain: on the first launch the channel match, then the trace id, the version
// information with the channel's switches, the model match and the item codes. One error slot (code
// and reason) and one outcome to the delegate per run. The delegate resumes the chain after the
// operator's QR authorisation (firstReqs) or the pre-check questionnaire (secondReqs).
//
// Everything runs on the main thread except the parsing of the item-code reply, which runs on the
// global queue; what it changes is applied on the main thread before the chain reports.
#include "app/request/VeltraBaseApi.h"
#include "app/request/VeltraRequestDelegate.h"
#include "host/foundation/Object.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {
class DispatchGroup;
}

class VeltraBaseApi;

class VeltraMainRequest : public host::Object {
public:
    // Reads the identity file, saves the static device facts and probes the storage.
    VeltraMainRequest();

    std::shared_ptr<VeltraRequestDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<VeltraRequestDelegate> delegate) { m_delegate = std::move(delegate); }

    // Step 0: the whole chain (the channel match only on the first launch).
    void initAllData();
    // Step 1: trace id, then on.
    void initAllDataAsync();
    // Step 2: version information, then on.
    void loadVersionInfo();
    // Step 3: model match, then on. Does not reset the error slot (the caller does).
    void firstReqs();
    // Step 4: item codes for the product.
    void secondReqs(std::int64_t productId);
    // The pre-check step: the questions, or step 4 when there are none.
    void getPrecheckData(std::int64_t productId);

    std::int64_t reqErrorCode() const { return m_reqErrorCode; }
    void setReqErrorCode(std::int64_t code) { m_reqErrorCode = code; }
    const std::string& reqErrorStr() const { return m_reqErrorStr; }
    void setReqErrorStr(std::string text) { m_reqErrorStr = std::move(text); }

    // Reports a failure to the delegate on the main queue.
    void businessError(std::int64_t code, const std::string& reason);
    // The slot takes the reply's code and error text.
    void cacheError(const VeltraBaseApi& request);
    static std::string errorDescriptionWithRequest(const VeltraBaseApi& request);

    // ---- Creation work ----
    void checkSN();
    void saveStaticInfoIfNeeded();
    // Writes "test" to records/test.txt and reads it back; the result is both.
    bool testInternalStorage(bool* readMatched, bool* writeSucceeded);
    // The "records" directory of the documents, created when missing.
    static std::filesystem::path savePath();

    // ---- Speed test ----
    static std::string getNowTimeTimestamp();
    void record();
    void average();
    const std::string& beginTimestamp() const { return m_beginTimestamp; }
    void setBeginTimestamp(std::string timestamp) { m_beginTimestamp = std::move(timestamp); }
    std::int64_t speedTestCount() const { return m_speedTestCount; }
    const std::vector<double>& testResults() const { return m_testResults; }
    double averageValue() const { return m_averageValue; }

private:
    std::shared_ptr<VeltraMainRequest> self() { return std::static_pointer_cast<VeltraMainRequest>(shared_from_this()); }
    // Sets the slot from a failed request: the HTTP status (0 without a reply) and the error text.
    void takeTransportError(const VeltraBaseApi& request);
    void reportCurrentError();
    void runAppCodeStep(std::int64_t productId);
    // A step's failure block: the transport error fills the slot, and the step's group is left.
    VeltraBaseApi::Callback leaveOnFailure(const std::shared_ptr<host::DispatchGroup>& group);
    // When the step's group is done: the stored error is reported, or the step logs its end and the next runs.
    void continueWhenDone(const std::shared_ptr<host::DispatchGroup>& group, const char* doneLine,
                          void (VeltraMainRequest::*next)());

    std::weak_ptr<VeltraRequestDelegate> m_delegate;
    std::int64_t m_reqErrorCode = InitDataErrorCode::kNone;
    std::string m_reqErrorStr;
    std::string m_beginTimestamp;
    std::int64_t m_speedTestCount = 0;
    std::vector<double> m_testResults;
    double m_averageValue = 0;
};
