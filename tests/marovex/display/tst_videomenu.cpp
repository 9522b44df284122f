#include "marovextestmain.h"
#include "shownbox.h"
#include "jsoncompare.h"
#include "videomenu.h"

#include "askmedialocation.h"
#include "logcapture.h"
#include "menufixture.h"
#include "playlistwidget.h"
#include "testaddresses.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

QByteArray scenario()
{
    QStringList nine;
    for (int i = 1; i <= 9; ++i)
        nine << QStringLiteral("\"v%1.mp4\"").arg(i);
    const QString ten = nine.join(',') + QStringLiteral(",\"v10.mp4\"");
    return QStringLiteral(R"({"values": [], "dashboard": {"monitors": {"1": {"presets": {"1": [
            {"Element": "Video", "Video": ["a.mp4", "", "b.mp4"]},
            {"Element": "Video"},
            {"Element": "Video", "Video": [%1]},
            {"Element": "Video", "Video": [%2]},
            {"Element": "Video", "Video": ["%3", "b.mp4"]}]}}}}})")
        .arg(ten, nine.join(','), QStringLiteral("rtsp://viewer:s3cret@camera.boat/live"))
        .toUtf8();
}

QString listText(const QStringList &entries)
{
    QStringList quoted;
    for (const QString &entry : entries)
        quoted << QLatin1Char('"') + entry + QLatin1Char('"');
    return QLatin1Char('[') + quoted.join(',') + QLatin1Char(']');
}

QStringList texts(QListWidget *list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result << list->item(row)->text();
    return result;
}

} // namespace

// The video element's menu, its playlist editor and the media location dialog.
class tst_VideoMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void menuList_data();
    void menuList();
    void logWithoutUserInfo();
    void passwordNotShown();
    void editing_data();
    void editing();
    void entries_data();
    void entries();
    void closedByFrameThenReopened();
    void secondWindowReplacesFirst();
    void windowGoesWithMenu();

private:
    // Runs the actions on the menu's playlist window (see editing_data).
    void act(VideoMenu *menu, const QStringList &actions);
    static void answer(const QString &text); // "cancel": closed without "Apply"

    MenuFixture m_box;
};

void tst_VideoMenu::initTestCase()
{
    QVERIFY(m_box.start(TestAddress::VideoMenu));
}

void tst_VideoMenu::init()
{
    QVERIFY(m_box.load(scenario()));
}

void tst_VideoMenu::answer(const QString &text)
{
    MenuFixture::answerModal([text](QWidget *dialog) {
        if (text == QLatin1String("cancel")) {
            dialog->close();
            return;
        }
        dialog->findChild<QLineEdit *>("location")->setText(text);
        QTest::mouseClick(dialog->findChild<QPushButton *>("Apply"), Qt::LeftButton);
        auto *message = dialog->findChild<QLabel *>("message");
        if (shownBox(dialog)) {
            // Refused: the dialog says why and stays open.
            QVERIFY(!message->isHidden());
            QVERIFY(!message->text().isEmpty());
            dialog->close();
        }
    });
}

void tst_VideoMenu::act(VideoMenu *menu, const QStringList &actions)
{
    PlaylistWidget *window = menu->playlistWindow();
    auto *offered = window->findChild<QListWidget *>("All Files");
    auto *selected = window->findChild<QListWidget *>("Selected Files");
    for (const QString &action : actions) {
        const QString name = action.section(':', 0, 0);
        const QString argument = action.section(':', 1);
        if (name == QLatin1String("offered"))
            offered->setCurrentRow(argument.toInt());
        else if (name == QLatin1String("select"))
            selected->setCurrentRow(argument.toInt());
        else if (name == QLatin1String("answer"))
            answer(argument);
        else
            window->findChild<QPushButton *>(name)->click();
    }
}

void tst_VideoMenu::menuList_data()
{
    QTest::addColumn<int>("element");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("selected");
    QTest::newRow("empty entries skipped") << 1 << "1:  a.mp4\n2:  b.mp4\n" << QStringList {"a.mp4", "b.mp4"};
    QTest::newRow("no playlist") << 2 << "" << QStringList();
}

void tst_VideoMenu::menuList()
{
    QFETCH(int, element);
    QFETCH(QString, label);
    QFETCH(QStringList, selected);
    VideoMenu menu(1, 1, element, m_box.settings(1, 1, element));
    QCOMPARE(menu.findChild<QLabel *>("Playlist entries")->text(), label);
    QCOMPARE(menu.findChild<QLabel *>("Playlist entries")->textFormat(), Qt::PlainText);
    menu.findChild<QPushButton *>("Edit Playlist")->click();
    QCOMPARE(texts(menu.playlistWindow()->findChild<QListWidget *>("Selected Files")), selected);
    QCOMPARE(texts(menu.playlistWindow()->findChild<QListWidget *>("All Files")),
             (QStringList {"Q7424-R Channel 1", "Q7424-R Channel 2", "Q7424-R Channel 3", "Q7424-R Channel 4",
                           "Custom URL"}));
    for (const char *arrow : {"up", "down", "right", "left"}) {
        auto *button = menu.playlistWindow()->findChild<QPushButton *>(arrow);
        QVERIFY2(!button->icon().pixmap(48, 48).isNull(), arrow);
    }
    QCOMPARE(m_box.writes(), QStringList());
}

void tst_VideoMenu::editing_data()
{
    QTest::addColumn<int>("element");
    QTest::addColumn<QStringList>("actions"); // offered:row, select:row, answer:text, or a button
    QTest::addColumn<QList<QStringList>>("lists"); // each one write of the whole list

    QStringList nine;
    for (int i = 1; i <= 9; ++i)
        nine << QStringLiteral("v%1.mp4").arg(i);

    QTest::newRow("first edit writes the non-empty entries")
        << 1 << QStringList {"down"} << QList<QStringList> {{"b.mp4", "a.mp4"}};
    QTest::newRow("channel added to no playlist")
        << 2 << QStringList {"offered:1", "right"} << QList<QStringList> {{"Q7424-R Channel 2"}};
    QTest::newRow("ten entries: no more") << 3 << QStringList {"right"} << QList<QStringList>();
    QTest::newRow("nine entries: a tenth")
        << 4 << QStringList {"select:2", "right"}
        << QList<QStringList> {QStringList(nine.mid(0, 2)) << "Q7424-R Channel 1" << nine.mid(2)};
    QTest::newRow("up on the first") << 1 << QStringList {"up"} << QList<QStringList>();
    QTest::newRow("down on the last") << 1 << QStringList {"select:1", "down"} << QList<QStringList>();
    QTest::newRow("custom address cancelled")
        << 1 << QStringList {"offered:4", "answer:cancel", "right"} << QList<QStringList>();
    QTest::newRow("custom address") << 1 << QStringList {"offered:4", "answer:clip.mp4", "right"}
                                    << QList<QStringList> {{"clip.mp4", "a.mp4", "b.mp4"}};
    QTest::newRow("edit to blank") << 1 << QStringList {"answer:  ", "E"} << QList<QStringList>();
    QTest::newRow("edit cancelled") << 1 << QStringList {"answer:cancel", "E"} << QList<QStringList>();
    QTest::newRow("edit") << 1 << QStringList {"select:1", "answer:rtsp://cam/1", "E"}
                          << QList<QStringList> {{"a.mp4", "rtsp://cam/1"}};
    QTest::newRow("one complete list per edit")
        << 1 << QStringList {"left", "right", "down"}
        << QList<QStringList> {{"b.mp4"}, {"Q7424-R Channel 1", "b.mp4"}, {"b.mp4", "Q7424-R Channel 1"}};
    QTest::newRow("after the last row is removed no row is current")
        << 1 << QStringList {"select:1", "left", "up", "down", "left", "answer:x.mp4", "E"}
        << QList<QStringList> {{"a.mp4"}};
    QTest::newRow("added on top with no row current")
        << 1 << QStringList {"select:1", "left", "right"}
        << QList<QStringList> {{"a.mp4"}, {"Q7424-R Channel 1", "a.mp4"}};
    QTest::newRow("edit on an empty list") << 2 << QStringList {"E", "left", "up"} << QList<QStringList>();
    QTest::newRow("close writes nothing") << 1 << QStringList {"Close"} << QList<QStringList>();
}

void tst_VideoMenu::editing()
{
    QFETCH(int, element);
    QFETCH(QStringList, actions);
    QFETCH(QList<QStringList>, lists);

    VideoMenu menu(1, 1, element, m_box.settings(1, 1, element));
    QSignalSpy changed(&menu, &VideoMenu::SettingChanged);
    menu.findChild<QPushButton *>("Edit Playlist")->click();
    act(&menu, actions);
    QStringList expected;
    for (const QStringList &list : lists)
        expected << QStringLiteral("writeElementConfig 1/1/%1 Video=%2").arg(element).arg(listText(list));
    QCOMPARE(m_box.writes(), expected);
    // The editor's writes are reported when the window closes.
    QCOMPARE(changed.count(), actions.contains("Close") ? 1 : 0);
}

void tst_VideoMenu::entries_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused
    QTest::newRow("channel") << "Q7424-R Channel 3" << "Q7424-R Channel 3";
    QTest::newRow("file name with signs") << "a b#%?.mp4" << "a b#%?.mp4";
    QTest::newRow("file name trimmed") << "  clip.mp4 " << "clip.mp4";
    QTest::newRow("http") << "http://cam.local/live" << "http://cam.local/live";
    QTest::newRow("https") << "https://example.invalid/a.mp4" << "https://example.invalid/a.mp4";
    QTest::newRow("rtsp") << "rtsp://10.0.0.9:554/s" << "rtsp://10.0.0.9:554/s";
    QTest::newRow("file scheme") << "file:///x" << "";
    QTest::newRow("javascript") << "javascript:x" << "";
    QTest::newRow("http without host") << "http://" << "";
    QTest::newRow("dot") << "." << "";
    QTest::newRow("dot dot") << ".." << "";
    QTest::newRow("blank") << "   " << "";
}

void tst_VideoMenu::entries()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(isUsableMediaEntry(typed), !stored.isEmpty());
    answer(typed);
    QCOMPARE(askMediaLocation(QString()), stored);
}

void tst_VideoMenu::closedByFrameThenReopened()
{
    VideoMenu menu(1, 1, 2, m_box.settings(1, 1, 2));
    QSignalSpy changed(&menu, &VideoMenu::SettingChanged);
    menu.findChild<QPushButton *>("Edit Playlist")->click();
    act(&menu, {"offered:0", "right"});
    menu.playlistWindow()->close(); // as the window frame does
    QCOMPARE(changed.count(), 1);
    QCOMPARE(menu.findChild<QLabel *>("Playlist entries")->text(), "1:  Q7424-R Channel 1\n");

    // The same menu's next window starts from the list on the server.
    menu.findChild<QPushButton *>("Edit Playlist")->click();
    QCOMPARE(texts(menu.playlistWindow()->findChild<QListWidget *>("Selected Files")),
             QStringList {"Q7424-R Channel 1"});
    act(&menu, {"offered:3", "right"});
    QCOMPARE(m_box.stored(1, 1, 2)["Video"], nlohmann::json({"Q7424-R Channel 4", "Q7424-R Channel 1"}));
}

void tst_VideoMenu::secondWindowReplacesFirst()
{
    VideoMenu menu(1, 1, 1, m_box.settings(1, 1, 1));
    menu.findChild<QPushButton *>("Edit Playlist")->click();
    QPointer<PlaylistWidget> first = menu.playlistWindow();
    act(&menu, {"left"});
    menu.findChild<QPushButton *>("Edit Playlist")->click();
    QVERIFY(menu.playlistWindow() != first);
    QTRY_VERIFY(first.isNull());
    QCOMPARE(texts(menu.playlistWindow()->findChild<QListWidget *>("Selected Files")), QStringList {"b.mp4"});
}

void tst_VideoMenu::windowGoesWithMenu()
{
    auto menu = std::make_unique<VideoMenu>(1, 1, 1, m_box.settings(1, 1, 1));
    menu->findChild<QPushButton *>("Edit Playlist")->click();
    QPointer<PlaylistWidget> window = menu->playlistWindow();
    QVERIFY(window->isVisible());
    menu.reset();
    QVERIFY(window.isNull());
    QCOMPARE(m_box.writes(), QStringList());
}

// A camera's password in a playlist entry never reaches the log.
void tst_VideoMenu::logWithoutUserInfo()
{
    LogCapture log;
    const QVariantMap settings {{QStringLiteral("Element"), QStringLiteral("Video")},
                                {QStringLiteral("Video"),
                                 QVariantList {QStringLiteral("rtsp://viewer:s3cret@camera.boat/live"),
                                               QStringLiteral("Q7424-R Channel 1")}}};
    VideoMenu menu(1, 1, 9, settings);
    QVERIFY(log.contains(QStringLiteral("Playlist entries: \"rtsp://camera.boat/live\"")));
    QVERIFY(log.contains(QStringLiteral("Playlist entries: \"Q7424-R Channel 1\"")));
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(QLatin1String("s3cret")) && !line.contains(QLatin1String("viewer")),
                 qPrintable(line));
}

// Nor is it shown: the menu and the playlist window show "****" in its
// place, while the server keeps getting the whole entry.
void tst_VideoMenu::passwordNotShown()
{
    VideoMenu menu(1, 1, 5, m_box.settings(1, 1, 5));
    auto *shown = menu.findChild<QLabel *>("Playlist entries");
    QCOMPARE(shown->text(), "1:  rtsp://viewer:****@camera.boat/live\n2:  b.mp4\n");
    menu.findChild<QPushButton *>("Edit Playlist")->click();
    auto *selected = menu.playlistWindow()->findChild<QListWidget *>("Selected Files");
    QCOMPARE(texts(selected), QStringList({"rtsp://viewer:****@camera.boat/live", "b.mp4"}));

    act(&menu, {"select:0", "down"});
    QCOMPARE(m_box.stored(1, 1, 5)["Video"], nlohmann::json({"b.mp4", "rtsp://viewer:s3cret@camera.boat/live"}));
    QCOMPARE(shown->text(), "1:  b.mp4\n2:  rtsp://viewer:****@camera.boat/live\n");

    // The editor starts from the whole entry.
    QString offered;
    MenuFixture::answerModal([&offered](QWidget *dialog) {
        auto *location = dialog->findChild<QLineEdit *>("location");
        offered = location->text();
        location->setText(QStringLiteral("rtsp://viewer:n3w@camera.boat/live"));
        QTest::mouseClick(dialog->findChild<QPushButton *>("Apply"), Qt::LeftButton);
    });
    act(&menu, {"select:1", "E"});
    QCOMPARE(offered, QStringLiteral("rtsp://viewer:s3cret@camera.boat/live"));
    QCOMPARE(texts(selected), QStringList({"b.mp4", "rtsp://viewer:****@camera.boat/live"}));
    QCOMPARE(m_box.stored(1, 1, 5)["Video"], nlohmann::json({"b.mp4", "rtsp://viewer:n3w@camera.boat/live"}));
}

MAROVEX_TEST_MAIN(tst_VideoMenu)
#include "tst_videomenu.moc"
