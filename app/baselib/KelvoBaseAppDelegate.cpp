/*
 * Carries out the base delegate's two jobs. configure hands the application's settings, network
 * configurations and colour table to KelvoApplication, KelvoNet and KelvoUIManager.
 * didFinishLaunchingWithOptions walks a fixed list of permission questions, asks only those whose
 * usage-description key the main bundle declares, and records each asked key in m_asked in list
 * order.
 */
#include "app/baselib/KelvoBaseAppDelegate.h"

#include "app/baselib/KelvoApplication.h"
#include "app/baselib/KelvoiOSSystem.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"

#include <functional>

void KelvoBaseAppDelegate::configure()
{
    auto settings = appConfig();
    KelvoApplication::applyConfig(settings.get());
    KelvoNet::addConfigs(appNetConfigs());
    KelvoUIManager::applyColors(appColorConfigs());
}

bool KelvoBaseAppDelegate::didFinishLaunchingWithOptions(const nlohmann::json&)
{
    struct Question {
        std::string_view key;
        std::function<void()> ask;
    };
    const Question questions[] = {
        {"NSMicrophoneUsageDescription", [] { KelvoiOSSystem::authMic(nullptr); }},
        {"NSLocationWhenInUseUsageDescription", [] { KelvoiOSSystem::authLocation(nullptr); }},
        {"NSCameraUsageDescription", [] { KelvoiOSSystem::authVideo(nullptr); }},
        {"NSBluetoothAlwaysUsageDescription", [] { KelvoiOSSystem::authBluetootch(nullptr); }},
    };
    // Cleared first so that a second launch call records only its own questions.
    m_asked.clear();
    for (const auto& q : questions) {
        // A key missing from the bundle skips its question. With only the camera and microphone
        // keys present, m_asked ends as the microphone key and then the camera key.
        if (!host::Bundle::main().infoValue(q.key))
            continue;
        m_asked.emplace_back(q.key);
        q.ask();
    }
    return true;
}

void KelvoBaseAppDelegate::performByName(std::string_view selector, const std::any&)
{
    // The console only: a call nobody implemented is noticed in development, never raised.
    LOG_DEBUG("❗️❗️❗️❗️❗️{} 方法还没有实现, 请发起圆桌会议讨论", selector);
}
