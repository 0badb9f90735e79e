/*
 * Keeps one certify archive per AppEnvironment, created by share on first use from the main file.
 * Each update method replaces its part of that shared archive and immediately rewrites the whole
 * file through synchronize. backupWithReportNum stamps the current records with a report number,
 * saves them, and copies the saved text into a per-report file. The page builders never look at
 * the shared archive; they re-read and parse every backup file on each call, grouping and sorting
 * the records newest first.
 */
#include "app/identity/ZQCertifyCache.h"

#include "app/baselib/KelvoClassName.h"
#include "app/baselib/KelvoFileManager.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <string>
#include <tuple>

namespace {

// Names both kinds of file: "ZQCertifyCache.txt" for the main archive and
// "ZQCertifyCache-<report>.txt" for each backup.
constexpr std::string_view kClassName = "ZQCertifyCache";

struct SharedCertifyCache {
    std::shared_ptr<ZQCertifyCache> cache;
};

std::string mainFileName() { return std::string(kClassName) + ".txt"; }
std::string backupFileName(std::string_view reportNum)
{
    return std::string(kClassName) + "-" + std::string(reportNum) + ".txt";
}

// Absent, empty or unparseable text gives null, and only the parse failure is logged. Callers fall
// back to an empty archive or skip the file.
ZQCertifyCachePtr parseArchive(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return nullptr;
    auto parsed = JsonModel::fromJsonString<ZQCertifyCache>(*text);
    if (!parsed.ok()) {
        LOG_WARN("certify archive: unreadable archive text: {}", parsed.error().reason);
        return nullptr;
    }
    return *parsed;
}

// The order of a record's "MM-dd HH:mm:ss": month, day and time of day, without a year, as the
// records hold no year. Nothing for a text that is not such a time (those sort last).
std::optional<std::array<int, 5>> timeKey(const std::optional<std::string>& text)
{
    // Accepts exactly the 14 characters of "MM-dd HH:mm:ss". "03-15 08:05:09" gives {3, 15, 8, 5,
    // 9}.
    if (!text || text->size() != 14)
        return std::nullopt;
    const std::string& t = *text;
    if (t[2] != '-' || t[5] != ' ' || t[8] != ':' || t[11] != ':')
        return std::nullopt;
    std::array<int, 5> key{};
    const std::array<std::size_t, 5> at = {0, 3, 6, 9, 12};
    for (std::size_t i = 0; i < at.size(); ++i) {
        const char* first = t.data() + at[i];
        if (!std::isdigit(static_cast<unsigned char>(first[0])) || !std::isdigit(static_cast<unsigned char>(first[1])))
            return std::nullopt;
        // Both characters were checked as digits just above, so this conversion always succeeds.
        std::from_chars(first, first + 2, key[i]);
    }
    // February allows 29 because no year is known. "02-30 …" and "13-01 …" are rejected.
    static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (key[0] < 1 || key[0] > 12 || key[1] < 1 || key[1] > kDays[key[0] - 1] || key[2] > 23 || key[3] > 59
        || key[4] > 59)
        return std::nullopt;
    return key;
}

// Newest first; records whose time does not read keep their order after all others.
template <class Record>
void sortNewestFirst(std::vector<std::shared_ptr<Record>>& records)
{
    // The ordering is a before b when only a has a readable time, or when both do and a's key is
    // larger. With no year, "12-01 …" sorts ahead of "01-05 …". Two unreadable times compare false
    // both ways, so the stable sort keeps their order.
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        auto ka = timeKey(a->time());
        auto kb = timeKey(b->time());
        if (!kb)
            return ka.has_value();
        return ka && *ka > *kb;
    });
}

// The parsed backup files, in the order of their names.
std::vector<ZQCertifyCachePtr> readBackups()
{
    std::vector<ZQCertifyCachePtr> backups;
    const std::string directory = KelvoFileStorage::storageDirectory();
    // A failed listing gives no backups.
    auto names = KelvoFileManager::filesInDirectory(directory);
    if (!names)
        return backups;
    // Names sort as text, so "ZQCertifyCache-10.txt" is read before "ZQCertifyCache-9.txt". This
    // fixes the order in which the SIM groups first appear.
    std::sort(names->begin(), names->end());
    // The main file "ZQCertifyCache.txt" has no dash after the class name, so the marker excludes
    // it.
    const std::string marker = std::string(kClassName) + "-";
    for (const auto& name : *names) {
        // Names starting with "." are the atomic writer's temporary files (left behind by a killed
        // process), never backups of their own.
        if (name.empty() || name.front() == '.' || name.find(marker) == std::string::npos)
            continue;
        auto storage = std::make_shared<KelvoFileStorage>();
        storage->setStoragePath(directory + "/" + name);
        if (auto backup = parseArchive(storage->readData()))
            backups.push_back(std::move(backup));
    }
    return backups;
}

} // namespace

const JsonSchema& ZQCertifyCache::schema()
{
    // fs is transient, so the storage handle never goes into the JSON. The three record fields may
    // be absent in older text.
    static const JsonSchema s = JsonSchema()
        .inherit(KelvoBaseModel::schema())
        .transientField("fs", &ZQCertifyCache::m_fs)
        .optionalField("currentRecorderModel", &ZQCertifyCache::m_currentRecorderModel)
        .optionalField("currentTouchModel", &ZQCertifyCache::m_currentTouchModel)
        .optionalField("simCache", &ZQCertifyCache::m_simCache);
    return s;
}

std::shared_ptr<ZQCertifyCache> ZQCertifyCache::share()
{
    // The factory runs once per environment. An unreadable main file yields an empty archive, and
    // the next synchronize writes that empty archive's text over it.
    auto& shared = host::AppEnvironment::current().singleton<SharedCertifyCache>([] {
        auto holder = std::make_shared<SharedCertifyCache>();
        auto storage = KelvoFileStorage::initWithfile(mainFileName());
        auto cache = storage ? parseArchive(storage->readData()) : nullptr;
        if (!cache)
            cache = std::make_shared<ZQCertifyCache>();
        if (!storage)
            LOG_ERROR("certify archive: no storage file, the archive lives in memory only");
        // Stores even a null storage. fs() then stays null and synchronize saves nothing.
        cache->setFs(std::move(storage));
        holder->cache = std::move(cache);
        return holder;
    });
    return shared.cache;
}

void ZQCertifyCache::synchronize()
{
    auto cache = share();
    // Without storage, this returns silently. A failed save is only logged; the archive in memory
    // keeps its changes.
    if (cache->fs() && !cache->fs()->saveData(cache->toJsonString()))
        LOG_ERROR("certify archive: the archive could not be saved");
}

void ZQCertifyCache::updateCertifySimItemModel(const JsonModelPtr& data)
{
    auto record = std::dynamic_pointer_cast<ZQCertifySimItemModel>(data);
    if (!record)
        return;
    auto cache = share();
    auto& sims = cache->simCache();
    std::optional<std::size_t> match;
    // A record without an IMEI cannot stand for a card of its own: it never replaces another.
    if (record->imei())
        for (std::size_t i = 0; i < sims.size(); ++i)
            if (sims[i] && sims[i]->imei() == record->imei())
                match = i;
    if (match)
        sims[*match] = record->copy();
    else
        sims.push_back(record->copy());
    // Every single update rewrites the whole archive file.
    synchronize();
}

void ZQCertifyCache::updateCertifyRecoderItemModel(const JsonModelPtr& data)
{
    auto record = std::dynamic_pointer_cast<ZQCertifyRecorderItemModel>(data);
    if (!record)
        return;
    // There is one current recorder record; a new one replaces it rather than being appended.
    share()->setCurrentRecorderModel(record->copy());
    synchronize();
}

void ZQCertifyCache::updateCertifyToucchItemModel(const JsonModelPtr& data)
{
    auto record = std::dynamic_pointer_cast<ZQCertifyTouchItemModel>(data);
    if (!record)
        return;
    share()->setCurrentTouchModel(record->copy());
    synchronize();
}

void ZQCertifyCache::backupWithReportNum(std::string_view reportNum)
{
    // The backup file is opened first. If that fails, the records are still stamped and saved, and
    // only the copy is skipped.
    auto backup = KelvoFileStorage::initWithfile(backupFileName(reportNum));
    auto cache = share();
    const std::string number(reportNum);
    if (cache->currentRecorderModel())
        cache->currentRecorderModel()->setReportNum(number);
    for (const auto& sim : cache->simCache())
        if (sim)
            sim->setReportNum(number);
    if (cache->currentTouchModel())
        cache->currentTouchModel()->setReportNum(number);
    // Must run before the main file is read back, so that the backup holds the report numbers just
    // stamped.
    synchronize();
    if (!backup) {
        LOG_ERROR("certify archive: no backup file for report {}", number);
        return;
    }
    // The backup is the main file as saved, word for word; without a main file (storage failed
    // above) it is the archive as it stands.
    auto text = cache->fs() ? cache->fs()->readData() : std::optional<std::string>(cache->toJsonString());
    if (!text || !backup->saveData(*text))
        LOG_ERROR("certify archive: the backup of report {} could not be written", number);
}

std::optional<std::vector<ZQCertifySimPageModelPtr>> ZQCertifyCache::certifySimPageModels()
{
    // Records sharing an IMEI across all backups form one page, and each record without an IMEI
    // gets a page of its own. Pages appear in the order first met. For example, backups A {X,
    // none} and B {X} give the pages [X from A, X from B] and [none].
    std::vector<std::vector<ZQCertifySimItemModelPtr>> groups;
    std::map<std::string, std::size_t> groupOfImei;
    for (const auto& backup : readBackups()) {
        for (const auto& sim : backup->simCache()) {
            if (!sim)
                continue;
            if (!sim->imei()) {
                groups.push_back({sim});
                continue;
            }
            // For an IMEI already seen, emplace leaves the map alone and returns that IMEI's
            // existing group index.
            auto [it, added] = groupOfImei.emplace(*sim->imei(), groups.size());
            if (added)
                groups.emplace_back();
            groups[it->second].push_back(sim);
        }
    }
    // Gives nothing only when no backup holds a SIM record, so no page is ever empty.
    if (groups.empty())
        return std::nullopt;
    std::vector<ZQCertifySimPageModelPtr> pages;
    for (auto& group : groups) {
        sortNewestFirst(group);
        auto page = std::make_shared<ZQCertifySimPageModel>();
        page->setItems(std::move(group));
        pages.push_back(std::move(page));
    }
    return pages;
}

ZQCertifyRecorderPageModelPtr ZQCertifyCache::certifyRecorderPageModel()
{
    // Collects one item per backup that holds a recorder record.
    std::vector<ZQCertifyRecorderItemModelPtr> items;
    for (const auto& backup : readBackups())
        if (backup->currentRecorderModel())
            items.push_back(backup->currentRecorderModel());
    if (items.empty())
        return nullptr;
    sortNewestFirst(items);
    auto page = std::make_shared<ZQCertifyRecorderPageModel>();
    page->setItems(std::move(items));
    return page;
}

ZQCertifyTouchPageModelPtr ZQCertifyCache::certifyTouchPageModel()
{
    // Collects one item per backup that holds a touch record, in the same way as the recorder
    // page.
    std::vector<ZQCertifyTouchItemModelPtr> items;
    for (const auto& backup : readBackups())
        if (backup->currentTouchModel())
            items.push_back(backup->currentTouchModel());
    if (items.empty())
        return nullptr;
    sortNewestFirst(items);
    auto page = std::make_shared<ZQCertifyTouchPageModel>();
    page->setItems(std::move(items));
    return page;
}
