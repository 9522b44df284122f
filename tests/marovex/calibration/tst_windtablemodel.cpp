/*
 * Tests WindTableModel alone, using Qt Test data-driven slots: each *_data slot builds named rows
 * that the matching slot fetches and checks. Helpers in the anonymous namespace build JSON points
 * that may lack members, read DisplayRole text, gather the speed headers below header row 0, and
 * turn pointChanged emissions into "x y z" strings. The tests cover a fresh model's shape and
 * roles, where setPointList puts points, how createRow adds speed rows, and what setData emits or
 * refuses. Each test builds its own model, and fillOne seeds the single point that the edit tests
 * work on.
 */
#include "windtablemodel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

// The grid model of the wind correction tables on its own: geometry, the
// points it shows, and the point changes each edit reports.
class tst_WindTableModel : public QObject
{
    Q_OBJECT
private slots:
    void freshModel();
    void pointList_data();
    void pointList();
    void createRow_data();
    void createRow();
    void edits_data();
    void edits();
    void refusedEdits_data();
    void refusedEdits();
    void headerCellsRefused();
};

namespace {

// Leaves out any member passed as QJsonValue::Undefined, so a test can build a point with no x, y
// or z; a QJsonValue::Null is still inserted as a JSON null.
QJsonObject point(const QJsonValue &x, const QJsonValue &y, const QJsonValue &z)
{
    QJsonObject object;
    if (!x.isUndefined())
        object.insert(QStringLiteral("x"), x);
    if (!y.isUndefined())
        object.insert(QStringLiteral("y"), y);
    if (!z.isUndefined())
        object.insert(QStringLiteral("z"), z);
    return object;
}

// An index outside the model is invalid, so data gives an invalid QVariant there (checked with row
// 9 in freshModel).
QVariant display(const WindTableModel &model, int row, int column)
{
    return model.data(model.index(row, column), WindTableModel::DisplayRole);
}

// Starts at row 1 because row 0 holds the column labels; column 0 of each later row is a speed, so
// a fresh model yields {5, 10, 15}.
QVector<double> rowHeaders(const WindTableModel &model)
{
    QVector<double> headers;
    for (int row = 1; row < model.rowCount(); ++row)
        headers << display(model, row, 0).toDouble();
    return headers;
}

// The model with one point (10 kn, 40°, 1.0) in the first pair of row 10.
void fillOne(WindTableModel &model)
{
    // With header row 0 and the 5 kn row 1, the point lands in row 2, columns 1 (angle 40) and 2
    // (correction 1.0), which is why the edit tests use index(2, column).
    model.setPointList(QJsonArray {point(10, 40, 1.0)});
}

// One pointChanged as text: "x y z" with "-" for an invalid z.
QString signalText(const QList<QVariant> &arguments)
{
    QStringList parts;
    for (const QVariant &value : arguments)
        parts << (value.isValid() ? value.toString() : QStringLiteral("-"));
    return parts.join(QLatin1Char(' '));
}

QStringList signalTexts(const QSignalSpy &spy)
{
    QStringList texts;
    // One string per emission, in emission order, so a delete-then-add edit compares as a two-item
    // list.
    for (const QList<QVariant> &arguments : spy)
        texts << signalText(arguments);
    return texts;
}

} // namespace

void tst_WindTableModel::freshModel()
{
    WindTableModel model;
    // Four rows are the header row plus speeds 5, 10 and 15; 13 columns are the speed column plus
    // six angle/correction pairs.
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.columnCount(), 13);
    QCOMPARE(rowHeaders(model), (QVector<double> {5, 10, 15}));
    QStringList header;
    for (int column = 0; column < model.columnCount(); ++column)
        header << display(model, 0, column).toString();
    QCOMPARE(header, QString(",a1,c1,a2,c2,a3,c3,a4,c4,a5,c5,a6,c6").split(QLatin1Char(',')));
    // Qt::UserRole is 256, so these are the three roles just above it, exposed to QML as display,
    // value and heading.
    QCOMPARE(model.roleNames().value(257), QByteArray("display"));
    QCOMPARE(model.roleNames().value(258), QByteArray("value"));
    QCOMPARE(model.roleNames().value(259), QByteArray("heading"));
    // The heading role is true in header row 0 and in speed column 0, and false in an ordinary
    // pair cell such as (2, 3).
    QVERIFY(model.data(model.index(0, 3), 259).toBool());
    QVERIFY(model.data(model.index(2, 0), 259).toBool());
    QVERIFY(!model.data(model.index(2, 3), 259).toBool());
    // An empty pair cell has no value, but its display is an empty string rather than an invalid
    // QVariant.
    QVERIFY(!model.data(model.index(2, 3), 258).isValid());
    QCOMPARE(display(model, 2, 3), QVariant(QString()));
    QVERIFY(!model.data(model.index(9, 3), 257).isValid());
    // The corner cell is not editable, cell (0,1) carries the editable flag, and an invalid index
    // has no flags at all.
    QCOMPARE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable, Qt::NoItemFlags);
    QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
}

void tst_WindTableModel::pointList_data()
{
    QTest::addColumn<QJsonArray>("points");
    QTest::addColumn<QVector<double>>("rows");
    // "row: angle/correction ..." of each row with points.
    QTest::addColumn<QStringList>("shown");

    // Speed 12 lies between 10 and 15, so a row is inserted there; the three default rows stay.
    QTest::newRow("a new speed between two rows")
        << QJsonArray {point(12, 40, 1.5)} << QVector<double> {5, 10, 12, 15} << QStringList {"12: 40/1.5"};
    // Pairs keep the list order (90 before 40), and corrections are shown to two decimals: 0.126
    // becomes 0.13 and -0.125 becomes -0.13.
    QTest::newRow("order kept within a row, corrections to two decimals")
        << QJsonArray {point(10, 90, 0.126), point(10, 40, -0.125)} << QVector<double> {5, 10, 15}
        << QStringList {"10: 90/0.13 40/-0.13"};
    QJsonArray seven;
    for (int i = 0; i < 7; ++i)
        seven.append(point(5, 30 + 10 * i, i));
    // A row holds six pairs, so the seventh 5 kn point (angle 90, correction 6) has no place and
    // is not shown.
    QTest::newRow("a seventh point at one speed is dropped")
        << seven << QVector<double> {5, 10, 15} << QStringList {"5: 30/0 40/1 50/2 60/3 70/4 80/5"};
    // Skipped in turn: no x, a text y, a null z, a text z, a negative x and a bare number; only
    // (20, 40, 1) remains, and it adds a 20 kn row.
    QTest::newRow("malformed points skipped")
        << QJsonArray {point(QJsonValue::Undefined, 40, 1), point(8, QStringLiteral("40"), 1),
                       point(8, 40, QJsonValue::Null), point(8, 40, QStringLiteral("1")), point(-2, 40, 1),
                       QJsonValue(3), point(20, 40, 1)}
        << QVector<double> {5, 10, 15, 20} << QStringList {"20: 40/1"};
}

void tst_WindTableModel::pointList()
{
    QFETCH(QJsonArray, points);
    QFETCH(QVector<double>, rows);
    QFETCH(QStringList, shown);
    WindTableModel model;
    QSignalSpy changes(&model, &WindTableModel::pointChanged);
    model.setPointList(points);
    QCOMPARE(rowHeaders(model), rows);
    QStringList actual;
    // Rebuilds each row as "speed: angle/correction ...", ignoring pairs whose angle cell is
    // empty.
    for (int row = 1; row < model.rowCount(); ++row) {
        QStringList pairs;
        for (int column = 1; column < model.columnCount(); column += 2) {
            const QString angle = display(model, row, column).toString();
            if (!angle.isEmpty())
                pairs << angle + QLatin1Char('/') + display(model, row, column + 1).toString();
        }
        if (!pairs.isEmpty())
            actual << display(model, row, 0).toString() + QStringLiteral(": ") + pairs.join(QLatin1Char(' '));
    }
    QCOMPARE(actual, shown);
    // Loading a list is not an edit, so no pointChanged is emitted.
    QCOMPARE(changes.count(), 0);
    // A new list replaces every pair; rows stay.
    model.setPointList({});
    QCOMPARE(rowHeaders(model), rows);
    // Row 1's first pair is empty again, even for cases that had filled it.
    QCOMPARE(display(model, 1, 1), QVariant(QString()));
}

void tst_WindTableModel::createRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QVector<double>>("rows");
    // The expected index counts speed rows from 0 without the header row; an existing speed
    // returns its own index and adds nothing, and -1 means refused.
    QTest::newRow("existing") << "10" << 1 << QVector<double> {5, 10, 15};
    QTest::newRow("between") << "7.5" << 1 << QVector<double> {5, 7.5, 10, 15};
    QTest::newRow("first") << "0" << 0 << QVector<double> {0, 5, 10, 15};
    // Text after the number is ignored ("12.5 kn" gives 12.5); a comma is read as the decimal
    // point (20,5 gives 20.5).
    QTest::newRow("last, text after a blank") << "12.5 kn" << 2 << QVector<double> {5, 10, 12.5, 15};
    QTest::newRow("comma") << "20,5" << 3 << QVector<double> {5, 10, 15, 20.5};
    QTest::newRow("text refused") << "abc" << -1 << QVector<double> {5, 10, 15};
    QTest::newRow("empty refused") << "" << -1 << QVector<double> {5, 10, 15};
    QTest::newRow("negative refused") << "-3" << -1 << QVector<double> {5, 10, 15};
}

void tst_WindTableModel::createRow()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QVector<double>, rows);
    WindTableModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(&model, &WindTableModel::pointChanged);
    QCOMPARE(model.createRow(name), index);
    QCOMPARE(rowHeaders(model), rows);
    // At most one row is inserted, so the count is 0 when the list keeps three speeds and 1 when
    // it grows to four.
    QCOMPARE(inserted.count(), rows.size() - 3);
    if (!inserted.isEmpty()) {
        // The header row comes first.
        QCOMPARE(inserted.first().at(1).toInt(), index + 1);
        QCOMPARE(display(model, index + 1, 1), QVariant(QString()));
    }
    QCOMPARE(changes.count(), 0);
}

void tst_WindTableModel::edits_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("shown");

    // The typed value goes out in full (2.346), while the cell shows it to two decimals (2.35).
    QTest::newRow("correction typed") << 2 << QVariant("2.346") << QStringList {"10 40 2.346"} << "2.35";
    QTest::newRow("correction changed, comma")
        << 2 << QVariant(" 1,5 ") << QStringList {"10 40 1.5"} << "1.5";
    // Clearing the correction reports the point with an invalid z, which is how a deletion is
    // reported.
    QTest::newRow("correction cleared") << 2 << QVariant("") << QStringList {"10 40 -"} << "";
    // A new angle reports the old point as deleted, then the point at 45 with the kept correction
    // 1.
    QTest::newRow("angle moved: delete, then add")
        << 1 << QVariant("45") << QStringList {"10 40 -", "10 45 1"} << "45";
    QTest::newRow("angle cleared") << 1 << QVariant("") << QStringList {"10 40 -"} << "";
    // Pairs 2 (columns 3 and 4) start empty, so filling only one half keeps the typed text in the
    // cell but reports no point.
    QTest::newRow("correction of an empty pair: nothing written")
        << 4 << QVariant("3") << QStringList {} << "3";
    QTest::newRow("angle of an empty pair: nothing written")
        << 3 << QVariant("90") << QStringList {} << "90";
}

void tst_WindTableModel::edits()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(QStringList, expected);
    QFETCH(QString, shown);
    WindTableModel model;
    fillOne(model);
    QSignalSpy changes(&model, &WindTableModel::pointChanged);
    QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
    // setData with ValueRole returns true for an accepted edit, even when no point is reported.
    QVERIFY(model.setData(model.index(2, column), value, WindTableModel::ValueRole));
    QCOMPARE(signalTexts(changes), expected);
    QCOMPARE(display(model, 2, column).toString(), shown);
    // One dataChanged covers the whole edited row, from the speed column 0 through the last
    // correction column 12.
    QCOMPARE(dataChanged.count(), 1);
    QCOMPARE(dataChanged.first().at(0).toModelIndex(), model.index(2, 0));
    QCOMPARE(dataChanged.first().at(1).toModelIndex(), model.index(2, 12));
    // Every point goes out with numbers.
    for (const QList<QVariant> &arguments : qAsConst(changes)) {
        // x and y go out as doubles even when the edit arrived as text.
        QCOMPARE(arguments.at(0).userType(), int(QMetaType::Double));
        QCOMPARE(arguments.at(1).userType(), int(QMetaType::Double));
    }
}

void tst_WindTableModel::refusedEdits_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("text as correction") << 2 << QVariant("abc");
    // "4O" ends in a letter O, so it is not a number.
    QTest::newRow("text as angle") << 1 << QVariant("4O");
    // A value equal to the stored one is refused, whether it comes as a number or as text.
    QTest::newRow("same correction") << 2 << QVariant(1.0);
    QTest::newRow("same angle as text") << 1 << QVariant("40");
}

void tst_WindTableModel::refusedEdits()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    WindTableModel model;
    fillOne(model);
    QSignalSpy changes(&model, &WindTableModel::pointChanged);
    QVERIFY(!model.setData(model.index(2, column), value, WindTableModel::ValueRole));
    QCOMPARE(changes.count(), 0);
    // A refused edit leaves the cells as they were; a filled angle displays as the number 40.0,
    // not as text.
    QCOMPARE(display(model, 2, 1), QVariant(40.0));
    QCOMPARE(model.data(model.index(2, 2), WindTableModel::ValueRole), QVariant(1.0));
}

void tst_WindTableModel::headerCellsRefused()
{
    WindTableModel model;
    fillOne(model);
    QSignalSpy changes(&model, &WindTableModel::pointChanged);
    // Refused in turn: a header-row cell, a speed cell, an edit through DisplayRole, and a row
    // outside the model.
    QVERIFY(!model.setData(model.index(0, 1), "x", WindTableModel::ValueRole));
    QVERIFY(!model.setData(model.index(2, 0), 12, WindTableModel::ValueRole));
    QVERIFY(!model.setData(model.index(2, 2), 1, WindTableModel::DisplayRole));
    QVERIFY(!model.setData(model.index(20, 2), 1, WindTableModel::ValueRole));
    QCOMPARE(changes.count(), 0);
}

QTEST_GUILESS_MAIN(tst_WindTableModel)
#include "tst_windtablemodel.moc"
