/*
 * Turns the text of one JSON-RPC 2.0 request into a Reply. process() first refuses over-deep
 * nesting with a byte scan, then parses the request, checks its envelope, records it as a Call,
 * and answers either from a scripted Fault or by running the registered method. handle() keeps
 * only the body. Faults live per method name in m_faults and can be used up by count. Calls go to
 * the bounded m_calls, with m_callCount kept beside them until clearCalls() resets both. Only
 * requests that get past validation emit requestHandled; refused ones return early.
 */
#include "rpcdispatcher.h"

#include "boundedrecord.h"

#include <QDebug>

namespace {

using nlohmann::json;

QByteArray toText(const json &value)
{
    // The text has no indentation, and with the replace handler invalid UTF-8 inside strings is
    // substituted instead of making dump() throw.
    return QByteArray::fromStdString(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Holds the members every reply carries. The id is echoed exactly as the request gave it, and it
// is null when none could be read.
json envelope(const json &id)
{
    json reply = json::object();
    reply["id"] = id;
    reply["jsonrpc"] = "2.0";
    return reply;
}

// "data" is added only when it is not null, so the default leaves it out of the error object.
QByteArray errorReply(const json &id, int code, const std::string &message, const json &data = nullptr)
{
    json error = json::object();
    error["code"] = code;
    error["message"] = message;
    if (!data.is_null())
        error["data"] = data;
    json reply = envelope(id);
    reply["error"] = std::move(error);
    return toText(reply);
}

// Whether the text nests arrays and objects deeper than limit, found by one
// pass over the bytes: the parser and the copies of a request recurse once
// per level, so a deeper request is refused before it is parsed.
bool nestsDeeperThan(const QByteArray &text, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    // Brackets inside string values do not count, and a backslash skips the next character so that
    // \" does not end the string; for example {"a":"[["} has depth 1, while [[[ with limit 2
    // returns true at the third bracket.
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

RpcDispatcher::RpcDispatcher(QObject *parent)
    : QObject(parent)
{
}

void RpcDispatcher::registerMethod(const QString &name, Method method)
{
    // QHash::insert replaces a method already registered under the same name.
    m_methods.insert(name, std::move(method));
}

QStringList RpcDispatcher::methods() const
{
    // Sorted so that the list does not depend on hash order.
    QStringList names = m_methods.keys();
    names.sort();
    return names;
}

void RpcDispatcher::setFault(const QString &method, const Fault &fault)
{
    // A Fault of kind None clears whatever was scripted for the method.
    if (fault.kind == Fault::None)
        m_faults.remove(method);
    else
        m_faults.insert(method, fault);
}

void RpcDispatcher::clearFaults()
{
    m_faults.clear();
}

QVector<RpcDispatcher::Call> RpcDispatcher::calls() const
{
    // A copy of the record, so later requests do not change what the caller holds.
    return QVector<Call>(m_calls.begin(), m_calls.end());
}

void RpcDispatcher::clearCalls()
{
    m_calls.clear();
    m_callCount = 0;
}

QByteArray RpcDispatcher::handle(const QByteArray &requestJson)
{
    return process(requestJson).body;
}

RpcDispatcher::Reply RpcDispatcher::process(const QByteArray &requestJson)
{
    Reply reply;
    // Checked before parsing, so the reply cannot echo an id and uses null.
    if (nestsDeeperThan(requestJson, MaxDepth)) {
        qInfo() << "RpcDispatcher: request refused, nested deeper than" << MaxDepth << "levels";
        reply.body = errorReply(nullptr, -32600, "Invalid Request",
                                "nested deeper than " + std::to_string(MaxDepth) + " levels");
        return reply;
    }
    // With exceptions off, text that does not parse yields a discarded value instead of throwing.
    const json request = json::parse(requestJson.cbegin(), requestJson.cend(), nullptr, false);
    if (request.is_discarded()) {
        qInfo() << "RpcDispatcher: request dropped, not JSON:" << requestJson.left(80);
        reply.body = errorReply(nullptr, -32700, "Parse error");
        return reply;
    }
    // A request that is not an object, such as a batch array, has none of these members and is
    // refused below.
    const auto idMember = request.is_object() ? request.find("id") : request.end();
    // The id is read even for a request that turns out invalid, so the -32600 reply can echo it;
    // an absent id becomes null.
    const json id = request.is_object() && idMember != request.end() ? *idMember : json();
    const auto method = request.is_object() ? request.find("method") : request.end();
    const auto version = request.is_object() ? request.find("jsonrpc") : request.end();
    // "params": null (as the QML client sends it) counts as no parameters.
    const auto params = request.is_object() ? request.find("params") : request.end();
    // "params" may be an object, an array or null; "params": 5 or a missing or non-string "method"
    // gives -32600.
    if (!request.is_object() || method == request.end() || !method->is_string() || version == request.end()
        || *version != "2.0"
        || (params != request.end() && !params->is_object() && !params->is_array() && !params->is_null())) {
        qInfo() << "RpcDispatcher: invalid request:" << requestJson.left(80);
        reply.body = errorReply(id, -32600, "Invalid Request");
        return reply;
    }

    const QString name = QString::fromStdString(method->get<std::string>());
    // Only the absence of "id" makes a notification; "id": null is an ordinary request and gets a
    // reply.
    const bool notification = idMember == request.end();
    // A request up to MaxEntryBytes is recorded whole with its parameters; a longer one is
    // recorded cut and with null params.
    const bool whole = requestJson.size() <= BoundedRecord::MaxEntryBytes;
    BoundedRecord::append(m_calls,
                          Call {name, whole && params != request.end() ? *params : json(), notification,
                                whole ? requestJson : requestJson.left(BoundedRecord::MaxEntryBytes)});
    ++m_callCount;

    // Default-constructed, so a method without a scripted fault takes the None path.
    Fault fault;
    const auto scripted = m_faults.find(name);
    if (scripted != m_faults.end()) {
        fault = scripted.value();
        // The fault is copied before it may be erased, so this request still gets it. A positive
        // remaining counts down: with 2, the second request brings it to 0 and removes it, and the
        // third runs normally. A value of -1 never counts down.
        if (scripted->remaining > 0 && --scripted->remaining == 0)
            m_faults.erase(scripted);
    }

    // Only the Result path and the method path below blank the body for a notification.
    switch (fault.kind) {
    case Fault::ErrorObject:
        reply.body = errorReply(id, fault.code, fault.message.toStdString(), fault.data);
        break;
    case Fault::ErrorString: {
        json body = envelope(id);
        body["error"] = fault.message.toStdString();
        reply.body = toText(body);
        break;
    }
    case Fault::NoResult:
        reply.body = toText(envelope(id));
        break;
    case Fault::NotJson:
        reply.body = QByteArrayLiteral("<html><body>Service unavailable</body></html>");
        break;
    // The transport decides how to send the status; the body is plain text.
    case Fault::HttpStatus:
        reply.httpStatus = fault.httpStatus;
        reply.body = QByteArrayLiteral("Internal Server Error");
        break;
    // A redirect has no body, only the status and the location.
    case Fault::Redirect:
        reply.httpStatus = 307;
        reply.location = fault.location;
        break;
    case Fault::Result: {
        json body = envelope(id);
        body["result"] = fault.result;
        reply.body = notification ? QByteArray() : toText(body);
        break;
    }
    // Sets the delay and then falls through, so the normal method reply is produced; handle()
    // returns the body without the delay.
    case Fault::Delay:
        reply.delayMs = fault.delayMs;
        Q_FALLTHROUGH();
    case Fault::None: {
        const auto found = m_methods.constFind(name);
        if (found == m_methods.cend()) {
            // An unknown method gives -32601, or an empty body for a notification.
            reply.body = notification ? QByteArray() : errorReply(id, -32601, "Method not found");
            break;
        }
        try {
            json body = envelope(id);
            // Missing params reach the method as null. RpcParams readers throw Error on a missing
            // or wrong member.
            body["result"] = found.value()(params != request.end() ? *params : json());
            reply.body = toText(body);
        } catch (const Error &e) {
            reply.body = errorReply(id, e.code, e.message, e.data);
        } catch (const json::exception &e) {
            reply.body = errorReply(id, -32602, "Invalid params", e.what());
        } catch (const std::exception &e) {
            reply.body = errorReply(id, -32603, "Internal error", e.what());
        }
        if (notification)
            reply.body.clear(); // the work is done, the answer is not sent
        break;
    }
    }
    // Emitted for every request that got past validation, whether a fault or the method answered
    // it.
    emit requestHandled(name, notification);
    return reply;
}
