#pragma once

#include <QObject>
#include <QString>

// What QML pages need to know about a local file before they move it: whether
// it exists and whether it is gzip-compressed. Names are paths or file:// URLs.
class LocalFiles : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE bool exists(const QString &name) const;
    // True when the file begins with the gzip signature (1f 8b).
    Q_INVOKABLE bool isGzip(const QString &name) const;
};
