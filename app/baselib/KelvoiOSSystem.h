#pragma once
// Permission questions that answer yes or no, and two facts of the system. An instance lives only
// while it waits for the answer to one location or Bluetooth question.
#include "app/baselib/KelvoBaseModel.h"
#include "host/foundation/Signal.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::device {
class BluetoothCentral;
}

class KelvoiOSSystem : public JsonModelOf<KelvoiOSSystem, KelvoBaseModel> {
public:
    using Answer = std::function<void(bool)>;

    static const JsonSchema& schema() { return KelvoBaseModel::schema(); }

    KelvoiOSSystem() = default;
    ~KelvoiOSSystem() override;
    KelvoiOSSystem(const KelvoiOSSystem&) : KelvoiOSSystem() {}

    // Microphone and camera: an undecided status asks the operator and answers what they chose (on
    // the queue the answer arrives on); otherwise YES only when authorised, at once.
    static void authMic(Answer answer);
    static void authVideo(Answer answer);
    // Location: a decided status answers at once (YES for always or when in use); otherwise the
    // operator is asked and the answer comes when the status changes. There is no time-out.
    static void authLocation(Answer answer);
    // Bluetooth: YES when the first state a new central reports is "powered on".
    static void authBluetootch(Answer answer);

    // The first preferred language without its "-<country>" part ("zh-Hans-CN" with CN gives
    // "zh-Hans"); nothing when the phone lists no preferred language.
    static std::optional<std::string> sysLanguage();
    static std::optional<std::string> sysLanguageFrom(const std::vector<std::string>& preferredLanguages,
                                                      std::string_view countryCode);
    static std::string sysVersion();

private:
    static void holdUntilAnswered(const std::shared_ptr<KelvoiOSSystem>& asker);

    std::shared_ptr<KelvoiOSSystem> m_self; // alive until it has answered or the environment ends
    host::Disposable m_subscription;
    std::shared_ptr<host::device::BluetoothCentral> m_central;
    Answer m_answer;
};
