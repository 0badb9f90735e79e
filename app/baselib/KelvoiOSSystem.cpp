/*
 * Answers permission questions through a yes-or-no callback. Microphone and camera ask the handset
 * directly. Location and Bluetooth each make an asker that holds itself through m_self until it
 * answers or the environment quiesces. After answering, an asker drops its callback and posts its
 * own release to the main run loop. The language helper strips the country suffix from the first
 * preferred language.
 */
#include "app/baselib/KelvoiOSSystem.h"

#include "host/device/BluetoothCentral.h"
#include "host/device/Handset.h"
#include "host/device/Locale.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"

namespace {

using host::device::Handset;
using host::device::PermissionKind;

constexpr int kBluetoothPoweredOn = 5;

// An undecided status answers from the request's callback; a decided one answers at once. A null
// answer is allowed on both paths.
void askCapture(PermissionKind kind, KelvoiOSSystem::Answer answer)
{
    auto& phone = Handset::current();
    const int status = phone.permissionStatus(kind);
    if (status == host::device::kPermissionNotDetermined) {
        phone.requestAccess(kind, [answer = std::move(answer)](bool granted) {
            if (answer)
                answer(granted);
        });
        return;
    }
    if (answer)
        answer(status == host::device::kPermissionAuthorized);
}

// The asker (with its central or subscription) goes on a later turn, not inside the callback that
// its own central or subscription is running.
void letGo(std::shared_ptr<KelvoiOSSystem> asker)
{
    host::RunLoop::main().post([asker = std::move(asker)]() mutable { asker.reset(); });
}

} // namespace

KelvoiOSSystem::~KelvoiOSSystem() { LOG_DEBUG("~~~~~~"); }

void KelvoiOSSystem::holdUntilAnswered(const std::shared_ptr<KelvoiOSSystem>& asker)
{
    // The self-reference keeps the asker alive after its creator's pointer goes away. Only the
    // answer paths and the quiesce step below break it.
    asker->m_self = asker;
    // An answer may never come (nobody taps, the radio never reports): the environment's end lets a
    // waiting asker go, with its subscription and central, while the handset is still there.
    std::weak_ptr<KelvoiOSSystem> weak = asker;
    host::AppEnvironment::current().addQuiesceStep(weak, [weak] {
        if (auto self = weak.lock()) {
            self->m_subscription.dispose();
            self->m_answer = nullptr;
            self->m_self.reset();
        }
    });
}

void KelvoiOSSystem::authMic(Answer answer) { askCapture(PermissionKind::Microphone, std::move(answer)); }

void KelvoiOSSystem::authVideo(Answer answer) { askCapture(PermissionKind::Camera, std::move(answer)); }

void KelvoiOSSystem::authLocation(Answer answer)
{
    auto& phone = Handset::current();
    const int status = phone.locationAuthorization();
    // A decided status answers at once, so no asker is made.
    if (status != host::device::kPermissionNotDetermined) {
        if (answer)
            answer(status > 2);
        return;
    }
    auto asker = std::make_shared<KelvoiOSSystem>();
    holdUntilAnswered(asker);
    asker->m_answer = std::move(answer);
    std::weak_ptr<KelvoiOSSystem> weak = asker;
    // The subscription is made before the request below, so a change reported right after the
    // request is not missed.
    asker->m_subscription = phone.locationAuthorizationChanges().subscribe([weak](const int& changed) {
        auto self = weak.lock();
        // A location manager first reports the status it starts with (still undecided): that is not
        // the operator's answer.
        if (!self || changed == host::device::kPermissionNotDetermined)
            return;
        if (self->m_answer)
            self->m_answer(changed > 2);
        self->m_answer = nullptr;
        self->m_subscription.dispose();
        // Moving m_self out leaves it empty; the asker is destroyed on a later run-loop turn.
        letGo(std::move(self->m_self));
    });
    phone.requestLocationWhenInUseAuthorization();
}

void KelvoiOSSystem::authBluetootch(Answer answer)
{
    auto asker = std::make_shared<KelvoiOSSystem>();
    holdUntilAnswered(asker);
    asker->m_answer = std::move(answer);
    std::weak_ptr<KelvoiOSSystem> weak = asker;
    asker->m_central = Handset::current().makeBluetoothCentral([weak](int state) {
        auto self = weak.lock();
        // An empty m_self means the question was already answered or let go, so only the first
        // state report answers.
        if (!self || !self->m_self)
            return;
        if (self->m_answer)
            self->m_answer(state == kBluetoothPoweredOn);
        self->m_answer = nullptr;
        letGo(std::move(self->m_self));
    });
}

std::optional<std::string> KelvoiOSSystem::sysLanguage()
{
    return sysLanguageFrom(host::device::Locale::preferredLanguages(), host::device::Locale::countryCode());
}

std::optional<std::string> KelvoiOSSystem::sysLanguageFrom(const std::vector<std::string>& preferredLanguages,
                                                           std::string_view countryCode)
{
    if (preferredLanguages.empty())
        return std::nullopt;
    std::string language = preferredLanguages.front();
    if (!countryCode.empty()) {
        const std::string suffix = "-" + std::string(countryCode);
        // Every occurrence of the suffix is removed, so "en-US" with "US" gives "en". An empty
        // country code leaves the language unchanged.
        for (std::size_t at = language.find(suffix); at != std::string::npos; at = language.find(suffix, at))
            language.erase(at, suffix.size());
    }
    return language;
}

std::string KelvoiOSSystem::sysVersion() { return Handset::current().systemVersion(); }
