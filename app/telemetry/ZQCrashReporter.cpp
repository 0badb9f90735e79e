/*
 * Writes crash records as JSON files into the caches' CrashReports directory and posts them later
 * to the configured collection URL. start stores the options and at once sends whatever records
 * earlier runs left. recordCrash runs synchronously from the crash path, and recordIfStarted
 * reaches it only when an environment exists and the reporter was started. Options are copied
 * under the mutex before use, so disk and network work never hold the lock.
 */
#include "app/telemetry/ZQCrashReporter.h"

#include "host/crypto/Random.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/Uuid.h"
#include "host/net/HttpClient.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

namespace {

bool drawSample(double rate)
{
    if (rate >= 1)
        return true;
    if (rate <= 0)
        return false;
    // Takes the top 53 bits of a 64-bit random number as a fraction in [0, 1) and keeps the record
    // when it is below rate; with rate 0.25 about one record in four is kept.
    return static_cast<double>(host::crypto::randomUInt64() >> 11) / static_cast<double>(1ULL << 53) < rate;
}

} // namespace

ZQCrashReporter& ZQCrashReporter::shared() { return host::AppEnvironment::current().singleton<ZQCrashReporter>(); }

void ZQCrashReporter::start(Options options)
{
    {
        std::lock_guard lock(m_mutex);
        m_options = std::move(options);
        m_started = true;
    }
    sendPendingRecords();
}

bool ZQCrashReporter::isStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

std::filesystem::path ZQCrashReporter::recordsDirectory()
{
    return host::AppEnvironment::current().container().caches() / "CrashReports";
}

std::filesystem::path ZQCrashReporter::recordCrash(const ZQExceptionInfo& info)
{
    Options options;
    {
        std::lock_guard lock(m_mutex);
        options = m_options;
    }
    auto& env = host::AppEnvironment::current();
    auto& handset = host::device::Handset::current();
    auto identity = handset.identity();
    auto id = host::Uuid::generateString();
    nlohmann::json record = {
        {"event_id", id},
        {"timestamp", env.clock().secondsSince1970()},
        {"level", "fatal"},
        {"environment", options.environment},
        {"release", host::Bundle::main().shortVersion()},
        {"exception", {{"type", info.name}, {"value", info.reason}, {"stacktrace", info.callStack}}},
        {"device", {{"model", identity.modelIdentifier}, {"os", identity.systemName + " " + handset.systemVersion()}}},
    };
    std::error_code error;
    auto directory = recordsDirectory();
    // A failure to create the directory is ignored; the file stream then fails silently and the
    // returned path names no file.
    std::filesystem::create_directories(directory, error);
    auto path = directory / (id + ".json");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // what() texts may carry raw bytes of the input that failed (a parser's error does): they must not
    // throw here, inside the crash handler, so they are stored as U+FFFD.
    out << record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out.flush();
    return path;
}

void ZQCrashReporter::recordIfStarted(const ZQExceptionInfo& info)
{
    auto* env = host::AppEnvironment::currentOrNull();
    if (!env)
        return;
    auto& reporter = env->singleton<ZQCrashReporter>();
    if (reporter.isStarted())
        reporter.recordCrash(info);
}

void ZQCrashReporter::sendPendingRecords(std::function<void(int sent)> done)
{
    Options options;
    {
        std::lock_guard lock(m_mutex);
        options = m_options;
    }
    std::vector<std::filesystem::path> records;
    std::error_code error;
    // The error_code overload means a missing or unreadable directory yields no records instead of
    // throwing; only .json files count.
    for (const auto& entry : std::filesystem::directory_iterator(recordsDirectory(), error))
        if (entry.path().extension() == ".json")
            records.push_back(entry.path());

    struct Progress {
        int pending = 0;
        int sent = 0;
        std::function<void(int)> done;
    };
    auto progress = std::make_shared<Progress>();
    progress->done = std::move(done);
    auto finishOne = [progress] {
        if (--progress->pending == 0 && progress->done)
            progress->done(progress->sent);
    };

    progress->pending = 1; // held until every record has been handed over
    for (const auto& path : records) {
        // A record that loses the draw is deleted; with an empty collection URL a kept record
        // stays on disk for a later start.
        bool keep = sampler ? sampler(options.sampleRate) : drawSample(options.sampleRate);
        if (!keep || options.collectionURL.empty()) {
            if (!keep)
                std::filesystem::remove(path, error);
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        host::net::HttpRequest request("POST", options.collectionURL);
        request.setRawBody(body, "application/json");
        request.headers.set("X-Crash-Key", options.publicKey);
        request.timeout = host::Seconds(30);
        // Each request adds one to pending before it is sent, and each answer takes one away,
        // whether the record was accepted or not.
        ++progress->pending;
        host::net::HttpClient::shared().send(std::move(request), [path, progress, finishOne](const host::net::HttpResponse& response) {
            std::error_code ignored;
            if (response.isSuccess()) {
                std::filesystem::remove(path, ignored);
                ++progress->sent;
            } else {
                LOG_WARN("crash record not accepted ({}); kept for the next start", response.statusCode);
            }
            finishOne();
        });
    }
    // Releases the initial hold. With no records posted, pending goes from 1 to 0 and done(0) runs
    // here on the main queue. With two records posted, pending reaches 3, and done runs after both
    // answers and this call.
    host::DispatchQueue::main().async(finishOne);
}
