#pragma once

#include <cstdlib>
#include <string>

// The numbered "RAW" messages the bus benchmarks publish: the message number
// travels as the value, so a subscriber can tell which one arrived (warm-up
// messages carry -1).
inline std::string rawBusMessage(int source, int id, long long sequence)
{
    return "RAW|{\"id\":" + std::to_string(id) + ",\"source\":" + std::to_string(source)
        + ",\"tref\":0.0,\"value\":" + std::to_string(sequence) + "}";
}

// The number of a message as a bare subscriber reads it; -2 when it has none.
inline long long rawBusSequence(const char *data, int size)
{
    static const char key[] = "\"value\":";
    const std::string text(data, size_t(size));
    const size_t at = text.find(key);
    return at == std::string::npos ? -2 : std::atoll(text.c_str() + at + sizeof(key) - 1);
}
