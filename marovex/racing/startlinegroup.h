#pragma once

#include <QVariantMap>

#include <optional>

// The server's configuration group 8, where the start line lives: the marks,
// the boat length, the bow to GPS distance and the held wind.
namespace StartLineGroup {

constexpr int ConfigId = 8;

// The group's settings ("getConfigSetting"); none when the call failed or
// the answer is no map, which is logged with the caller's name.
std::optional<QVariantMap> read(const char *caller);

// A setting as a number: 0 when the key is missing, NaN when it holds no
// number.
double number(const QVariantMap &settings, const char *key);

} // namespace StartLineGroup
