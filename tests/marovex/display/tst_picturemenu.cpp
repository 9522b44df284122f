#include "marovextestmain.h"
#include "shownbox.h"
#include "picturemenu.h"

#include "configcombobox2.h"
#include "logcapture.h"
#include "maininstrumentresources.h"
#include "maininstrumentview.h"
#include "mediaservice.h"
#include "menufixture.h"
#include "smalldataclient.h"
#include "testaddresses.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// "\/" stands for "/" in the JSON: moc reads "//" in a raw string as a comment.
const QByteArray scenario = R"({"values": [],
    "dashboard": {"layouts": {"KR508L": {"1": {"1": [0, 0, 1024, 768]}}},
        "monitors": {"1": {"config": {"Preset": 1, "Preset1": {"Layout": 1}}, "presets": {"1": [
            {"Element": "Picture", "Picture": ["first.png", "", "second.png"]},
            {"Element": "Picture", "Picture": ["<b>bold</b>"], "Stretch": true},
            {"Element": "Picture", "Picture": ["http:\/\/viewer:s3cret@camera.boat/still.jpg"]},
            {"Element": "Picture", "Picture": ["viewer:s3cret@camera.boat/still.jpg"]}]}}}}})";

} // namespace

// The picture element's menu against the simulated server box, and what the
// element then shows.
class tst_PictureMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void shown_data();
    void shown();
    void logWithoutUserInfo();
    void cancelSilent();
    void writtenAsTypedAndFetched();
    void refusedEntryWritesNothing();
    void stretch();

private:
    static QString typed(PictureMenu &menu, const QString &text);

    MenuFixture m_box;
};

void tst_PictureMenu::initTestCase()
{
    QVERIFY(m_box.start(TestAddress::PictureMenu));
    smallDataClient::setServerAddress(TestAddress::host(TestAddress::PictureMenu));
    initMainInstrumentResources();
}

void tst_PictureMenu::init()
{
    QVERIFY(m_box.load(scenario));
}

// Presses "Change", types the text and "Apply"; returns the dialog's initial text.
QString tst_PictureMenu::typed(PictureMenu &menu, const QString &text)
{
    QString initial;
    MenuFixture::answerModal([&](QWidget *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>("location");
        initial = edit->text();
        if (text.isNull()) {
            dialog->close();
            return;
        }
        edit->setText(text);
        QTest::mouseClick(dialog->findChild<QPushButton *>("Apply"), Qt::LeftButton);
        if (shownBox(dialog))
            dialog->close();
    });
    menu.findChild<QPushButton *>("Change")->click();
    return initial;
}

void tst_PictureMenu::shown_data()
{
    QTest::addColumn<int>("element");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("stretch");
    QTest::newRow("first of the entries") << 1 << "  first.png\n" << "off";
    QTest::newRow("markup as text") << 2 << "  <b>bold</b>\n" << "on";
    QTest::newRow("password as ****") << 3 << "  http://viewer:****@camera.boat/still.jpg\n"
                                      << "off";
    // No scheme: read as a URL, "viewer" is its scheme and no user info is found.
    QTest::newRow("user info without scheme cut") << 4 << "  ...@camera.boat/still.jpg\n"
                                                  << "off";
}

void tst_PictureMenu::shown()
{
    QFETCH(int, element);
    QFETCH(QString, label);
    QFETCH(QString, stretch);
    PictureMenu menu(1, 1, element, m_box.settings(1, 1, element));
    auto *source = menu.findChild<QLabel *>("Picture");
    QCOMPARE(source->text(), label);
    QCOMPARE(source->textFormat(), Qt::PlainText);
    QCOMPARE(menu.findChild<ConfigComboBox2 *>("Stretch")->currentText(), stretch);
    QCOMPARE(m_box.writes(), QStringList());
}

void tst_PictureMenu::cancelSilent()
{
    PictureMenu menu(1, 1, 1, m_box.settings(1, 1, 1));
    QSignalSpy changed(&menu, &PictureMenu::SettingChanged);
    QCOMPARE(typed(menu, QString()), "first.png");
    QCOMPARE(m_box.writes(), QStringList());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(menu.findChild<QLabel *>("Picture")->text(), "  first.png\n");
}

void tst_PictureMenu::writtenAsTypedAndFetched()
{
    const QString name = QStringLiteral("my boat #1.png");
    m_box.link().sim().run([&](ServerBoxSim &sim) {
        sim.media()->setFile(name, sim.media()->file(QStringLiteral("boat.png")));
        sim.media()->clearRequests();
    });
    {
        PictureMenu menu(1, 1, 1, m_box.settings(1, 1, 1));
        QSignalSpy changed(&menu, &PictureMenu::SettingChanged);
        typed(menu, name);
        QCOMPARE(m_box.writes(), QStringList {"writeElementConfig 1/1/1 Picture=[\"my boat #1.png\"]"});
        QCOMPARE(changed.count(), 1);
    }
    // The menu built anew shows the name and offers it again.
    PictureMenu rebuilt(1, 1, 1, m_box.settings(1, 1, 1));
    QCOMPARE(rebuilt.findChild<QLabel *>("Picture")->text(), "  " + name + "\n");
    QCOMPARE(typed(rebuilt, QString()), name);

    // A dashboard of that display asks the media folder for exactly that name.
    MainInstrumentView view(false, true, false);
    view.show();
    view.buildMonitor(QStringLiteral("KR508L"), 1, MonitorConfig {{"Preset", 1}, {"Preset1", QVariantMap {{"Layout", 1}}}},
                      1024, 768);
    QTRY_VERIFY(m_box.link().sim().get<QStringList>([](ServerBoxSim &sim) { return sim.media()->requests(); })
                    .contains(name));
}

void tst_PictureMenu::refusedEntryWritesNothing()
{
    PictureMenu menu(1, 1, 1, m_box.settings(1, 1, 1));
    typed(menu, QStringLiteral("file:///etc/passwd"));
    typed(menu, QStringLiteral("   "));
    QCOMPARE(m_box.writes(), QStringList());
}

void tst_PictureMenu::stretch()
{
    PictureMenu menu(1, 1, 1, m_box.settings(1, 1, 1));
    QSignalSpy changed(&menu, &PictureMenu::SettingChanged);
    auto *stretch = menu.findChild<ConfigComboBox2 *>("Stretch");
    stretch->setCurrentText("on");
    stretch->setCurrentText("on");
    QCOMPARE(m_box.writes(), QStringList {"writeElementConfig 1/1/1 Stretch=true"});
    QCOMPARE(changed.count(), 1);
}

// A camera's password in the picture's location never reaches the log or the screen.
void tst_PictureMenu::logWithoutUserInfo()
{
    LogCapture log;
    const QVariantMap settings {
        {QStringLiteral("Element"), QStringLiteral("Picture")},
        {QStringLiteral("Picture"), QVariantList {QStringLiteral("http://viewer:s3cret@camera.boat/still.jpg")}}};
    PictureMenu menu(1, 1, 9, settings);
    QVERIFY(log.contains(QStringLiteral("Playlist entries: \"http://camera.boat/still.jpg\"")));
    // Nor is it shown.
    QCOMPARE(menu.findChild<QLabel *>("Picture")->text(), "  http://viewer:****@camera.boat/still.jpg\n");
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(QLatin1String("s3cret")) && !line.contains(QLatin1String("viewer")),
                 qPrintable(line));
}

MAROVEX_TEST_MAIN(tst_PictureMenu)
#include "tst_picturemenu.moc"
