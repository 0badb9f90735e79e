// Cost of one settings write and read: a plain user-defaults value against a key of the encrypted
// settings store holding 300 keys (more than the application keeps), on the real database in a
// temporary container. Both writes are durable when they return.
#include "app/core/Util.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/UserDefaults.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

constexpr int kStoredKeys = 300;

std::string keyName(int i) { return "ZQ_Setting_" + std::to_string(i); }

// 300 keys of the kinds the store holds: result codes, flags, identifiers and short lists.
void fillStores()
{
    Util::createSettingsStoreIfAbsent();
    for (int i = 0; i < kStoredKeys; ++i) {
        switch (i % 4) {
        case 0:
            Util::enSaveForKeyWithIntValue(keyName(i), i);
            Util::saveForKeyWithIntValue(keyName(i), i);
            break;
        case 1:
            Util::enSaveForKeyWithBoolValue(keyName(i), true);
            Util::saveForKeyWithBoolValue(keyName(i), true);
            break;
        case 2:
            Util::enSaveForKeyWithStringValue(keyName(i), "35" + std::to_string(100000000000 + i));
            Util::saveForKeyWithStringValue(keyName(i), "35" + std::to_string(100000000000 + i));
            break;
        default:
            Util::enSaveForKeyWithArray(keyName(i), nlohmann::json::array({"volumeUp", "volumeDown", "power"}));
            Util::saveForKeyWithArray(keyName(i), nlohmann::json::array({"volumeUp", "volumeDown", "power"}));
            break;
        }
    }
}

void BM_PlainWrite(benchmark::State& state)
{
    host::ScopedAppEnvironment env;
    fillStores();
    std::int64_t value = 0;
    for (auto _ : state)
        Util::saveForKeyWithIntValue("ZQ_Setting_0", ++value);
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMicrosecond);

void BM_EncryptedWrite(benchmark::State& state)
{
    host::ScopedAppEnvironment env;
    fillStores();
    std::int64_t value = 0;
    for (auto _ : state)
        Util::enSaveForKeyWithIntValue("ZQ_Setting_0", ++value);
    auto entry = host::UserDefaults::standard().dataForKey(kRootJsonStrKey);
    state.counters["entry_bytes"] = entry ? static_cast<double>(entry->size()) : 0.0;
}
BENCHMARK(BM_EncryptedWrite)->Unit(benchmark::kMicrosecond);

void BM_PlainRead(benchmark::State& state)
{
    host::ScopedAppEnvironment env;
    fillStores();
    for (auto _ : state)
        benchmark::DoNotOptimize(Util::intValueForKey("ZQ_Setting_0"));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMicrosecond);

void BM_EncryptedRead(benchmark::State& state)
{
    host::ScopedAppEnvironment env;
    fillStores();
    for (auto _ : state)
        benchmark::DoNotOptimize(Util::deIntValueForKey("ZQ_Setting_0"));
}
BENCHMARK(BM_EncryptedRead)->Unit(benchmark::kMicrosecond);

// A read of an entry that changed since the store last saw it (another writer of the same
// defaults): the full decrypt and parse that an unchanged entry is spared.
void BM_EncryptedReadOfAChangedEntry(benchmark::State& state)
{
    host::ScopedAppEnvironment env;
    fillStores();
    auto& defaults = host::UserDefaults::standard();
    auto first = defaults.dataForKey(kRootJsonStrKey).value();
    Util::enSaveForKeyWithIntValue("ZQ_Setting_0", -1);
    auto second = defaults.dataForKey(kRootJsonStrKey).value();
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        defaults.setData(kRootJsonStrKey, (flip = !flip) ? first : second);
        state.ResumeTiming();
        benchmark::DoNotOptimize(Util::deIntValueForKey("ZQ_Setting_0"));
    }
}
BENCHMARK(BM_EncryptedReadOfAChangedEntry)->Unit(benchmark::kMicrosecond);

} // namespace
