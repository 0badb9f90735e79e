#pragma once
// The platform's small notification centre of named system events with a state number: a client
// registers a name on a dispatch queue and gets a token; each post of the name runs the handler with
// the token on that queue; the client reads the state last posted through its token and cancels the
// token when done. The simulated handset posts its lock state here under kLockStateNotifyName
// (1 locked, 0 unlocked).
//
// One per AppEnvironment (NotifyCenter::shared()). Any thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace host {
class DispatchQueue;
}

namespace host::device {

// The lock state's name: a reverse-domain name of four parts, of our own.
inline constexpr std::string_view kLockStateNotifyName = "org.veltra.handset.lockstate";

class NotifyCenter : public std::enable_shared_from_this<NotifyCenter> {
public:
    static NotifyCenter& shared();

    using Handler = std::function<void(int token)>;
    // A token above 0, or 0 when the name is empty or there is no handler.
    int registerDispatch(std::string name, DispatchQueue& queue, Handler handler);
    // The state last posted under the token's name (0 before any post); nothing for an unknown token.
    std::optional<std::uint64_t> getState(int token) const;
    // Ends the token's deliveries (also those already on their way); answers whether it was known.
    bool cancel(int token);
    // Sets the name's state and runs every handler registered for it, each on its own queue.
    void post(std::string_view name, std::uint64_t state);
    std::size_t registrationCount() const;

private:
    struct Registration {
        std::string name;
        DispatchQueue* queue = nullptr;
        std::shared_ptr<Handler> handler;
    };
    mutable std::mutex m_mutex;
    int m_nextToken = 1;
    std::map<int, Registration> m_registrations;
    std::map<std::string, std::uint64_t, std::less<>> m_states;
};

} // namespace host::device
