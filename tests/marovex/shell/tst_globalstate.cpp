/*
 * Tests the process-wide GlobalState singleton. The areas covered are the mode setters and their
 * change signals, the day/night style sheet and palette switch, feature lookup, unit and model
 * tables, value formatting and colour adaptation, the authentication token computed from a hex key
 * stored in QSettings, and the singleton's exposure to QML. Every test shares one instance and one
 * settings store, so init sets night mode, resets the state and clears the settings before each
 * test. initTestCase enables QStandardPaths test mode and sets the organisation and application
 * names from which QSettings picks its storage.
 */
#include "marovextestmain.h"
#include "displayhelpers.h"
#include "globalstate.h"
#include "logcapture.h"

#include "marovexqmltypes.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

// The process-wide modes, the look switch and the calls QML uses.
class tst_GlobalState : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void settersSignalOnlyOnChange();
    void dayModeInstallsLookOnce();
    void supportsFeature_data();
    void supportsFeature();
    void unitsAndModels();
    void formatAndColour();
    void authToken_data();
    void authToken();
    void authTokenWithoutValidKey_data();
    void authTokenWithoutValidKey();
    void qmlSeesTheInstance();

private:
    // The hex key that the token tests store. authTokenWithoutValidKey shows that a key two digits
    // shorter or longer than this one is rejected.
    const QString m_key = QStringLiteral("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
};

void tst_GlobalState::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_globalstate"));
}

void tst_GlobalState::init()
{
    // The singleton outlives single tests, so each test starts in night mode with reset state and
    // no stored settings.
    GlobalState::instance()->setDayMode(false);
    GlobalState::instance()->reset();
    QSettings().clear();
}

void tst_GlobalState::settersSignalOnlyOnChange()
{
    GlobalState *state = GlobalState::instance();
    QSignalSpy demo(state, &GlobalState::DemoModeChanged);
    QSignalSpy dev(state, &GlobalState::DevModeChanged);
    QSignalSpy update(state, &GlobalState::UpdateModeChanged);
    QSignalSpy tablet(state, &GlobalState::TabletModeChanged);
    QSignalSpy model(state, &GlobalState::ModelCodeChanged);
    QSignalSpy pin(state, &GlobalState::PinChanged);

    // Each setter is called twice with the same value; only the first call may signal.
    for (int i = 0; i < 2; ++i) {
        state->setDemoMode(true);
        state->setDevMode(true);
        state->setUpdateMode(true);
        state->setTabletMode(true);
        state->setModelCode(3);
        state->setPin(QStringLiteral("1234"));
    }
    state->setPin(QStringLiteral("1234 ")); // texts compare exactly
    // One signal each, despite two calls.
    for (QSignalSpy *spy : {&demo, &dev, &update, &tablet, &model})
        QCOMPARE(spy->count(), 1);
    // "1234" and then "1234 " make two changes.
    QCOMPARE(pin.count(), 2);
    QCOMPARE(state->modelCode(), 3);
    QCOMPARE(state->property("Pin").toString(), QStringLiteral("1234 "));

    // Setting back to the initial value is a change too.
    state->setDemoMode(false);
    QCOMPARE(demo.count(), 2);
    QVERIFY(!state->property("DemoMode").toBool());
}

void tst_GlobalState::dayModeInstallsLookOnce()
{
    GlobalState *state = GlobalState::instance();
    const QString night = GlobalState::styleSheet(false);
    // The night sheet is installed by hand, so the next step can show that an unchanged mode
    // leaves the sheet untouched.
    qApp->setStyleSheet(night);
    QSignalSpy day(state, &GlobalState::DayModeChanged);

    state->setDayMode(false); // as stored: nothing happens
    QCOMPARE(day.count(), 0);
    QCOMPARE(qApp->styleSheet(), night);

    state->setDayMode(true);
    state->setDayMode(true);
    QCOMPARE(day.count(), 1);
    // The switch also replaces the palette: white window, black disabled text.
    QCOMPARE(qApp->styleSheet(), GlobalState::styleSheet(true));
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(QApplication::palette().color(QPalette::Disabled, QPalette::WindowText), QColor(Qt::black));
    QVERIFY(
        qApp->styleSheet().contains(QLatin1String("QDialog { background-color: #f6f6f6; color: black; }")));

    state->setDayMode(false);
    QCOMPARE(day.count(), 2);
    QCOMPARE(qApp->styleSheet(), night);
    // Back in night mode the inactive window colour is black.
    QCOMPARE(QApplication::palette().color(QPalette::Inactive, QPalette::Window), QColor(Qt::black));

    // Both sheets start with the common part and use the arrows of the resources.
    QVERIFY(night.contains(QLatin1String("image: url(:down_arrow_small_bl)")));
    QVERIFY(night.contains(QLatin1String("image: url(:down_arrow_small)")));
    // The shared part, which holds QPushButton, comes before the mode-specific QDialog rule.
    QVERIFY(night.indexOf(QLatin1String("QPushButton")) < night.indexOf(QLatin1String("QDialog")));
}

void tst_GlobalState::supportsFeature_data()
{
    QTest::addColumn<QStringList>("features");
    QTest::addColumn<QString>("feature");
    QTest::addColumn<bool>("supported");

    // An empty feature text counts as supported, even with no features set.
    QTest::newRow("empty text, no features") << QStringList() << QString() << true;
    QTest::newRow("listed") << QStringList {"Polar", "Racing"} << "Racing" << true;
    // Only an exact, case-sensitive match of a whole entry counts.
    QTest::newRow("case differs") << QStringList {"polars"} << "Polars" << false;
    QTest::newRow("part of an entry") << QStringList {"PolarTables"} << "Polar" << false;
    QTest::newRow("no features") << QStringList() << "Polar" << false;
}

void tst_GlobalState::supportsFeature()
{
    QFETCH(QStringList, features);
    QFETCH(QString, feature);
    QFETCH(bool, supported);
    GlobalState::instance()->setFeatures(features);
    QCOMPARE(GlobalState::instance()->supportsFeature(feature), supported);
}

void tst_GlobalState::unitsAndModels()
{
    const GlobalState *state = GlobalState::instance();
    // Knots divide metres per second; codes outside the table count as 0.
    QCOMPARE(state->convertToUnit(0.51444444, 12), 1.0);
    QCOMPARE(state->convertToUnit(5.0, 60), 5.0);
    QCOMPARE(state->convertToUnit(5.0, -1), 5.0);
    // 268 is not taken as 268 mod 256 = 12, so no conversion happens.
    QCOMPARE(state->convertToUnit(5.0, 12 + 256), 5.0); // not read as a byte
    QCOMPARE(state->unitName(60), QString());
    QCOMPARE(state->unitName(-1), QString());
    QVERIFY(!state->unitName(12).isEmpty());

    // Codes outside the table, such as 0 and 6, give "Unknown".
    QCOMPARE(state->modelName(0), QStringLiteral("Unknown"));
    QCOMPARE(state->modelName(6), QStringLiteral("Unknown"));
    QCOMPARE(state->modelName(1), QStringLiteral("Q9 White"));
    QCOMPARE(state->modelName(5), QStringLiteral("Q9 Coachboat"));
}

void tst_GlobalState::formatAndColour()
{
    GlobalState *state = GlobalState::instance();
    const QVariantMap config {{"Type", 0}, {"LeadingDigits", 2}, {"TrailingDigits", 1}};
    // Two leading digits pad 3 to "03", and one trailing digit rounds .14159 to ".1".
    QCOMPARE(state->formatValue(3.14159, config), QStringLiteral("03.1"));

    const QColor dark(20, 20, 20);
    // adjustColor follows the mode: night adaptation here, day adaptation after the switch.
    QCOMPARE(state->adjustColor(dark), adaptColorNight(dark));
    state->setDayMode(true);
    QCOMPARE(state->adjustColor(dark), adaptColorDay(dark));
}

void tst_GlobalState::authToken_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("token");

    // HMAC-SHA256 under the key 00 01 .. 1f, computed with Python's hmac module.
    QTest::newRow("empty text") << QString()
                                << "d38b42096d80f45f826b44a9d5607de72496a415d3f4a1a8c88e3bb9da8dc1cb";
    // A typical serial-number text.
    QTest::newRow("serial") << "VT-Q9-001234"
                            << "0bc40e6dc3993e965c172614acd158ca63655c7c1c311ef3dcdf517c4c60f8e3";
    // Non-ASCII text checks how the text is encoded before hashing.
    QTest::newRow("UTF-8") << QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                                "e")
                           << "850e2e7a2b152cb7379adccf5c035bf2141c3f3d751c48fcc3d1276d0b3d427c";
}

void tst_GlobalState::authToken()
{
    QFETCH(QString, text);
    QFETCH(QString, token);
    // The key is read from the setting named by authTokenKeySetting.
    QSettings().setValue(GlobalState::authTokenKeySetting(), m_key);
    QCOMPARE(GlobalState::instance()->generateAuthToken(text), token);
    // Upper-case digits in the setting are the same key.
    QSettings().setValue(GlobalState::authTokenKeySetting(), m_key.toUpper());
    QCOMPARE(GlobalState::instance()->generateAuthToken(text), token);
}

void tst_GlobalState::authTokenWithoutValidKey_data()
{
    QTest::addColumn<QVariant>("key");
    QTest::newRow("missing") << QVariant();
    QTest::newRow("too short") << QVariant(m_key.left(62));
    QTest::newRow("too long") << QVariant(m_key + "00");
    QTest::newRow("not hex") << QVariant(m_key.left(63) + "g");
}

void tst_GlobalState::authTokenWithoutValidKey()
{
    QFETCH(QVariant, key);
    // The "missing" row leaves the setting absent, since init cleared the settings.
    if (key.isValid())
        QSettings().setValue(GlobalState::authTokenKeySetting(), key);
    LogCapture log;
    // Without a valid key no token is made, and the result is an empty string.
    QCOMPARE(GlobalState::instance()->generateAuthToken(QStringLiteral("VT-Q9-001234")), QString());
    const QStringList lines = log.startingWith(QStringLiteral("GlobalState:"));
    // Exactly one log line, prefixed "GlobalState:", reports the problem.
    QCOMPARE(lines.size(), 1);
    // The log line must not contain the first 16 characters of the rejected key.
    if (key.isValid())
        QVERIFY(!lines.first().contains(key.toString().left(16)));
}

void tst_GlobalState::qmlSeesTheInstance()
{
    // Registration must come before any component imports GlobalState 1.0.
    registerMarovexQmlTypes();
    GlobalState::instance()->setFeatures({QStringLiteral("Racing")});
    GlobalState::instance()->setModelCode(2);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\nimport GlobalState 1.0\nQtObject {\n"
                      "    property bool racing: GlobalState.supportsFeature(\"Racing\")\n"
                      "    property string model: GlobalState.modelName(GlobalState.ModelCode)\n}\n",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("racing").toBool(), true);
    // The model name comes from the C++ table through the QML call, using the code set above.
    QCOMPARE(object->property("model").toString(), QStringLiteral("Q9 Silver"));
    // The first object is destroyed before a second engine is made, so the next check cannot lean
    // on it.
    object.reset();
    // A second engine uses the same instance, and none owns it.
    QQmlEngine second;
    QQmlComponent again(&second);
    again.setData("import QtQuick 2.15\nimport GlobalState 1.0\nQtObject { property int code: "
                  "GlobalState.ModelCode }\n",
                  QUrl());
    std::unique_ptr<QObject> other(again.create());
    QVERIFY2(other, qPrintable(again.errorString()));
    // The second engine reads the code 2 that the first one saw.
    QCOMPARE(other->property("code").toInt(), 2);
}

MAROVEX_TEST_MAIN(tst_GlobalState)
#include "tst_globalstate.moc"
