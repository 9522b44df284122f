/*
 * Tests the point table editor on its own, with no server behind it. A QML host is written once to
 * a temporary directory; it wraps the editor and records each save as a JSON string. initTestCase
 * registers the resources and QML types and writes the host file. init then loads a fresh
 * QQuickWidget from that host on the one shared engine and builds a TableDriver over it, and
 * cleanup tears both down. Each test fills the editor through load, drives it by clicks through
 * the driver, and checks the shown points, the save button and the recorded saves.
 */
#include "marovextestmain.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"
#include "tablefixture.h"

#include <QQmlEngine>
#include <QTemporaryDir>
#include <QQuickWidget>
#include <QTest>

#include <memory>

namespace {

// The editor as a page embeds it, with a save function that records what it
// was handed.
const QByteArray hostQml = R"(
import QtQuick 2.15
import "qrc:/calibration"
PointTableEditor {
    objectName: "editor"
    width: 1080
    height: 740
    property var saved: []
    saveFunction: function (points) { saved.push(JSON.stringify(points)) }
}
)";

} // namespace

// The point table editor alone: its list, pop-up and save button driven by
// clicks, without a server.
class tst_PointTableEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sortsAndTakesCommas();
    void saveNeedsTwoPoints();
    void refusedPoints_data();
    void refusedPoints();
    void fixedReadings();
    void deleteDownToOnePoint();
    void emptyTablePlotsAUnitRange();

private:
    void load(const QVariantList &points);
    QStringList saved() const;

    // Holds Host.qml for the whole run. Every init loads its view from here, so the directory must
    // outlive all tests.
    QTemporaryDir m_dir;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWidget> m_view;
    std::unique_ptr<TableDriver> m_table;
};

void tst_PointTableEditor::initTestCase()
{
    // Test mode points the standard locations at test directories, so settings written during the
    // run stay apart from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("veltora.com"));
    initMarovexShellResources();
    registerMarovexQmlTypes();
    // One engine serves every view; only the view and the driver are rebuilt for each test.
    m_engine = std::make_unique<QQmlEngine>();
    QFile host(m_dir.filePath(QStringLiteral("Host.qml")));
    QVERIFY(host.open(QIODevice::WriteOnly));
    host.write(hostQml);
}

void tst_PointTableEditor::init()
{
    m_view = std::make_unique<QQuickWidget>(m_engine.get(), nullptr);
    m_view->setResizeMode(QQuickWidget::SizeRootObjectToView);
    m_view->setSource(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("Host.qml"))));
    // When the host fails to load, the test stops here with the first QML error as its message,
    // rather than failing later on a null root.
    QVERIFY2(m_view->rootObject(), qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
    m_view->resize(1080, 740);
    m_view->show();
    m_table = std::make_unique<TableDriver>(m_view.get());
}

void tst_PointTableEditor::cleanup()
{
    // The driver is reset before the view it was built over, so it never outlives the items it
    // refers to.
    m_table.reset();
    m_view.reset();
}

void tst_PointTableEditor::load(const QVariantList &points)
{
    QQuickItem *editor = m_table->editor();
    // The input list is set first, then makePointList is invoked to rebuild the shown list from
    // it.
    editor->setProperty("calPointList", points);
    QMetaObject::invokeMethod(editor, "makePointList");
}

QStringList tst_PointTableEditor::saved() const
{
    // Holds one JSON string per save, pushed by the host's saveFunction in the order the saves
    // happened.
    return TableDriver::property(m_table->editor(), "saved").toStringList();
}

static QVariantMap point(double x, double y)
{
    return {{QStringLiteral("x"), x}, {QStringLiteral("y"), y}};
}

void tst_PointTableEditor::sortsAndTakesCommas()
{
    load({point(3, 30), point(1, 10)});
    // The points are loaded out of order and shown sorted by x, each read as "x:y".
    QCOMPARE(m_table->points(), (QStringList {"1:10", "3:30"}));
    // Comma decimals are taken as points: "1,5" becomes 1.5 and "2,25" becomes 2.25. A successful
    // add closes the pop-up.
    m_table->add(QStringLiteral("1,5"), QStringLiteral("2,25"));
    QVERIFY(!m_table->popupOpen());
    QCOMPARE(m_table->points(), (QStringList {"1:10", "1.5:2.25", "3:30"}));
    // The row text ends in a space. QTRY allows for the row delegate updating after the point list
    // does.
    QTRY_COMPARE(m_table->rowText(1, "x"), QStringLiteral("1.5 "));
    QCOMPARE(m_table->rowText(1, "y"), QStringLiteral("2.25 "));

    // A changed x moves the point to its sorted place.
    m_table->openRow(0);
    // An existing row opens the pop-up with "update" on its right button rather than an add.
    QCOMPARE(m_table->find(QStringLiteral("rightText"))->property("text").toString(), QStringLiteral("update"));
    m_table->setInput("inputX", QStringLiteral("4"));
    m_table->commit();
    // Moving the x of 1:10 to 4 takes the point from first place to last.
    QCOMPARE(m_table->points(), (QStringList {"1.5:2.25", "3:30", "4:10"}));
    m_table->save();
    // The save hands over the sorted points, and whole numbers are written without decimals.
    QCOMPARE(saved(), QStringList {R"([{"x":1.5,"y":2.25},{"x":3,"y":30},{"x":4,"y":10}])"});
}

void tst_PointTableEditor::saveNeedsTwoPoints()
{
    load({});
    // Fewer than two points keep save disabled, both for an empty table and for a table of one
    // point.
    QVERIFY(!m_table->saveEnabled());
    m_table->add(QStringLiteral("0"), QStringLiteral("0"));
    QCOMPARE(m_table->points().size(), 1);
    QVERIFY(!m_table->saveEnabled());
    m_table->add(QStringLiteral("10"), QStringLiteral("5"));
    QVERIFY(m_table->saveEnabled());
    // A reload leaves the change standing.
    QMetaObject::invokeMethod(m_table->editor(), "makePointList");
    QVERIFY(m_table->saveEnabled());
}

void tst_PointTableEditor::refusedPoints_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");

    QTest::newRow("x already in the table") << "2" << "7";
    // "2,0" parses to 2, which is already in the table.
    QTest::newRow("x the same after the comma") << "2,0" << "7";
    // 1e999 overflows to infinity and is refused like text that is no number.
    QTest::newRow("x too large to be finite") << "1e999" << "1";
    QTest::newRow("y too large to be finite") << "5" << "-1e999";
    QTest::newRow("x no number") << "abc" << "1";
    QTest::newRow("y empty") << "5" << "";
    QTest::newRow("x blank") << " " << "1";
}

void tst_PointTableEditor::refusedPoints()
{
    QFETCH(QString, x);
    QFETCH(QString, y);
    load({point(1, 1), point(2, 4)});
    m_table->add(x, y);
    // A refused point keeps the pop-up open, leaves the list as it was and does not enable save.
    QVERIFY(m_table->popupOpen());
    QCOMPARE(m_table->points(), (QStringList {"1:1", "2:4"}));
    QVERIFY(!m_table->saveEnabled());

    // Changing a point may keep its own x.
    m_table->dismiss();
    // Row 1 is 2:4. Giving it y 5 keeps its x of 2, which does not count as a duplicate of itself.
    m_table->change(1, QStringLiteral("5"));
    QCOMPARE(m_table->points(), (QStringList {"1:1", "2:5"}));
}

void tst_PointTableEditor::fixedReadings()
{
    // allowUserPoints is set before load, so the loaded readings have fixed x values: adding is
    // hidden and the x input is disabled.
    m_table->editor()->setProperty("allowUserPoints", false);
    load({point(0, 1), point(30, 31)});
    QVERIFY(!m_table->find(QStringLiteral("addPoint"))->isVisible());
    m_table->openRow(1);
    QVERIFY(!m_table->find(QStringLiteral("inputX"))->isEnabled());
    // With fixed readings the left button reads "cancel", so dismiss closes the pop-up and removes
    // nothing.
    QCOMPARE(m_table->find(QStringLiteral("leftText"))->property("text").toString(), QStringLiteral("cancel"));
    m_table->dismiss();
    QVERIFY(!m_table->popupOpen());
    QCOMPARE(m_table->points(), (QStringList {"0:1", "30:31"}));
    // Only y can be edited here, and that edit alone enables save.
    m_table->change(1, QStringLiteral("29.5"));
    QCOMPARE(m_table->points(), (QStringList {"0:1", "30:29.5"}));
    QVERIFY(m_table->saveEnabled());
}

void tst_PointTableEditor::deleteDownToOnePoint()
{
    load({point(0, 0), point(1, 1), point(2, 4)});
    m_table->openRow(1);
    // In an editable table the left button of an existing row reads "delete", and dismiss presses
    // it.
    QCOMPARE(m_table->find(QStringLiteral("leftText"))->property("text").toString(), QStringLiteral("delete"));
    m_table->dismiss();
    QCOMPARE(m_table->points(), (QStringList {"0:0", "2:4"}));
    QVERIFY(m_table->saveEnabled());
    m_table->openRow(0);
    m_table->dismiss();
    QCOMPARE(m_table->points(), QStringList {"2:4"});
    // Deleting down to one point disables save again.
    QVERIFY(!m_table->saveEnabled());
}

void tst_PointTableEditor::emptyTablePlotsAUnitRange()
{
    load({});
    QQuickItem *plot = m_table->find(QStringLiteral("plot"));
    // An empty table plots 0 to 1 on both axes.
    QCOMPARE(plot->property("minX").toDouble(), 0.0);
    QCOMPARE(plot->property("maxX").toDouble(), 1.0);
    QCOMPARE(plot->property("minY").toDouble(), 0.0);
    QCOMPARE(plot->property("maxY").toDouble(), 1.0);
    load({point(-0.5, 2.5), point(3.2, 7)});
    // The x bounds -0.5 and 3.2 become -1 and 4, and the y bounds 2.5 and 7 become 2 and 7. Each
    // minimum goes down and each maximum up to a whole number.
    QCOMPARE(plot->property("minX").toDouble(), -1.0);
    QCOMPARE(plot->property("maxX").toDouble(), 4.0);
    QCOMPARE(plot->property("minY").toDouble(), 2.0);
    QCOMPARE(plot->property("maxY").toDouble(), 7.0);
}

MAROVEX_TEST_MAIN(tst_PointTableEditor)
#include "tst_pointtableeditor.moc"
