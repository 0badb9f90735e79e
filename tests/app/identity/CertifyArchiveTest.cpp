// The certify evidence archive through the action store's routes: the main file and the report
// backups as files, the pages rebuilt from the backups, and the report screen's stamp.
#include "app/baselib/KelvoDetectStore.h"
#include "app/baselib/KelvoDispatchDataAction.h"
#include "app/baselib/KelvoFileStorage.h"
#include "app/baselib/KelvoRedux.h"
#include "app/baselib/ZQCertifyEvidence.h"
#include "app/identity/IdentityClasses.h"
#include "app/identity/ZQCertifyCache.h"
#include "app/identity/ZQCertifyReducer.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/FileManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Keeps every answer it gets, by route.
class PageReceiver : public host::Object, public KelvoReceiveActionProtocol {
public:
    // Fatally fails on any answer that is not a data action. The payload is stored under the
    // answering route, taken from from(), or "" when it has none. A later answer for the same
    // route overwrites the earlier one, while count counts every answer.
    void handleAction(const std::shared_ptr<KelvoDispatchAction>& action) override
    {
        auto data = std::dynamic_pointer_cast<KelvoDispatchDataAction>(action);
        ASSERT_TRUE(data);
        answers[action->from().value_or("")] = data->payload();
        ++count;
    }
    std::map<std::string, KelvoPayload> answers;
    int count = 0;
};

// The screenshot path comes from certifyScreenTouchFilePath. For the time "12-31 23:59:58" the
// saved path ends in 12-31-23-59-58_screen_touch.jpeg.
ZQCertifyTouchItemModelPtr touchRecord(std::string time, bool passed, std::string imei = "356789104512345")
{
    auto record = std::make_shared<ZQCertifyTouchItemModel>();
    record->setImei(std::move(imei));
    record->setTime(time);
    record->setScreenShotFilePath(certifyScreenTouchFilePath(time));
    record->setIsSuccess(passed);
    return record;
}

// With copied false no file path is set, which imitates a recording whose copy failed. The saved
// record then has no recoderFilePath key.
ZQCertifyRecorderItemModelPtr recorderRecord(std::string time, bool passed, bool copied = true)
{
    auto record = std::make_shared<ZQCertifyRecorderItemModel>();
    record->setTime(time);
    if (copied)
        record->setRecoderFilePath(certifyRecorderFilePath(time));
    record->setIsSuccess(passed);
    return record;
}

// Every SIM record is marked as having a card and passing. Only the IMEI, which may be absent, the
// time and the carrier vary.
ZQCertifySimItemModelPtr simRecord(std::optional<std::string> imei, std::string time, std::string carrier)
{
    auto record = std::make_shared<ZQCertifySimItemModel>();
    record->setImei(std::move(imei));
    record->setTime(std::move(time));
    record->setHasSimCard(true);
    record->setIsSuccess(true);
    record->setCarrierName(std::move(carrier));
    return record;
}

// SetUp runs after the env member is built, so the routes register inside this test's environment.
class CertifyArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { ZQCertifyReducer::registerRoutes(); }

    fs::path storage() const { return fs::path(KelvoFileStorage::storageDirectory()); }
    json mainFile() const { return readJson(storage() / "ZQCertifyCache.txt"); }
    static std::string text(const fs::path& path) { return host::FileManager::readString(path).value_or("<none>"); }
    static json readJson(const fs::path& path) { return json::parse(text(path), nullptr, false); }

    // sender is the origin of every request, and its own handler records any answer sent back to
    // it.
    void send(std::string_view route, KelvoPayload payload, json data = nullptr)
    {
        auto action = std::make_shared<KelvoRequestAction>();
        action->setPayload(std::move(payload));
        action->setData(std::move(data));
        KelvoRedux::requestForUrl(sender, route, action);
    }
    // The report number travels as the action's data, with an empty payload.
    void report(json number) { send(kCertifyBackupReportRoute, {}, std::move(number)); }
    // A fresh receiver asks each of the three page routes once. The count check relies on every
    // answer arriving before requestForUrl returns.
    std::shared_ptr<PageReceiver> pages()
    {
        auto receiver = std::make_shared<PageReceiver>();
        for (auto route : {kCertifySimCardPageRoute, kCertifyRecorderPageRoute, kCertifyScreenTouchPageRoute})
            KelvoRedux::requestForUrl(receiver, route);
        EXPECT_EQ(receiver->count, 3) << "every page route answers inside the request";
        return receiver;
    }
    // Lists only names that start with the backup prefix, sorted so comparisons do not depend on
    // directory order.
    std::vector<std::string> backupNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(storage()))
            if (entry.path().filename().string().rfind("ZQCertifyCache-", 0) == 0)
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    host::ScopedAppEnvironment env;
    std::shared_ptr<PageReceiver> sender = std::make_shared<PageReceiver>();
};

// Each backup route stores only a single record of its own class. Anything else leaves the main
// file untouched: a wrong class, no payload, a list, an unknown route, or a route in another
// letter case.
TEST_F(CertifyArchiveTest, BackupRoutesTakeOnlyTheirRecordClass)
{
    struct Case {
        const char* name;
        std::string_view route;
        std::function<KelvoPayload()> payload;
        json expected; // the main file afterwards ("TMP" for the tmp directory); null: no file written
    };
    const json empty = {{"simCache", json::array()}};
    const Case cases[] = {
        {"recorder record", kCertifyBackupRecorderRoute,
         [] { return KelvoPayload(recorderRecord("03-04 05:06:07", true)); },
         {{"simCache", json::array()},
          {"currentRecorderModel",
           {{"isSuccess", true}, {"time", "03-04 05:06:07"}, {"isPlaying", false},
            {"recoderFilePath", "TMP/03-04-05-06-07_recorder.wav"}}}}},
        {"recorder route, touch record", kCertifyBackupRecorderRoute,
         [] { return KelvoPayload(touchRecord("03-04 05:06:07", true)); }, nullptr},
        {"recorder route, nothing", kCertifyBackupRecorderRoute, [] { return KelvoPayload(); }, nullptr},
        {"recorder route, a list of the record", kCertifyBackupRecorderRoute,
         [] { return KelvoPayload::list(std::vector{recorderRecord("03-04 05:06:07", true)}); }, nullptr},
        {"recorder copy failed: no path key", kCertifyBackupRecorderRoute,
         [] { return KelvoPayload(recorderRecord("03-04 05:06:07", false, false)); },
         {{"simCache", json::array()},
          {"currentRecorderModel", {{"isSuccess", false}, {"time", "03-04 05:06:07"}, {"isPlaying", false}}}}},
        {"touch record", kCertifyBackupScreenTouchRoute,
         [] { return KelvoPayload(touchRecord("12-31 23:59:58", false)); },
         {{"simCache", json::array()},
          {"currentTouchModel",
           {{"imei", "356789104512345"}, {"time", "12-31 23:59:58"}, {"isSuccess", false},
            {"screenShotFilePath", "TMP/12-31-23-59-58_screen_touch.jpeg"}}}}},
        {"touch route, SIM record", kCertifyBackupScreenTouchRoute,
         [] { return KelvoPayload(simRecord("1", "01-01 00:00:00", "x")); }, nullptr},
        {"touch route, nothing", kCertifyBackupScreenTouchRoute, [] { return KelvoPayload(); }, nullptr},
        {"SIM record", kCertifyBackupSimCardRoute, [] { return KelvoPayload(simRecord("8611", "01-02 03:04:05", "中国移动")); },
         {{"simCache",
           {{{"imei", "8611"}, {"time", "01-02 03:04:05"}, {"hasSimCard", true}, {"isSuccess", true},
             {"carrierName", "中国移动"}}}}}},
        {"SIM route, recorder record", kCertifyBackupSimCardRoute,
         [] { return KelvoPayload(recorderRecord("01-01 00:00:00", true)); }, nullptr},
        {"SIM route, nothing", kCertifyBackupSimCardRoute, [] { return KelvoPayload(); }, nullptr},
        {"a route the archive does not have", "zq://backup/file/other",
         [] { return KelvoPayload(recorderRecord("01-01 00:00:00", true)); }, nullptr},
        {"a route in another case", "ZQ://backup/file/recorder",
         [] { return KelvoPayload(recorderRecord("01-01 00:00:00", true)); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own nested environment and archive, and the routes are registered
        // again inside it.
        host::ScopedAppEnvironment fresh;
        ZQCertifyReducer::registerRoutes();
        // The archive reads its file on first use; make that happen before the request.
        ZQCertifyCache::share();
        const fs::path main = storage() / "ZQCertifyCache.txt";
        ASSERT_EQ(text(main), "");
        send(c.route, c.payload());
        if (c.expected.is_null()) {
            EXPECT_EQ(text(main), "") << "nothing saved";
            continue;
        }
        const std::string written = text(main);
        std::string expected = c.expected.dump();
        // Replacing the three letters of TMP keeps the slash. "TMP/03-04-05-06-07_recorder.wav"
        // becomes the tmp directory followed by "/03-04-05-06-07_recorder.wav".
        for (auto at = expected.find("TMP/"); at != std::string::npos; at = expected.find("TMP/"))
            expected.replace(at, 3, fresh.container().tmp().string());
        EXPECT_EQ(readJson(main), json::parse(expected));
        // The file must be compact JSON, must not hold the archive's fs member, and must contain
        // no null values.
        EXPECT_EQ(written, readJson(main).dump()) << "compact: no white space between tokens";
        EXPECT_EQ(written.find("\"fs\""), std::string::npos);
        EXPECT_EQ(written.find("null"), std::string::npos);
    }
}

// A SIM record with an IMEI replaces the last stored record with that IMEI, or is appended when
// there is none. Trace: one, two, then three is pushed directly. Four replaces three, the later A,
// leaving one, two, four. Five and both IMEI-less records are appended.
TEST_F(CertifyArchiveTest, SimRecordsReplaceTheLastOfTheirImeiOrAppend)
{
    send(kCertifyBackupSimCardRoute, KelvoPayload(simRecord("A", "01-01 00:00:01", "one")));
    send(kCertifyBackupSimCardRoute, KelvoPayload(simRecord("B", "01-01 00:00:02", "two")));
    // Two equal IMEIs can only come from a file written elsewhere; the last one is replaced.
    auto cache = ZQCertifyCache::share();
    cache->simCache().push_back(simRecord("A", "01-01 00:00:03", "three"));
    send(kCertifyBackupSimCardRoute, KelvoPayload(simRecord("A", "01-01 00:00:04", "four")));
    send(kCertifyBackupSimCardRoute, KelvoPayload(simRecord("C", "01-01 00:00:05", "five")));
    // Without an IMEI a record stands for no card of its own: it never replaces one.
    send(kCertifyBackupSimCardRoute, KelvoPayload(simRecord(std::nullopt, "01-01 00:00:06", "six")));
    send(kCertifyBackupSimCardRoute, KelvoPayload(simRecord(std::nullopt, "01-01 00:00:07", "seven")));
    std::vector<std::string> carriers;
    const json file = mainFile();
    for (const auto& sim : file["simCache"])
        carriers.push_back(sim["carrierName"]);
    EXPECT_EQ(carriers, (std::vector<std::string>{"one", "two", "four", "five", "six", "seven"}));

    // The archive holds a copy: changing the sent record afterwards changes nothing.
    auto sent = simRecord("B", "02-02 00:00:00", "sent");
    // "sent" replaces "two" at index 1. Renaming the original afterwards must not reach the stored
    // copy.
    send(kCertifyBackupSimCardRoute, KelvoPayload(sent));
    sent->setCarrierName("changed");
    EXPECT_EQ(cache->simCache()[1]->carrierName(), "sent");
}

TEST_F(CertifyArchiveTest, ReportBackupsStampCopyAndFilePerNumber)
{
    // Before any backup exists, every page answers with nil.
    auto receiver = pages();
    EXPECT_TRUE(receiver->answers.at(std::string(kCertifySimCardPageRoute)).isNil());
    EXPECT_TRUE(receiver->answers.at(std::string(kCertifyRecorderPageRoute)).isNil());
    EXPECT_TRUE(receiver->answers.at(std::string(kCertifyScreenTouchPageRoute)).isNil());

    send(kCertifyBackupScreenTouchRoute, KelvoPayload(touchRecord("05-01 10:00:00", true)));
    send(kCertifyBackupRecorderRoute, KelvoPayload(recorderRecord("05-01 10:01:00", true)));
    send(kCertifyBackupSimCardRoute, KelvoPayload(simRecord("A", "05-01 10:02:00", "one")));
    // The report stamps reportNum on the current touch, recorder and SIM records. It saves the
    // main file and copies it to ZQCertifyCache-QR1.txt, so both files are identical.
    report("QR1");
    EXPECT_EQ(text(storage() / "ZQCertifyCache-QR1.txt"), text(storage() / "ZQCertifyCache.txt"));
    EXPECT_EQ(mainFile()["currentTouchModel"]["reportNum"], "QR1");
    EXPECT_EQ(mainFile()["currentRecorderModel"]["reportNum"], "QR1");
    EXPECT_EQ(mainFile()["simCache"][0]["reportNum"], "QR1");

    // A new touch test, then the same number again: one file, holding the second backup.
    send(kCertifyBackupScreenTouchRoute, KelvoPayload(touchRecord("05-01 11:00:00", false)));
    // Reusing a number overwrites that backup file. QR1 therefore ends up holding the 11:00 touch
    // record.
    report("QR1");
    // A report made without new tests backs the same records up again.
    report("QR2");
    // Numbers that are no usable file name, and no number at all.
    report("../QR3");
    // An empty string, a number and null create no backup. "../QR3" is refused as a file name, and
    // nothing is written one directory up.
    report("");
    report(42);
    report(nullptr);
    EXPECT_EQ(backupNames(), (std::vector<std::string>{"ZQCertifyCache-QR1.txt", "ZQCertifyCache-QR2.txt"}));
    EXPECT_EQ(readJson(storage() / "ZQCertifyCache-QR1.txt")["currentTouchModel"]["time"], "05-01 11:00:00");
    // "../QR3" made no file but still stamped and saved the main file.
    EXPECT_EQ(mainFile()["currentTouchModel"]["reportNum"], "../QR3");
    EXPECT_FALSE(fs::exists(storage().parent_path() / "QR3.txt"));

    receiver = pages();
    // The touch page lists one item per backup file, in the order QR1 then QR2, and has no title.
    auto touch = receiver->answers.at(std::string(kCertifyScreenTouchPageRoute)).modelAs<ZQCertifyTouchPageModel>();
    ASSERT_TRUE(touch);
    ASSERT_EQ(touch->items().size(), 2u) << "listed once per backup";
    EXPECT_EQ(touch->items()[0]->reportNum(), "QR1");
    EXPECT_EQ(touch->items()[1]->reportNum(), "QR2");
    EXPECT_FALSE(touch->title());
    auto recorder = receiver->answers.at(std::string(kCertifyRecorderPageRoute)).modelAs<ZQCertifyRecorderPageModel>();
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->items().size(), 2u);
    // SIM pages come one per IMEI. The single IMEI "A" has one item from each of the two backups.
    auto sims = receiver->answers.at(std::string(kCertifySimCardPageRoute)).modelsAs<ZQCertifySimPageModel>();
    ASSERT_TRUE(sims);
    ASSERT_EQ(sims->size(), 1u);
    EXPECT_EQ((*sims)[0]->items().size(), 2u);
}

// Builds the storage directory by hand to show which files count as backups and how pages sort
// them.
TEST_F(CertifyArchiveTest, PagesFromHandWrittenBackups)
{
    fs::create_directories(storage());
    auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(storage() / name) << content;
    };
    auto touch = [](const char* time, const char* number) {
        return json{{"time", time}, {"reportNum", number}, {"isSuccess", true}};
    };
    // Across a year end: 31 December sorts as newer than 1 January (no year in the records).
    write("ZQCertifyCache-A.txt",
          json{{"currentTouchModel", touch("01-01 08:00:00", "A")},
               {"simCache", {{{"imei", "1"}, {"time", "01-01 08:00:00"}}, {{"imei", "2"}, {"time", "01-01 09:00:00"}}}}}
              .dump());
    write("ZQCertifyCache-B.txt",
          json{{"currentTouchModel", touch("12-31 23:00:00", "B")},
               {"simCache", {{{"imei", "1"}, {"time", "12-31 07:00:00"}}}},
               {"extraKey", {1, 2, 3}}}
              .dump());
    // No "simCache": touch records only.
    write("ZQCertifyCache-C.txt", json{{"currentTouchModel", touch("06-15 12:00:00", "C")}}.dump());
    // A time that does not read sorts last; 29 February reads (no year to make it invalid).
    write("xZQCertifyCache-D.txt", json{{"currentTouchModel", touch("yesterday", "D")}}.dump());
    write("ZQCertifyCache-E.txt", json{{"currentTouchModel", touch("02-29 12:00:00", "E")}}.dump());
    // Not backups or not readable: contribute nothing.
    write("ZQCertifyCache-broken.txt", "{\"currentTouchModel\": ");
    write("ZQCertifyCache-list.txt", "[1,2]");
    write(".ZQCertifyCache-F.txt.tmp", json{{"currentTouchModel", touch("07-07 07:07:07", "F")}}.dump());
    write("ZQCertifyCache.txt", json{{"currentTouchModel", touch("08-08 08:08:08", "main")}}.dump());
    write("ZQCertifyCacheG.txt", json{{"currentTouchModel", touch("08-08 08:08:08", "G")}}.dump());
    write("other.txt", "hello");

    auto receiver = pages();
    auto page = receiver->answers.at(std::string(kCertifyScreenTouchPageRoute)).modelAs<ZQCertifyTouchPageModel>();
    ASSERT_TRUE(page);
    std::vector<std::string> order;
    for (const auto& item : page->items())
        order.push_back(item->reportNum().value_or("?"));
    // Sorted newest first by month and day alone, so 12-31 comes before 06-15, 02-29 and 01-01.
    // "yesterday" cannot be read and goes last. The xZQCertifyCache-D name still counts as a
    // backup. The .tmp file, the main file, a name without the dash, and unparsable or non-object
    // files add nothing.
    EXPECT_EQ(order, (std::vector<std::string>{"B", "C", "E", "A", "D"}));
    // No file holds a recorder record, so the recorder page answers nil.
    EXPECT_TRUE(receiver->answers.at(std::string(kCertifyRecorderPageRoute)).isNil());

    auto sims = receiver->answers.at(std::string(kCertifySimCardPageRoute)).modelsAs<ZQCertifySimPageModel>();
    ASSERT_TRUE(sims);
    std::map<std::string, std::vector<std::string>> byImei;
    for (const auto& simPage : *sims)
        for (const auto& item : simPage->items())
            byImei[simPage->items().front()->imei().value_or("")].push_back(item->time().value_or(""));
    // SIM items are grouped by IMEI and sorted newest first within each group. IMEI 1 lists B's
    // 12-31 entry before A's 01-01 entry. The unknown extraKey in B is ignored.
    EXPECT_EQ(byImei, (std::map<std::string, std::vector<std::string>>{
                          {"1", {"12-31 07:00:00", "01-01 08:00:00"}}, {"2", {"01-01 09:00:00"}}}));
}

TEST_F(CertifyArchiveTest, ArchiveSurvivesARestartAndUnreadableMainFileStartsEmpty)
{
    const fs::path home = env.container().home();
    send(kCertifyBackupScreenTouchRoute, KelvoPayload(touchRecord("05-01 10:00:00", true)));
    report("QR9");
    {
        // A new environment on the same home directory reloads the archive from the main file,
        // including the QR9 stamp.
        host::ScopedAppEnvironment restarted({.home = home});
        ZQCertifyReducer::registerRoutes();
        ASSERT_TRUE(ZQCertifyCache::share()->currentTouchModel());
        EXPECT_EQ(ZQCertifyCache::share()->currentTouchModel()->reportNum(), "QR9");
        auto page = pages()->answers.at(std::string(kCertifyScreenTouchPageRoute)).modelAs<ZQCertifyTouchPageModel>();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->items().size(), 1u);
    }
    // Contents that are empty, not JSON, not an object, or hold a simCache of the wrong type all
    // load as an empty archive. The backup files are still listed.
    for (const char* content : {"", "not json", "[]", "{\"simCache\": 5}"}) {
        SCOPED_TRACE(content);
        host::FileManager::writeAtomically(storage() / "ZQCertifyCache.txt", content);
        host::ScopedAppEnvironment restarted({.home = home});
        ZQCertifyReducer::registerRoutes();
        EXPECT_FALSE(ZQCertifyCache::share()->currentTouchModel());
        EXPECT_TRUE(ZQCertifyCache::share()->simCache().empty());
        // The pages still come from the backups.
        EXPECT_FALSE(pages()->answers.at(std::string(kCertifyScreenTouchPageRoute)).isNil());
    }
}

TEST_F(CertifyArchiveTest, WithoutStorageTheArchiveWorksInMemory)
{
    // A file where the storage directory should be: nothing can be created there.
    fs::create_directories(env.container().documents());
    // A plain file at the storage path keeps the directory from being created.
    std::ofstream(storage()) << "in the way";
    send(kCertifyBackupScreenTouchRoute, KelvoPayload(touchRecord("05-01 10:00:00", true)));
    send(kCertifyBackupSimCardRoute, KelvoPayload(simRecord("A", "05-01 10:02:00", "one")));
    report("QR1");
    auto cache = ZQCertifyCache::share();
    // Without storage, fs() is empty. The records and the stamp still change in memory, but no
    // backup is written, so the touch page stays nil.
    EXPECT_FALSE(cache->fs());
    ASSERT_TRUE(cache->currentTouchModel());
    EXPECT_EQ(cache->currentTouchModel()->reportNum(), "QR1");
    EXPECT_EQ(cache->simCache().size(), 1u);
    EXPECT_TRUE(pages()->answers.at(std::string(kCertifyScreenTouchPageRoute)).isNil());
}

// SetUp has already registered the routes once. Two more registrations must still leave exactly
// one reducer on each of the seven routes in the default scope.
TEST_F(CertifyArchiveTest, RoutesAreRegisteredOnceBeforeLaunch)
{
    registerIdentityClasses();
    registerIdentityClasses();
    for (auto route : {kCertifyBackupRecorderRoute, kCertifyBackupSimCardRoute, kCertifyRecorderPageRoute,
                       kCertifySimCardPageRoute, kCertifyBackupReportRoute, kCertifyBackupScreenTouchRoute,
                       kCertifyScreenTouchPageRoute}) {
        SCOPED_TRACE(route);
        EXPECT_EQ(KelvoDetectStore::store().reducers(route, kKelvoDefaultScope).size(), 1u);
    }
}

} // namespace
