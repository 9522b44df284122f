#pragma once

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Ends the test program with a message naming what it waited for when a
// blocking call has not returned within the time, instead of letting the
// suite hang until ctest's limit. A blocking call (a thread join, a library
// close, a cross-thread call) cannot be broken off, and the test could not go
// on after it anyway. Made on the stack around the call; slow-but-correct
// runs must pass, so the time is tens of seconds.
class HangGuard
{
public:
    explicit HangGuard(std::string what, std::chrono::milliseconds limit = std::chrono::seconds(30))
        : m_what(std::move(what))
        , m_watchdog([this, limit] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_done.wait_for(lock, limit, [this] { return m_finished; }))
                qFatal("HangGuard: %s did not return within %lld ms", m_what.c_str(),
                       static_cast<long long>(limit.count()));
        })
    {
    }
    ~HangGuard()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_watchdog.join();
    }

    HangGuard(const HangGuard &) = delete;
    HangGuard &operator=(const HangGuard &) = delete;

private:
    const std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_watchdog; // last: starts once the rest is made
};
