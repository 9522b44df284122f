#pragma once

#include <QTest>

#include <functional>
#include <utility>

// Publish/subscribe drops what is sent before the subscription is live, and a
// subscriber cannot tell "nothing was sent" from "not arrived yet". Tests send
// numbered markers through the same connection instead of sleeping: once a
// marker has arrived the subscription is live, and since one connection
// delivers in order, what arrived before a marker is all that was sent before
// it.
//
// send(n) sends marker n; find(n) answers where marker n is in what was
// received so far, or -1.
class BusMarkers
{
public:
    BusMarkers(std::function<void(int)> send, std::function<int(int)> find)
        : m_send(std::move(send))
        , m_find(std::move(find))
    {
    }

    // Sends markers until one arrives (for about ten seconds at most).
    bool waitUntilLive()
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            const int marker = ++m_last;
            m_send(marker);
            if (QTest::qWaitFor([&] { return m_find(marker) >= 0; }, 50))
                return true;
        }
        return false;
    }

    // Sends one marker; where it arrived, or -1 when it did not within 5 s.
    int sync()
    {
        const int marker = ++m_last;
        m_send(marker);
        int at = -1;
        if (!QTest::qWaitFor([&] { return (at = m_find(marker)) >= 0; }))
            qWarning("marker %d never arrived", marker);
        return at;
    }

private:
    std::function<void(int)> m_send;
    std::function<int(int)> m_find;
    int m_last = 0;
};
