#pragma once
// A serial queue for network I/O: an Asio io_context run by a thread of its own. Socket callbacks of
// the servers built on it run here, one at a time, in order; application logic hops to the main
// queue from here.
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace asio {
class io_context;
}

namespace host::net {

class IoQueue {
public:
    explicit IoQueue(std::string label);
    // Stops the context and joins its thread (handlers still queued are dropped).
    ~IoQueue();
    IoQueue(const IoQueue&) = delete;
    IoQueue& operator=(const IoQueue&) = delete;

    const std::string& label() const { return m_label; }
    void async(std::function<void()> task);
    // Runs task on the queue and waits for it; runs it at once when called on the queue itself.
    void sync(const std::function<void()>& task);
    bool isCurrent() const;

    asio::io_context& context();

private:
    struct Impl;
    std::string m_label;
    std::shared_ptr<Impl> m_impl;
};

} // namespace host::net
