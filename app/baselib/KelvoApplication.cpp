/*
 * Keeps the application's settings in two places: a typed config for the fields its schema knows,
 * and a JSON object of extra values that construction seeds from the file storage. applyConfig
 * sorts incoming settings between the two by field name. setExtraValue with archive, and
 * synchronizeValue, rewrite the stored JSON. clear drops the stored keys from memory and empties
 * the storage. The static accessors all work on the environment's shared instance.
 */
#include "app/baselib/KelvoApplication.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"

const JsonSchema& KelvoApplication::schema()
{
    static const JsonSchema s = JsonSchema()
                                    .inherit(KelvoBaseModel::schema())
                                    .transientField("config", &KelvoApplication::m_config)
                                    .optionalField("extraConfig", &KelvoApplication::m_extraConfig)
                                    .transientField("fs", &KelvoApplication::m_fs);
    return s;
}

KelvoApplication::KelvoApplication()
    : m_config(std::make_shared<KelvoBaseApplicationConfig>()), m_fs(KelvoFileStorage::initWithfile(kStorageFile))
{
    m_extraConfig = readKept();
}

KelvoApplication& KelvoApplication::shareApplication()
{
    return host::AppEnvironment::current().singleton<KelvoApplication>();
}

nlohmann::json KelvoApplication::readKept() const
{
    if (!m_fs)
        return nlohmann::json::object();
    auto text = m_fs->readData();
    if (!text || text->empty())
        return nlohmann::json::object();
    // Parsing without exceptions turns bad text into a discarded value, which is not an object, so
    // unreadable or non-object contents read as an empty object.
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json::object();
}

void KelvoApplication::applyConfig(const KelvoBaseModel* settings)
{
    if (!settings)
        return;
    auto& app = shareApplication();
    const nlohmann::json values = settings->toJson();
    for (auto it = values.begin(); it != values.end(); ++it) {
        // A key the config's schema names updates the config. Any other key is added to the extras
        // or overwrites what is there.
        if (KelvoBaseApplicationConfig::schema().fieldNamed(it.key()))
            app.m_config->setValueForProperty(it.key(), it.value());
        else
            app.m_extraConfig[it.key()] = it.value();
    }
}

std::optional<std::string> KelvoApplication::appChannel() { return shareApplication().m_config->appChannel(); }

std::optional<std::string> KelvoApplication::appChannelName() { return shareApplication().m_config->appChannelName(); }

std::string KelvoApplication::appVersion() { return host::Bundle::main().shortVersion(); }

std::optional<nlohmann::json> KelvoApplication::extraValueForKey(std::string_view key)
{
    const auto& extra = shareApplication().m_extraConfig;
    auto it = extra.find(std::string(key));
    if (it == extra.end())
        return std::nullopt;
    return *it;
}

void KelvoApplication::setExtraValue(const std::optional<nlohmann::json>& value, std::optional<std::string_view> key,
                                     bool archive)
{
    // A missing or null value, or a missing key, leaves both memory and storage unchanged.
    if (!value || value->is_null() || !key)
        return;
    shareApplication().m_extraConfig[std::string(*key)] = *value;
    if (archive)
        synchronizeValue(*value, *key);
}

void KelvoApplication::synchronizeValue(const nlohmann::json& value, std::string_view key)
{
    auto& app = shareApplication();
    if (!app.m_fs)
        return;
    // The file is reread and only this key is set, so values kept earlier survive. A failed save
    // is only logged, and the in-memory extras keep the new value.
    nlohmann::json kept = app.readKept();
    kept[std::string(key)] = value;
    if (!app.m_fs->saveData(kept.dump()))
        LOG_ERROR("KelvoApplication: could not keep the value of {}", key);
}

void KelvoApplication::clear()
{
    auto& app = shareApplication();
    // Only keys found in the stored file are erased from the extras; extras under other keys stay.
    const nlohmann::json kept = app.readKept();
    for (auto it = kept.begin(); it != kept.end(); ++it)
        app.m_extraConfig.erase(it.key());
    if (app.m_fs)
        app.m_fs->clear();
}
