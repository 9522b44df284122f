#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <deque>
#include <functional>
#include <string>

// The server box's JSON-RPC 2.0 request handling, shared by every transport
// (the configuration link and HTTP POST "/api/"). Methods are registered by
// name; a request without "id" is a notification and gets an empty reply.
// Faults can be scripted per method.
class RpcDispatcher : public QObject
{
    Q_OBJECT
public:
    using Method = std::function<nlohmann::json(const nlohmann::json &params)>;

    // Thrown by a method to answer with an error object.
    struct Error
    {
        int code = -32000;
        std::string message;
        nlohmann::json data;
    };

    struct Fault
    {
        enum Kind {
            None,
            ErrorObject, // {"error": {"code", "message", "data"}}
            ErrorString, // {"error": message}
            NoResult, // neither "result" nor "error"
            NotJson, // a body that is not JSON
            Delay, // HTTP only: the normal reply, delayMs later
            HttpStatus, // HTTP only: status httpStatus, text body
            Redirect, // HTTP only: 307 to location
            Result, // result in place of the method's
        };
        Kind kind = None;
        int code = -32000;
        QByteArray message = QByteArrayLiteral("scripted fault");
        nlohmann::json data;
        nlohmann::json result;
        int delayMs = 0;
        int httpStatus = 500;
        QByteArray location;
        int remaining = -1; // requests it applies to; -1 until cleared
    };

    // What a transport sends back for one request.
    struct Reply
    {
        QByteArray body; // empty for a notification
        int delayMs = 0;
        int httpStatus = 200;
        QByteArray location;
    };

    struct Call
    {
        QString method;
        nlohmann::json params; // null when the request had none (or was cut)
        bool notification = false;
        QByteArray request; // at most BoundedRecord::MaxEntryBytes
    };

    // Requests nested deeper are refused with -32600 before they are parsed.
    static constexpr int MaxDepth = 512;

    explicit RpcDispatcher(QObject *parent = nullptr);

    // Registers (or replaces) a method.
    void registerMethod(const QString &name, Method method);
    QStringList methods() const;

    Reply process(const QByteArray &requestJson);
    // The reply text alone, for the configuration link (which has timing
    // faults of its own: a Delay here is not applied).
    QByteArray handle(const QByteArray &requestJson);

    void setFault(const QString &method, const Fault &fault);
    void clearFaults();

    // The well-formed requests since the last clearCalls, a bounded record
    // (boundedrecord.h): a request longer than its entries is kept cut,
    // without its parameters.
    QVector<Call> calls() const;
    int callCount() const { return m_callCount; }
    void clearCalls();

signals:
    void requestHandled(const QString &method, bool notification);

private:
    QHash<QString, Method> m_methods;
    QHash<QString, Fault> m_faults;
    std::deque<Call> m_calls;
    int m_callCount = 0;
};
