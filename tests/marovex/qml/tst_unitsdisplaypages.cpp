/*
 * Drives the units page and the screen mode page, loaded through a QmlPageFixture, against a
 * simulated server box. The tests check what the pages show of the box's state and which write
 * calls the user's picks and entries cause. initTestCase starts the fixture once against the
 * units/display box address, init resets it before each test, and cleanupTestCase stops it. Each
 * test opens a page and waits for items by object name. It then acts by stepping a combo box,
 * typing text or calling a page function, and reads the result back through the fixture's sim()
 * accessors and its log of calls. settle() is checked before changes() is compared, so a request
 * still under way cannot slip past the comparison.
 */
#include "marovextestmain.h"
#include "jsoncompare.h"
#include "logcapture.h"
#include "mediaservice.h"
#include "qmlpagefixture.h"
#include "serversession.h"
#include "setuppagesservice.h"
#include "testaddresses.h"
#include "valueeditservice.h"

#include <QTemporaryDir>

using nlohmann::json;

// Lets nlohmann::json serve as a QTest data column type, as idleTimes_data and QFETCH(json, ...)
// in idleTimes need.
Q_DECLARE_METATYPE(nlohmann::json)

// The units page and the display settings page against the simulated box:
// what they show of its state, and what the user's picks and entries change.
class tst_UnitsDisplayPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void unitsShowTheTableAndWriteOnAPick();
    void unitsWithoutUnitOrType();
    void unitsOfAnotherClientOnReopening();

    void displayModeRoundTrip();
    void refusedWriteShowsTheBox_data();
    void refusedWriteShowsTheBox();
    void idleTimes_data();
    void idleTimes();
    void uploadsAndResets();
    void pickButtonsWithoutFileDialogs();
    void oneUploadAtATime();

private:
    // Reads the box's entry for one data type inside the simulation; the table is keyed by the
    // type number as a string, and a type the box lacks comes back as a null json.
    json dataType(int type)
    {
        return m_pages.sim().get<json>([type](ServerBoxSim &sim) {
            return sim.valueEdit()->dataTypes().value(std::to_string(type), json());
        });
    }
    // The web server's answer to a GET of the path.
    int webStatus(const QByteArray &path)
    {
        // Hands a GET request straight to the box's media service and returns only the status
        // code, without going over a socket.
        return m_pages.sim().get<int>([path](ServerBoxSim &sim) {
            HttpRequest request;
            request.method = "GET";
            request.path = path;
            return sim.media()->serve(request).status;
        });
    }
    // Gives an empty string when the item is not found yet, so QTRY_COMPARE keeps polling and a
    // failure shows a readable diff instead of a null dereference.
    QString comboText(const QString &name)
    {
        QQuickItem *box = m_pages.find(name);
        return box ? box->property("currentText").toString() : QString();
    }

    QmlPageFixture m_pages;
};

void tst_UnitsDisplayPages::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_unitsdisplaypages"));
    // Started once for all tests; a failure here skips the whole run.
    QVERIFY(m_pages.start(TestAddress::host(TestAddress::UnitsDisplayBox)));
}

void tst_UnitsDisplayPages::init()
{
    // QtTest calls init before every test function and every data row, so each row starts from the
    // fixture's reset.
    m_pages.reset();
}

void tst_UnitsDisplayPages::cleanupTestCase()
{
    m_pages.stop();
}

void tst_UnitsDisplayPages::unitsShowTheTableAndWriteOnAPick()
{
    LogCapture log;
    QVERIFY(m_pages.open(QStringLiteral("UnitsPage.qml")));
    // unit_27 is the last listed row; once it exists, the loop checks that each of the seven
    // listed types got its row.
    QTRY_VERIFY(m_pages.find(QStringLiteral("unit_27")));
    for (int type : {1, 2, 5, 6, 8, 13, 27})
        QVERIFY2(m_pages.find(QStringLiteral("unit_%1").arg(type)), qPrintable(QString::number(type)));
    QCOMPARE(comboText(QStringLiteral("unit_1")), QStringLiteral("kn"));
    QCOMPARE(comboText(QStringLiteral("unit_8")), QStringLiteral("mBar"));
    // Filling the rows is no news for the log.
    QVERIFY(log.startingWith(QStringLiteral("adding: ")).isEmpty());
    // Opening and filling wrote nothing.
    QVERIFY(m_pages.settle());
    QCOMPARE(m_pages.changes(), QStringList());
    // The page reads the whole table in one getDataType call with no parameters.
    QCOMPARE(m_pages.calls(QStringLiteral("getDataType")).first().params, json());

    // Speed: relative speed follows with the same code.
    stepComboBox(m_pages.page(), m_pages.find(QStringLiteral("unit_1")));
    QCOMPARE(comboText(QStringLiteral("unit_1")), QStringLiteral("m/s"));
    // Both waits poll, because the writes answer asynchronously; type 26 gets the same value 17 as
    // type 1.
    QTRY_COMPARE(dataType(26).value("Unit", json()), json(17));
    QTRY_COMPARE(dataType(1).value("Unit", json()), json(17));
    // Two requests under way at once: their order on the box is open.
    QStringList writes = m_pages.changes();
    writes.sort();
    // After sorting, the typeID 1 line comes before the typeID 26 line, so this expectation holds
    // whichever write the box saw first.
    QCOMPARE(writes,
             QStringList({R"(writeDataType {"name":"Unit","typeID":1,"value":17})",
                          R"(writeDataType {"name":"Unit","typeID":26,"value":17})"}));
    // Another row writes its own type only.
    m_pages.clearCalls();
    stepComboBox(m_pages.page(), m_pages.find(QStringLiteral("unit_6")));
    // Stepping the unit_6 row writes 5 for type 6 alone, with no companion type.
    QTRY_COMPARE(dataType(6).value("Unit", json()), json(5));
    QVERIFY(m_pages.settle());
    QCOMPARE(m_pages.changes(), QStringList({R"(writeDataType {"name":"Unit","typeID":6,"value":5})"}));
}

void tst_UnitsDisplayPages::unitsWithoutUnitOrType()
{
    // Changes the box before the page opens: type 13 keeps its row but has no "Unit" key, and type
    // 27 is removed entirely.
    m_pages.sim().run([](ServerBoxSim &sim) {
        sim.valueEdit()->dataTypes()["13"].erase("Unit");
        sim.valueEdit()->dataTypes().erase("27");
    });
    LogCapture log;
    QVERIFY(m_pages.open(QStringLiteral("UnitsPage.qml")));
    QTRY_VERIFY(m_pages.find(QStringLiteral("unit_13")));
    // The first unit without "Unit"; a missing type is left out with a line.
    QCOMPARE(comboText(QStringLiteral("unit_13")), QStringLiteral("kg"));
    QVERIFY(!m_pages.find(QStringLiteral("unit_27")));
    // The log line names both the type number and its name, with the fixed wording the page uses.
    QVERIFY(log.contains(QStringLiteral("UnitsPage: no data type 27 (Volume) on the server, row left out")));
    QVERIFY(m_pages.find(QStringLiteral("unit_8")));
    QVERIFY(m_pages.settle());
    QCOMPARE(m_pages.changes(), QStringList());
}

void tst_UnitsDisplayPages::unitsOfAnotherClientOnReopening()
{
    QVERIFY(m_pages.open(QStringLiteral("UnitsPage.qml")));
    QTRY_COMPARE(comboText(QStringLiteral("unit_5")), QStringLiteral("m"));
    m_pages.sim().run([](ServerBoxSim &sim) {
        // Written straight into the service, not through the page, as another client would; the
        // open page learns of it only when it is opened again.
        sim.valueEdit()->writeDataType({{"typeID", 5}, {"name", "Unit"}, {"value", 6}});
    });
    QVERIFY(m_pages.open(QStringLiteral("UnitsPage.qml")));
    // The reopened page shows "ft" for type 5, read fresh from the box rather than kept from the
    // first opening.
    QTRY_COMPARE(comboText(QStringLiteral("unit_5")), QStringLiteral("ft"));
}

void tst_UnitsDisplayPages::displayModeRoundTrip()
{
    // Starts from "standby", so the combo shows "Standby" and one step moves it to "Sleep", which
    // is written as "sleep".
    m_pages.sim().run([](ServerBoxSim &sim) { sim.setupPages()->setRuntimeData("ScreenMode", "standby"); });
    LogCapture log;
    QVERIFY(m_pages.open(QStringLiteral("ScreenModePage.qml")));
    QTRY_COMPARE(comboText(QStringLiteral("modeBox")), QStringLiteral("Standby"));
    QVERIFY(m_pages.settle());
    QCOMPARE(m_pages.changes(), QStringList());
    stepComboBox(m_pages.page(), m_pages.find(QStringLiteral("modeBox")));
    QTRY_COMPARE(m_pages.sim().get<json>(
                     [](ServerBoxSim &sim) { return sim.setupPages()->runtimeData("ScreenMode"); }),
                 json("sleep"));
    QVERIFY(log.contains(QStringLiteral("Selected mode = sleep")));
    // Opening again shows that the mode the box stores is read back, not only kept on the page.
    QVERIFY(m_pages.open(QStringLiteral("ScreenModePage.qml")));
    QTRY_COMPARE(comboText(QStringLiteral("modeBox")), QStringLiteral("Sleep"));
}

void tst_UnitsDisplayPages::refusedWriteShowsTheBox_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("method");
    // The test tells which kind of item this is by whether it has a child named "field".
    QTest::addColumn<QString>("item"); // a combo box stepped, or a text field typed into
    QTest::addColumn<QString>("shown"); // what the server holds
    QTest::addColumn<QString>("told");

    // Each "shown" value follows from the setup in the test: kn is the box's unit, 1.5 comes from
    // SleepTimeout 90 s shown in minutes, and Standby comes from the runtime data set there.
    QTest::newRow("unit") << "UnitsPage.qml" << "writeDataType" << "unit_1" << "kn" << "Unit (writeDataType)";
    QTest::newRow("idle time") << "ScreenModePage.qml" << "writeService" << "sleepInput" << "1.5"
                               << "SleepTimeout (writeService)";
    QTest::newRow("display mode") << "ScreenModePage.qml" << "writeRuntimeData" << "modeBox" << "Standby"
                                  << "ScreenMode (writeRuntimeData)";
}

// A setting the server refuses: the user is told (the window's notice shows
// what the signal carries), and the page shows what the server holds again.
void tst_UnitsDisplayPages::refusedWriteShowsTheBox()
{
    QFETCH(QString, page);
    QFETCH(QString, method);
    QFETCH(QString, item);
    QFETCH(QString, shown);
    QFETCH(QString, told);
    m_pages.sim().run([](ServerBoxSim &sim) {
        // Both presets are made for every row, although each row reads only one of them.
        sim.rpc()->config()["services"]["SleepTimeout"] = 90;
        sim.setupPages()->setRuntimeData("ScreenMode", "standby");
    });
    QVERIFY(m_pages.open(page));
    QQuickItem *target = nullptr;
    QTRY_VERIFY((target = m_pages.find(item)));
    // findQuickItem returns a pointer, so a found "field" child marks a text field and no such
    // child marks a combo box.
    const bool isField = findQuickItem(target, QStringLiteral("field"));
    // Found anew each time: the rows are made again when the page reads.
    const auto text = [this, item, isField] {
        QQuickItem *found = m_pages.find(item);
        if (found && isField)
            found = findQuickItem(found, QStringLiteral("field"));
        return found ? found->property(isField ? "text" : "currentText").toString() : QString();
    };
    QTRY_COMPARE(text(), shown);
    QVERIFY(m_pages.settle());
    // Installed only after settle, so the reads made while the page opened cannot meet the fault;
    // from here the named write method answers with an error object.
    m_pages.sim().run([method](ServerBoxSim &sim) {
        RpcDispatcher::Fault fault;
        fault.kind = RpcDispatcher::Fault::ErrorObject;
        sim.rpc()->dispatcher()->setFault(method, fault);
    });
    // QSignalSpy stores the signal's arguments as QVariants, which needs NotStored registered
    // first.
    qRegisterMetaType<ServerSession::NotStored>();
    QSignalSpy notStored(ServerSession::instance(), &ServerSession::writeNotStored);
    if (isField)
        typeInto(m_pages.page(), findQuickItem(target, QStringLiteral("field")), QStringLiteral("5"));
    else
        stepComboBox(m_pages.page(), target);
    // Checked at once, before the answer arrives, to prove the edit did change the display, so the
    // next match is a revert and not a value that never moved.
    QVERIFY(text() != shown);
    QTRY_VERIFY(!notStored.isEmpty());
    QTRY_COMPARE(text(), shown);
    QVERIFY(m_pages.settle());
    QCOMPARE(notStored.first().at(0).toString(), told);
    // The first argument carries the "name (method)" text from the data row, and the second
    // carries the kind of refusal.
    QCOMPARE(notStored.first().at(1).value<ServerSession::NotStored>(), ServerSession::NotStored::ErrorAnswer);
}

void tst_UnitsDisplayPages::idleTimes_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<json>("written"); // null: nothing written
    QTest::addColumn<QString>("shown");
    // Minutes typed are written as seconds: 5 becomes 300 and 1.5 becomes 90, and an empty field
    // is written as 0 and shown as "0". Rows with a null "written" expect no write, so the field
    // falls back to the server's 90 s shown as "1.5".
    QTest::newRow("whole minutes") << "5" << json(300) << "5";
    QTest::newRow("a decimal point") << "1.5" << json(90) << "1.5";
    QTest::newRow("empty: off") << "" << json(0) << "0";
    QTest::newRow("not a number") << "soon" << json() << "1.5";
    QTest::newRow("negative") << "-3" << json() << "1.5";
    QTest::newRow("two points") << "1.2.3" << json() << "1.5";
}

void tst_UnitsDisplayPages::idleTimes()
{
    QFETCH(QString, entered);
    QFETCH(json, written);
    QFETCH(QString, shown);
    // 90 s is the 1.5 minutes the sleep field is expected to show.
    m_pages.sim().run([](ServerBoxSim &sim) { sim.rpc()->config()["services"]["SleepTimeout"] = 90; });
    QVERIFY(m_pages.open(QStringLiteral("ScreenModePage.qml")));
    QQuickItem *sleep = findQuickItem(m_pages.find(QStringLiteral("sleepInput")), QStringLiteral("field"));
    QQuickItem *standby
        = findQuickItem(m_pages.find(QStringLiteral("standbyInput")), QStringLiteral("field"));
    // The server's seconds as minutes.
    QTRY_COMPARE(sleep->property("text").toString(), QStringLiteral("1.5"));
    QTRY_COMPARE(standby->property("text").toString(), QStringLiteral("10"));
    typeInto(m_pages.page(), sleep, entered);
    QVERIFY(m_pages.settle());
    // A null expectation means nothing may go out: no changes and the server value still at 90.
    if (written.is_null()) {
        QCOMPARE(m_pages.changes(), QStringList());
        QCOMPARE(m_pages.service("SleepTimeout"), json(90));
    } else {
        QTRY_COMPARE(m_pages.service("SleepTimeout"), written);
    }
    QCOMPARE(sleep->property("text").toString(), shown);
    // The standby timeout stays at 600 s, shown as "10", whatever is typed into the sleep field.
    QCOMPARE(m_pages.service("StandbyTimeout"), json(600));
}

void tst_UnitsDisplayPages::uploadsAndResets()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Spaces, '#' and accented letters are percent-encoded by QUrl::fromLocalFile, so the page
    // must turn an encoded file URL back into the right path.
    const QString picture = dir.filePath(QStringLiteral("my boat #1 été.png"));
    const QString font = dir.filePath(QStringLiteral("big font #2 é.ttf"));
    for (const QString &name : {picture, font}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file name repeated 100 times gives each file distinct content, so the FTP
        // comparisons below can tell the two uploads apart.
        file.write(QFileInfo(name).fileName().toUtf8().repeated(100));
    }
    LogCapture log;
    QVERIFY(m_pages.open(QStringLiteral("ScreenModePage.qml")));
    QVERIFY(m_pages.find(QStringLiteral("pickImage"))->isEnabled());
    // The dialogs hand over file URLs.
    m_pages.call("uploadStandbyImage", QUrl::fromLocalFile(picture).toString());
    QTRY_VERIFY(log.contains(QStringLiteral("ScreenModePage: upload Ok")));
    // Whatever its local name, the picture lands as media/standby.png and the font as
    // media/instrument.ttf.
    QCOMPARE(m_pages.ftpFile(QStringLiteral("media/standby.png")),
             QFileInfo(picture).fileName().toUtf8().repeated(100));
    // Cleared so that the next "upload Ok" line can only come from the font upload.
    log.clear();
    m_pages.call("uploadFont", QUrl::fromLocalFile(font).toString());
    QTRY_VERIFY(log.contains(QStringLiteral("ScreenModePage: upload Ok")));
    QCOMPARE(m_pages.ftpFile(QStringLiteral("media/instrument.ttf")),
             QFileInfo(font).fileName().toUtf8().repeated(100));

    // The web server serves the font until it is reset.
    QCOMPARE(webStatus(QByteArrayLiteral("/media/instrument.ttf")), 200);
    m_pages.click(QStringLiteral("resetFont"));
    // calls() counts every removeMediaFile seen, so the image reset below expects 2.
    QTRY_COMPARE(m_pages.calls(QStringLiteral("removeMediaFile")).size(), 1);
    bool exists = true;
    // Only the exists flag matters here; the returned content is ignored.
    m_pages.ftpFile(QStringLiteral("media/instrument.ttf"), &exists);
    QVERIFY(!exists);
    QCOMPARE(webStatus(QByteArrayLiteral("/media/instrument.ttf")), 404);
    QVERIFY(log.contains(QStringLiteral("Removed font file")));
    m_pages.click(QStringLiteral("resetImage"));
    QTRY_COMPARE(m_pages.calls(QStringLiteral("removeMediaFile")).size(), 2);
    m_pages.ftpFile(QStringLiteral("media/standby.png"), &exists);
    QVERIFY(!exists);
    QVERIFY(log.contains(QStringLiteral("Removed screensaver file")));

    // A failed upload is logged.
    log.clear();
    // A path in the temporary directory that was never created, so the upload cannot read it.
    m_pages.call("uploadFont", QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.ttf"))).toString());
    QTRY_VERIFY(log.contains(QStringLiteral("ScreenModePage: upload failed")));
}

void tst_UnitsDisplayPages::pickButtonsWithoutFileDialogs()
{
    QVERIFY(m_pages.open(QStringLiteral("ScreenModePage.qml")));
    // Turning off file dialogs disables both pick buttons but leaves the reset buttons working.
    m_pages.root()->setProperty("fileDialogs", false);
    QVERIFY(!m_pages.find(QStringLiteral("pickImage"))->isEnabled());
    QVERIFY(!m_pages.find(QStringLiteral("pickFont"))->isEnabled());
    QVERIFY(m_pages.find(QStringLiteral("resetImage"))->isEnabled());
    m_pages.click(QStringLiteral("resetImage"));
    // A reset sends only the server path of the standby picture.
    QTRY_COMPARE(m_pages.changes(), QStringList({R"(removeMediaFile {"filename":"/media/standby.png"})"}));
}

void tst_UnitsDisplayPages::oneUploadAtATime()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("standby.png"));
    const QString font = dir.filePath(QStringLiteral("font.ttf"));
    // 400000 bytes at the 100000 bytes a second set below take about four seconds, well inside the
    // 20000 ms wait further down.
    const QByteArray big(400000, 'p');
    QFile file(picture);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(big) == big.size());
    file.close();
    file.setFileName(font);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("font") == 4);
    file.close();
    // Transfers move at most 100 kB a second: the picture takes some seconds.
    QVERIFY(m_pages.sim().get<bool>([](ServerBoxSim &sim) { return sim.ftp()->setThrottle(100000); }));
    QVERIFY(m_pages.open(QStringLiteral("ScreenModePage.qml")));
    auto status = [this] { return m_pages.find(QStringLiteral("uploadStatus"))->property("text").toString(); };
    LogCapture log;
    m_pages.call("uploadStandbyImage", QUrl::fromLocalFile(picture).toString());
    // The status changes at once, before any data moves.
    QCOMPARE(status(), QStringLiteral("Standby picture uploading"));
    QVERIFY(!m_pages.find(QStringLiteral("pickImage"))->isEnabled());
    QVERIFY(!m_pages.find(QStringLiteral("pickFont"))->isEnabled());
    // Resetting stays possible while a transfer runs; only new picks are blocked.
    QVERIFY(m_pages.find(QStringLiteral("resetFont"))->isEnabled());

    m_pages.call("uploadFont", QUrl::fromLocalFile(font).toString());
    // A second upload is refused at once, not queued: the font never reaches the box, as checked
    // below.
    QCOMPARE(status(), QStringLiteral("Font refused: another transfer is running"));
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Standby picture uploaded"), 20000);
    QCOMPARE(m_pages.ftpFile(QStringLiteral("media/standby.png")), big);
    bool exists = true;
    m_pages.ftpFile(QStringLiteral("media/instrument.ttf"), &exists);
    QVERIFY(!exists);
    QVERIFY(m_pages.find(QStringLiteral("pickImage"))->isEnabled());
    QVERIFY(m_pages.find(QStringLiteral("pickFont"))->isEnabled());
    // Exactly one upload line was logged, so the refused font left no "upload" line in the log.
    QCOMPARE(log.startingWith(QStringLiteral("ScreenModePage: upload")), QStringList {"ScreenModePage: upload Ok"});

    // Then the font goes; a failed one is shown as failed.
    m_pages.call("uploadFont", QUrl::fromLocalFile(font).toString());
    QTRY_COMPARE(status(), QStringLiteral("Font uploaded"));
    QCOMPARE(m_pages.ftpFile(QStringLiteral("media/instrument.ttf")), QByteArray("font"));
    m_pages.call("uploadFont", QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.ttf"))).toString());
    // A file that cannot be read ends with its own failure status, not the last success.
    QTRY_COMPARE(status(), QStringLiteral("Font upload failed"));
}

MAROVEX_TEST_MAIN(tst_UnitsDisplayPages)
#include "tst_unitsdisplaypages.moc"
