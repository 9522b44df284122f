/*
 * Tests how PINDialog::requiredPin reads the PIN that a simulated server's "PIN" service demands
 * over the configuration link, and checks it against a proof kept in QSettings. It also tests how
 * PinProof makes and checks those proofs. initTestCase starts the simulator and the link once.
 * init clears the settings and reloads the server's default config before each test, and
 * setServerPin then writes the PIN into that config. requiredPin_data pairs server PINs with local
 * forms of a "1234" proof, giving the expected return value and the expected state of the setting
 * afterwards; requiredPin checks both, and also checks what reaches the log.
 */
#include "marovextestmain.h"
#include "configlink.h"
#include "configmanager.h"
#include "jsonrpcservice.h"
#include "logcapture.h"
#include "pindialog.h"
#include "pinproof.h"
#include "serverinterface.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QCryptographicHash>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

// Unsalted SHA-256 of the PIN's UTF-8 bytes as 64 lower-case hex characters. It is an earlier
// proof form that verify still accepts but isCurrent rejects.
QString bareDigest(const QString &pin)
{
    return QString::fromLatin1(QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Local chooses what is stored before the call; Wrong is a current proof of "4321". After says
// what the setting must be once the call returns.
enum class Local { None, Proof, BareDigest, Plain, Wrong };
enum class After { Untouched, Removed, SaltedProof };

} // namespace

// Registering the enums lets them serve as QTest data columns and be read with QFETCH.
Q_DECLARE_METATYPE(Local)
Q_DECLARE_METATYPE(After)

// The PIN requirement at connection set-up, against the simulated server's
// "PIN" service over the configuration link, and the local proof of the PIN.
class tst_PinDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void proofRoundTrip();
    void malformedProofsProveNothing_data();
    void malformedProofsProveNothing();
    void requiredPin_data();
    void requiredPin();
    void failedReadTouchesNothing();

private:
    void setServerPin(const QString &pin);

    SimThread m_sim;
    std::unique_ptr<ConfigManager> m_link;
    std::unique_ptr<ServerInterface> m_server;
};

void tst_PinDialog::initTestCase()
{
    // Keeps the standard paths this test writes to apart from the user's. The organization and
    // application names set the default scope of every QSettings() used below.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_pindialog"));
    const QHostAddress box = TestAddress::host(TestAddress::PinDialogBox);
    // The simulator must be up before the link can connect to the same address.
    QVERIFY(m_sim.start(box, TestServerBox::options()));
    QVERIFY(connectConfigLink(m_link, box));
    m_server = std::make_unique<ServerInterface>(1);
}

void tst_PinDialog::cleanupTestCase()
{
    // Released in the reverse order of their creation.
    m_server.reset();
    m_link.reset();
}

void tst_PinDialog::init()
{
    // Clears settings so that no proof carries over from a previous row.
    QSettings().clear();
    // Undoes setServerPin, and the erase of "PIN" in failedReadTouchesNothing, before the next
    // test.
    m_sim.run([](ServerBoxSim &sim) { sim.rpc()->loadConfig(JsonRpcService::defaultConfig()); });
}

void tst_PinDialog::setServerPin(const QString &pin)
{
    // The PIN is captured by value and stored in the config as a std::string.
    m_sim.run([pin](ServerBoxSim &sim) { sim.rpc()->config()["services"]["PIN"] = pin.toStdString(); });
}

void tst_PinDialog::proofRoundTrip()
{
    const QString proof = PinProof::make(QStringLiteral("1234"));
    QVERIFY(PinProof::isCurrent(proof));
    QVERIFY(PinProof::verify(proof, QStringLiteral("1234")));
    QVERIFY(!PinProof::verify(proof, QStringLiteral("1235")));
    QVERIFY(!PinProof::verify(proof, QString()));
    // A fresh salt each time: two proofs of one PIN differ, both prove it.
    const QString again = PinProof::make(QStringLiteral("1234"));
    QVERIFY(again != proof);
    QVERIFY(PinProof::verify(again, QStringLiteral("1234")));
    // The iterations travel with the proof.
    const QString quick = PinProof::make(QStringLiteral("1234"), 1000);
    // Proofs have four '$'-separated fields, and the second one holds the iteration count.
    QCOMPARE(quick.section(QLatin1Char('$'), 1, 1), QStringLiteral("1000"));
    QVERIFY(PinProof::verify(quick, QStringLiteral("1234")));

    // Earlier forms prove the PIN but are not current.
    QVERIFY(PinProof::verify(bareDigest(QStringLiteral("1234")), QStringLiteral("1234")));
    QVERIFY(!PinProof::isCurrent(bareDigest(QStringLiteral("1234"))));
    // A PIN stored as plain text still proves itself, but only on an exact match; "12345" does not
    // match.
    QVERIFY(PinProof::verify(QStringLiteral("1234"), QStringLiteral("1234")));
    QVERIFY(!PinProof::verify(QStringLiteral("1234"), QStringLiteral("12345")));
}

void tst_PinDialog::malformedProofsProveNothing_data()
{
    QTest::addColumn<QString>("proof");
    const QString good = PinProof::make(QStringLiteral("1234"), 1000);
    const QStringList parts = good.split(QLatin1Char('$'));
    // Keeps the first three fields, so the key field is missing.
    QTest::newRow("missing key") << QStringList(parts.mid(0, 3)).join('$');
    QTest::newRow("extra part") << good + "$00";
    QTest::newRow("iterations not a number") << QStringList {parts[0], "many", parts[2], parts[3]}.join('$');
    QTest::newRow("no iterations") << QStringList {parts[0], "0", parts[2], parts[3]}.join('$');
    QTest::newRow("absurd iterations") << QStringList {parts[0], "2000000000", parts[2], parts[3]}.join('$');
    QTest::newRow("empty salt") << QStringList {parts[0], parts[1], "", parts[3]}.join('$');
    // Cuts the key to 62 hex characters.
    QTest::newRow("short key") << QStringList {parts[0], parts[1], parts[2], parts[3].left(62)}.join('$');
    // Keeps this proof's salt and iterations but takes the key from a proof of "9999".
    QTest::newRow("key of another PIN")
        << QStringList {parts[0], parts[1], parts[2], PinProof::make("9999", 1000).section('$', 3, 3)}.join(
               '$');
    // Only lower-case hex counts as a bare digest.
    QTest::newRow("upper-case digest") << bareDigest(QStringLiteral("1234")).toUpper();
}

void tst_PinDialog::malformedProofsProveNothing()
{
    QFETCH(QString, proof);
    QVERIFY(!PinProof::verify(proof, QStringLiteral("1234")));
}

void tst_PinDialog::requiredPin_data()
{
    QTest::addColumn<QString>("serverPin");
    QTest::addColumn<Local>("local");
    QTest::addColumn<QString>("result");
    QTest::addColumn<After>("after");

    // Pairs each Local value with the name used in the row titles.
    const struct
    {
        const char *name;
        Local local;
    } locals[] = {{"none", Local::None},
                  {"proof", Local::Proof},
                  {"bare digest", Local::BareDigest},
                  {"plain", Local::Plain},
                  {"wrong", Local::Wrong}};

    // The local values all speak of "1234".
    for (const auto &l : locals) {
        // No PIN on the server (or one too short): unlocked, the setting stays.
        QTest::addRow("empty, %s", l.name) << "" << l.local << "" << After::Untouched;
        // Three digits count as no PIN, which matches hasPin's limit of four in requiredPin.
        QTest::addRow("123, %s", l.name) << "123" << l.local << "" << After::Untouched;
        // The server's PIN is compared without its spaces.
        for (const char *pin : {" 1234 ", "1234"}) {
            // Proof, BareDigest and Plain prove "1234"; None and Wrong do not.
            const bool proves = l.local != Local::None && l.local != Local::Wrong;
            // With no proof, the setting must be absent afterwards. A current proof stays as it
            // is, and an older form is replaced by a salted one. For example, Plain against " 1234
            // " returns "" and leaves a SaltedProof.
            const After after = !proves   ? After::Removed
                : l.local == Local::Proof ? After::Untouched
                                          : After::SaltedProof;
            // An empty result means nothing needs asking. Otherwise the result is the trimmed PIN
            // "1234", even when the server sent " 1234 ".
            QTest::addRow("%s, %s", pin, l.name) << pin << l.local << (proves ? "" : "1234") << after;
        }
        // Another PIN on the server: whatever was proved here is gone.
        QTest::addRow("98765, %s", l.name) << "98765" << l.local << "98765" << After::Removed;
    }
}

void tst_PinDialog::requiredPin()
{
    QFETCH(QString, serverPin);
    QFETCH(Local, local);
    QFETCH(QString, result);
    QFETCH(After, after);

    setServerPin(serverPin);
    QSettings settings;
    // Made in every row but stored only in the Proof case.
    const QString proof = PinProof::make(QStringLiteral("1234"), 1000);
    switch (local) {
    case Local::None:
        break;
    case Local::Proof:
        settings.setValue(PINDialog::proofSetting(), proof);
        break;
    case Local::BareDigest:
        settings.setValue(PINDialog::proofSetting(), bareDigest(QStringLiteral("1234")));
        break;
    case Local::Plain:
        settings.setValue(PINDialog::proofSetting(), QStringLiteral("1234"));
        break;
    case Local::Wrong:
        settings.setValue(PINDialog::proofSetting(), PinProof::make(QStringLiteral("4321"), 1000));
        break;
    }
    // For Local::None this is an invalid QVariant, and Untouched still compares against it.
    const QVariant before = settings.value(PINDialog::proofSetting());

    // Collects the log lines written during the call below.
    LogCapture log;
    QCOMPARE(PINDialog::requiredPin(), result);

    // Reloads the settings so that changes written through requiredPin's own QSettings object are
    // seen here.
    settings.sync();
    const QVariant stored = settings.value(PINDialog::proofSetting());
    switch (after) {
    case After::Untouched:
        QCOMPARE(stored, before);
        break;
    case After::Removed:
        QVERIFY(!settings.contains(PINDialog::proofSetting()));
        break;
    case After::SaltedProof:
        QVERIFY(PinProof::isCurrent(stored.toString()));
        QVERIFY(PinProof::verify(stored.toString(), QStringLiteral("1234")));
        // Proved once in the old form; the new form proves it from now on.
        QCOMPARE(PINDialog::requiredPin(), QString());
        QCOMPARE(settings.value(PINDialog::proofSetting()), stored);
        break;
    }

    // Mirrors the rule in the data: only a trimmed PIN of four or more characters is announced in
    // the log.
    const bool hasPin = serverPin.trimmed().size() >= 4;
    QCOMPARE(log.contains(QStringLiteral("Server requires PIN for Marovex")), hasPin);
    // Neither the PIN nor a proof ever reaches the log.
    for (const QString &line : log.lines()) {
        // Checks each log line for either PIN and for the text "pbkdf2".
        QVERIFY2(!line.contains(QLatin1String("1234")) && !line.contains(QLatin1String("98765"))
                     && !line.contains(QLatin1String("pbkdf2")),
                 qPrintable(line));
    }
}

// With the PIN service erased, the call fails. requiredPin then returns empty, and the plain
// setting is neither upgraded nor removed.
void tst_PinDialog::failedReadTouchesNothing()
{
    // The server does not know the service: the call fails, the result is
    // "no PIN" and the local proof stays as it is.
    m_sim.run([](ServerBoxSim &sim) { sim.rpc()->config()["services"].erase("PIN"); });
    QSettings settings;
    settings.setValue(PINDialog::proofSetting(), QStringLiteral("1234"));
    QCOMPARE(PINDialog::requiredPin(), QString());
    QCOMPARE(settings.value(PINDialog::proofSetting()).toString(), QStringLiteral("1234"));
}

MAROVEX_TEST_MAIN(tst_PinDialog)
#include "tst_pindialog.moc"
