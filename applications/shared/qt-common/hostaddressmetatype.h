#pragma once

#include <QHostAddress>
#include <QMetaType>

// QHostAddress travels in signals (queued too) and QVariants; Qt 5 does not
// declare it. Include this header rather than declaring it again.
Q_DECLARE_METATYPE(QHostAddress)
