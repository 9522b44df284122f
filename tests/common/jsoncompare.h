#pragma once

// For QCOMPARE of nlohmann::json values: QTest's qCompare overloads for
// qfloat16 make the compiler look at json's conversion to qfloat16, which
// needs the whole type (the module header <QtTest> brought it along).
#include <QFloat16>
