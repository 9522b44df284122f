/*
 * Tests the JSON-RPC client against a fake connector. The cases cover the exact request text for
 * calls and notifications, and how each shape of reply becomes a result or a JsonRpcException with
 * a code and text. They also cover the depth limit, which must match a parse with a depth
 * callback, and how exceptions thrown by the connector are wrapped. Each test builds its own
 * FakeConnector, sets the reply or the throw flags, and hands it by reference to a version 2
 * client. The suite needs no application object, so it uses the appless main.
 */
#include <jsonrpccxx/client.h>

#include <QTest>

#include <stdexcept>

using jsonrpccxx::json;
using jsonrpccxx::JsonRpcClient;
using jsonrpccxx::JsonRpcException;

namespace {

// Records what is sent and answers with a scripted text (or throws).
class FakeConnector : public jsonrpccxx::IClientConnector
{
public:
    // The request is recorded before any throw, so a test can see that it was sent even when
    // sending fails. The transport flag is checked before the other flag.
    std::string Send(const std::string &request) override
    {
        sent.push_back(request);
        if (throwTransport)
            throw JsonRpcException(jsonrpccxx::server_error, "no connection to ConfigServer");
        if (throwOther)
            throw std::runtime_error("socket gone");
        return reply;
    }

    std::vector<std::string> sent;
    // The default answer is a null result carrying the id that every call here uses.
    std::string reply = R"({"id":8373,"jsonrpc":"2.0","result":null})";
    bool throwTransport = false;
    bool throwOther = false;
};

} // namespace

// Lets QTest data columns hold std::string values.
Q_DECLARE_METATYPE(std::string)

class tst_JsonRpcClient : public QObject
{
    Q_OBJECT
private slots:
    void requestText_data();
    void requestText();
    void notificationIgnoresReply();
    void replyShapes_data();
    void replyShapes();
    void depthLimitAsTheCallbackParser_data();
    void depthLimitAsTheCallbackParser();
    void connectorFailures();
};

// The expected texts show the id first and the params keys in sorted, compact form, with UTF-8
// left unescaped. Null params and an empty object are left out, an empty array is kept, and
// notifications carry no id.
void tst_JsonRpcClient::requestText_data()
{
    QTest::addColumn<bool>("notification");
    QTest::addColumn<std::string>("method");
    QTest::addColumn<std::string>("params");
    QTest::addColumn<std::string>("expected");

    QTest::newRow("no params") << false << std::string("getService") << std::string("null")
                               << std::string(R"({"id":8373,"jsonrpc":"2.0","method":"getService"})");
    QTest::newRow("empty object left out")
        << false << std::string("getLiveData") << std::string("{}")
        << std::string(R"({"id":8373,"jsonrpc":"2.0","method":"getLiveData"})");
    QTest::newRow("keys sorted, compact")
        << false << std::string("getHistoryData")
        << std::string(R"({"range": 10, "dataID": 7, "interval": 1000})")
        << std::string(
               R"({"id":8373,"jsonrpc":"2.0","method":"getHistoryData","params":{"dataID":7,"interval":1000,"range":10}})");
    QTest::newRow("empty array kept")
        << false << std::string("m") << std::string("[]")
        << std::string(R"({"id":8373,"jsonrpc":"2.0","method":"m","params":[]})");
    QTest::newRow("utf-8 unescaped")
        << false << std::string("m") << std::string(R"({"name":"Kränzle °"})")
        << std::string(R"({"id":8373,"jsonrpc":"2.0","method":"m","params":{"name":"Kränzle °"}})");
    QTest::newRow("notification without id")
        << true << std::string("writeConfigSetting")
        << std::string(R"({"value":1,"configID":5,"name":"Pin"})")
        << std::string(
               R"({"jsonrpc":"2.0","method":"writeConfigSetting","params":{"configID":5,"name":"Pin","value":1}})");
    QTest::newRow("notification, empty params") << true << std::string("resetAlarm") << std::string("{}")
                                                << std::string(R"({"jsonrpc":"2.0","method":"resetAlarm"})");
}

// The params text is parsed into json first, and each call must send exactly one request.
void tst_JsonRpcClient::requestText()
{
    QFETCH(bool, notification);
    QFETCH(std::string, method);
    QFETCH(std::string, params);
    QFETCH(std::string, expected);

    FakeConnector connector;
    JsonRpcClient client(connector, jsonrpccxx::version::v2);
    if (notification)
        client.CallNotification(method, json::parse(params));
    else
        client.CallMethod(8373, method, json::parse(params));
    QCOMPARE(connector.sent.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(connector.sent.front()), QString::fromStdString(expected));
}

// An empty reply, a garbage reply and an error reply all pass without an exception, and all three
// requests are still sent.
void tst_JsonRpcClient::notificationIgnoresReply()
{
    FakeConnector connector;
    JsonRpcClient client(connector, jsonrpccxx::version::v2);
    for (const char *reply : {"", "garbage", R"({"error":{"code":-1,"message":"x"}})"}) {
        connector.reply = reply;
        client.CallNotification("writeX", json::object());
    }
    QCOMPARE(connector.sent.size(), std::size_t(3));
}

// -32603 is the JSON-RPC internal error code and -32700 the parse error code. An error that is
// only a string gets -32603 with that string as its message. A result counts only next to an
// integer id, so {"result":1} is treated as having neither field. 4294967296 is 2^32 and does not
// fit an int, and neither does the error code -99999999999.
void tst_JsonRpcClient::replyShapes_data()
{
    QTest::addColumn<std::string>("reply");
    QTest::addColumn<int>("code"); // 0: no exception
    QTest::addColumn<QString>("text"); // exception text, or the result as JSON

    const QString invalidError = QStringLiteral(
        R"(-32603: invalid error response: "code" (negative number) and "message" (string) are required)");
    const QString neither
        = QStringLiteral(R"(-32603: invalid server response: neither "result" nor "error" fields found)");

    QTest::newRow("result") << std::string(R"({"jsonrpc":"2.0","id":8373,"result":{"a":[1,2]}})") << 0
                            << QStringLiteral(R"({"a":[1,2]})");
    QTest::newRow("id not compared") << std::string(R"({"id":1,"result":5})") << 0 << QStringLiteral("5");
    QTest::newRow("null result") << std::string(R"({"id":8373,"result":null})") << 0
                                 << QStringLiteral("null");
    QTest::newRow("null error beside result")
        << std::string(R"({"id":8373,"result":3,"error":null})") << 0 << QStringLiteral("3");
    QTest::newRow("error object") << std::string(
        R"({"id":8373,"error":{"code":-32601,"message":"Method not found"}})")
                                  << -32601 << QStringLiteral("-32601: Method not found");
    QTest::newRow("error with data") << std::string(
        R"({"id":8373,"error":{"code":-32000,"message":"busy","data":{"retry":2}}})")
                                     << -32000 << QStringLiteral(R"(-32000: busy, data: {"retry":2})");
    QTest::newRow("error wins over result")
        << std::string(R"({"id":8373,"result":1,"error":{"code":-5,"message":"no"}})") << -5
        << QStringLiteral("-5: no");
    QTest::newRow("error string") << std::string(R"({"id":8373,"error":"database locked"})") << -32603
                                  << QStringLiteral("-32603: database locked");
    QTest::newRow("error code text") << std::string(R"({"error":{"code":"-1","message":"x"}})") << -32603
                                     << invalidError;
    QTest::newRow("error code float")
        << std::string(R"({"error":{"code":-1.5,"message":"x"}})") << -32603 << invalidError;
    QTest::newRow("error code beyond int")
        << std::string(R"({"error":{"code":-99999999999,"message":"x"}})") << -32603 << invalidError;
    QTest::newRow("error without message")
        << std::string(R"({"error":{"code":-1}})") << -32603 << invalidError;
    QTest::newRow("error number") << std::string(R"({"error":42})") << -32603 << invalidError;
    QTest::newRow("result without id") << std::string(R"({"result":1})") << -32603 << neither;
    QTest::newRow("neither") << std::string(R"({"id":8373,"jsonrpc":"2.0"})") << -32603 << neither;
    QTest::newRow("array") << std::string(R"([{"id":8373,"result":1}])") << -32603 << neither;
    QTest::newRow("number") << std::string("17") << -32603 << neither;
    QTest::newRow("id text") << std::string(R"({"id":"8373","result":1})") << -32603
                             << QStringLiteral(R"(-32603: invalid server response: "id" is not an integer)");
    QTest::newRow("id beyond int") << std::string(R"({"id":4294967296,"result":1})") << -32603
                                   << QStringLiteral(
                                          R"(-32603: invalid server response: "id" is not an integer)");
    QTest::newRow("empty") << std::string() << -32700
                           << QStringLiteral("-32700: invalid JSON response from server: ");
    QTest::newRow("html") << std::string("<html>") << -32700
                          << QStringLiteral("-32700: invalid JSON response from server: ");
    QTest::newRow("cut off") << std::string(R"({"id":8373,"result":{"a")") << -32700
                             << QStringLiteral("-32700: invalid JSON response from server: ");
    QTest::newRow("nested too deep")
        << R"({"id":1,"result":)" + std::string(100000, '[') + std::string(100000, ']') + "}" << -32700
        << QStringLiteral("-32700: invalid JSON response from server: nested deeper than 512 levels");
    QTest::newRow("nested 500 deep") << R"({"id":1,"result":)" + std::string(500, '[') + std::string(500, ']')
            + "}" << 0 << QString::fromStdString(std::string(500, '[') + std::string(500, ']'));
    QTest::newRow("bad utf-8") << std::string("{\"id\":1,\"result\":\"\xff\"}") << -32700
                               << QStringLiteral("-32700: invalid JSON response from server: ");
}

void tst_JsonRpcClient::replyShapes()
{
    QFETCH(std::string, reply);
    QFETCH(int, code);
    QFETCH(QString, text);

    // With code 0 the result's dump must equal text. Otherwise the exception's code must match,
    // and so must its text, in full or as a prefix.
    FakeConnector connector;
    connector.reply = reply;
    JsonRpcClient client(connector, jsonrpccxx::version::v2);
    try {
        const jsonrpccxx::JsonResponse response = client.CallMethod(8373, "m", nullptr);
        QCOMPARE(code, 0);
        QCOMPARE(QString::fromStdString(response.result.dump()), text);
    } catch (const JsonRpcException &e) {
        QCOMPARE(e.Code(), code);
        // Parser messages follow the JSON library; the prefix is ours.
        if (code == -32700)
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(text), e.what());
        else
            QCOMPARE(QString::fromUtf8(e.what()), text);
    }
}

void tst_JsonRpcClient::depthLimitAsTheCallbackParser_data()
{
    QTest::addColumn<std::string>("reply");

    // levels arrays are opened around inner. If closed is false, nothing is closed, so the reply
    // is cut off.
    const auto nested = [](int levels, const std::string &inner, bool closed) {
        return R"({"id":1,"result":)" + std::string(std::size_t(levels), '[') + inner
            + (closed ? std::string(std::size_t(levels), ']') + "}" : std::string());
    };
    // The cases sit one level on either side of the limit. Empty arrays, values, objects and
    // members are placed innermost, since each gives the callback different events.
    QTest::newRow("512 empty arrays inside the reply") << nested(512, "", true);
    QTest::newRow("513 empty arrays") << nested(513, "", true);
    QTest::newRow("511 arrays around a value") << nested(511, "1", true);
    QTest::newRow("512 arrays around a value") << nested(512, "1", true);
    QTest::newRow("512 arrays around an object") << nested(512, "{}", true);
    QTest::newRow("511 arrays around a member") << nested(511, R"({"a":1})", true);
    QTest::newRow("512 arrays around a member") << nested(512, R"({"a":1})", true);
    QTest::newRow("deep and cut off") << nested(2000, "", false);
    QTest::newRow("syntax error before the limit") << nested(100, "x", false);
    QTest::newRow("syntax error after the limit") << nested(600, "x", false);
    QTest::newRow("trailing text after a deep reply") << nested(300, "", true) + "]";
}

// The reply is parsed in one pass with the depth limit kept: what is refused
// and how is exactly what a parse with a depth callback gives.
void tst_JsonRpcClient::depthLimitAsTheCallbackParser()
{
    QFETCH(std::string, reply);

    // The reference parse turns both library errors and the callback's depth error into the
    // client's parse-error prefix, and a success into "parsed " plus the result.
    std::string expected;
    try {
        const json parsed = json::parse(reply, [](int depth, json::parse_event_t, json &) {
            if (depth > 512)
                throw std::runtime_error("nested deeper than 512 levels");
            return true;
        });
        expected = "parsed " + parsed["result"].dump();
    } catch (const json::exception &e) {
        expected = std::string("-32700: invalid JSON response from server: ") + e.what();
    } catch (const std::runtime_error &e) {
        expected = std::string("-32700: invalid JSON response from server: ") + e.what();
    }

    FakeConnector connector;
    connector.reply = reply;
    JsonRpcClient client(connector, jsonrpccxx::version::v2);
    std::string got;
    try {
        got = "parsed " + client.CallMethod(8373, "m", nullptr).result.dump();
    } catch (const JsonRpcException &e) {
        got = e.what();
    }
    // Comparing the full strings requires the same outcome and the same message text for every
    // case.
    QCOMPARE(got, expected);
}

void tst_JsonRpcClient::connectorFailures()
{
    FakeConnector connector;
    JsonRpcClient client(connector, jsonrpccxx::version::v2);

    // A JsonRpcException from the transport passes through unchanged for both calls and
    // notifications: code -32000, the same message and null data.
    connector.throwTransport = true;
    for (bool notification : {false, true}) {
        try {
            if (notification)
                client.CallNotification("writeX", nullptr);
            else
                client.CallMethod(8373, "getX", nullptr);
            QFAIL("no exception");
        } catch (const JsonRpcException &e) {
            QCOMPARE(e.Code(), -32000);
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("-32000: no connection to ConfigServer"));
            QCOMPARE(e.Message(), std::string("no connection to ConfigServer"));
            QVERIFY(e.Data().is_null());
        }
    }

    // Whatever else a connector throws leaves the layer as a JsonRpcException.
    connector.throwTransport = false;
    connector.throwOther = true;
    try {
        client.CallMethod(8373, "getX", nullptr);
        QFAIL("no exception");
    } catch (const JsonRpcException &e) {
        // A foreign exception is wrapped with code -32000 and keeps its what() text as the
        // message.
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("-32000: socket gone"));
    }
}

// Nothing here uses Qt's event loop or widgets, so no application object is created.
QTEST_APPLESS_MAIN(tst_JsonRpcClient)
#include "tst_jsonrpcclient.moc"
