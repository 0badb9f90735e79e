#pragma once
// The crash reporter: when the process ends on an uncaught exception it writes a crash record (JSON)
// into Library/Caches/CrashReports at once; at the next start it posts the records it finds to the
// crash collection and removes each one the collection accepted. Records are sampled at the
// configured rate when they are sent.
#include "app/telemetry/ZQUncaughtExceptionHandler.h"
#include "host/foundation/Object.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class ZQCrashReporter : public host::Object {
public:
    struct Options {
        std::string collectionURL;   // where records are posted
        std::string publicKey;       // sent as "X-Crash-Key"; never logged
        std::string environment;     // as the application delegate decided it
        double sampleRate = 1.0;     // 0..1, as the application delegate decided it
        bool debug = false;
        bool autoSessionTracking = false;
    };

    static ZQCrashReporter& shared();

    // Starts reporting and sends the records of earlier runs.
    void start(Options options);
    bool isStarted() const;
    const Options& options() const { return m_options; }

    // Writes the record of a crash now (synchronously: the process is ending).
    std::filesystem::path recordCrash(const ZQExceptionInfo& info);
    // recordCrash on the environment's reporter when it has been started.
    static void recordIfStarted(const ZQExceptionInfo& info);

    // Posts every pending record; done(sent) runs on the main thread when all have been answered.
    void sendPendingRecords(std::function<void(int sent)> done = {});

    static std::filesystem::path recordsDirectory();

    // Draws whether a record is sent at the sample rate (overridable for tests).
    std::function<bool(double rate)> sampler;

private:
    mutable std::mutex m_mutex;
    Options m_options;
    bool m_started = false;
};
