#pragma once

#include <QString>

// The configuration side of a server value, shared by the pages that assign
// sensors and names to values (linear channels, load cells, telltales, the
// mast angle).
namespace ValueConfig {

// The configuration that holds a value's settings and sensor assignment; an
// id that is not a value id stands for itself.
int configId(int valueId);

// Writes a value's description text ("Name" of its value configuration).
void writeName(int valueId, const QString &name);

} // namespace ValueConfig
