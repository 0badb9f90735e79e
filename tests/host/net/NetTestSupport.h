#pragma once
// Helpers for the network tests: waiting (in bounded real time) for events that other threads
// report, and a self-signed certificate for a TLS server on loopback.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nettest {

// Events reported from I/O threads, waited for without sleeping.
template <class T>
class Mailbox {
public:
    void put(T value)
    {
        {
            std::lock_guard lock(m_mutex);
            m_items.push_back(std::move(value));
        }
        m_cv.notify_all();
    }

    // The next item, or nothing after timeout.
    std::optional<T> take(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::unique_lock lock(m_mutex);
        if (!m_cv.wait_for(lock, timeout, [&] { return !m_items.empty(); }))
            return std::nullopt;
        T value = std::move(m_items.front());
        m_items.pop_front();
        return value;
    }

    // Waits until pred holds over the items received so far (they stay).
    bool waitUntil(const std::function<bool(const std::deque<T>&)>& pred,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, timeout, [&] { return pred(m_items); });
    }

    std::vector<T> snapshot() const
    {
        std::lock_guard lock(m_mutex);
        return {m_items.begin(), m_items.end()};
    }

    std::size_t size() const
    {
        std::lock_guard lock(m_mutex);
        return m_items.size();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<T> m_items;
};

// A gate that holds server handlers (a slow server) until it is opened.
class Gate {
public:
    // True when opened before timeout.
    bool wait(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, timeout, [&] { return m_open; });
    }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

struct TestCertificate {
    std::string certificatePem;
    std::string privateKeyPem;
    std::filesystem::path certificateFile;
    std::filesystem::path privateKeyFile;
};

// A self-signed certificate (P-256) for subjectAltName (e.g. "IP:127.0.0.1" or "DNS:example.test"),
// written as PEM files into dir.
TestCertificate makeSelfSignedCertificate(const std::string& subjectAltName, const std::filesystem::path& dir);

// A port on 127.0.0.1 on which nothing listens (bound once, then released).
unsigned short closedLoopbackPort();

} // namespace nettest
