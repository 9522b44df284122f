#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QPair>
#include <QVector>

// One HTTP request as the simulator's HTTP service hands it to a route.
struct HttpRequest
{
    QByteArray method;
    QByteArray path; // the target without the query, as sent (not decoded)
    QByteArray query; // after '?', empty when there is none
    QByteArray version;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QHostAddress peer;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

// What a route answers.
struct HttpResponse
{
    int status = 200;
    QByteArray contentType = QByteArrayLiteral("application/json");
    QByteArray body;
    QVector<QPair<QByteArray, QByteArray>> headers; // further header lines
    int delayMs = 0; // sent this much later
    bool held = false; // sent when HttpService::releaseHeld() is called, never without
};

// The reason phrase of a status line ("OK" for 200).
QByteArray httpReasonPhrase(int status);
