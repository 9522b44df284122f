#pragma once

// Registers the program's QML types (each in a module named as the type,
// version 1.0) and the singletons MenuManager and GlobalState. Idempotent.
void registerMarovexQmlTypes();
