/*
 * Qt Test cases that drive VtInterpolator only through its public interface: setType picks a table
 * type and starts over, addPoint collects (x, y, value) samples, interpolate fits them, and
 * getValue reads the fitted surface. The readyChanged and typeChanged signals are counted with
 * QSignalSpy to pin down when each call notifies. Most cases fill the table with the shared wind
 * grid before fitting.
 */
#include "vtinterpolator.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using TableType = VtInterpolator::TableType;

namespace {

// A wind correction table over TWS 6..18 and TWA 30..180.
void addWindTable(VtInterpolator &element)
{
    // Four TWS values times six TWA values give 24 points; at TWS 10, TWA 90 the value is about
    // 0.5 + 0.9 = 1.4.
    for (int tws = 6; tws <= 18; tws += 4) {
        for (int twa = 30; twa <= 180; twa += 30)
            element.addPoint(QVector3D(tws, twa, 0.05f * tws + 0.01f * twa));
    }
}

} // namespace

class tst_VtInterpolator : public QObject
{
    Q_OBJECT
private slots:
    void polarTableHasNoInterpolator();
    void setTypeEmitsAndStartsOver();
    void firstValueWins();
    void interpolateWithoutPoints();
    void clearKeepsTheFit();
    void pointsAreWidenedFloats();
    void nonFinitePointsAreDropped();
    void unknownTypeKeepsInterpolator();
    void typesPickTheirInterpolators();
};

// For PolarTable the status code stays 4 before and after points are added, interpolate emits
// nothing and getValue answers 0.0.
void tst_VtInterpolator::polarTableHasNoInterpolator()
{
    VtInterpolator element;
    QCOMPARE(element.status(), 4);
    element.setType(TableType::PolarTable);
    QSignalSpy ready(&element, &VtInterpolator::readyChanged);
    addWindTable(element);
    element.interpolate();
    QCOMPARE(ready.count(), 0);
    QVERIFY(!element.ready());
    QCOMPARE(element.status(), 4);
    QCOMPARE(element.getValue(10, 90), 0.0);
}

void tst_VtInterpolator::setTypeEmitsAndStartsOver()
{
    VtInterpolator element;
    QSignalSpy type(&element, &VtInterpolator::typeChanged);
    QSignalSpy ready(&element, &VtInterpolator::readyChanged);
    element.setType(TableType::TWATable);
    addWindTable(element);
    // Setting the same type again still emits both signals, so each spy counts 2, and the earlier
    // points are thrown away.
    element.setType(TableType::TWATable);
    QCOMPARE(type.count(), 2);
    QCOMPARE(ready.count(), 2);
    QCOMPARE(element.type(), TableType::TWATable);
    element.interpolate(); // the points added before were discarded
    QVERIFY(!element.ready());
    QCOMPARE(element.status(), 1);

    addWindTable(element);
    element.interpolate();
    QVERIFY(element.ready());
    element.setType(TableType::TWATable); // a new, unfitted interpolator
    QVERIFY(!element.ready());
    QCOMPARE(element.getValue(10, 90), 0.0);
}

void tst_VtInterpolator::firstValueWins()
{
    VtInterpolator element;
    element.setType(TableType::TWSTable);
    element.addPoint(QVector3D(10, 90, 1.0f));
    // Repeated coordinates keep the first value: 2.0, 3.0 and the wind grid's own (10, 90) value
    // of about 1.4 are all ignored.
    element.addPoint(QVector3D(10, 90, 2.0f));
    element.addPoint(QVector3D(10, 90, 3.0f));
    addWindTable(element);
    element.interpolate();
    QVERIFY(element.ready());
    QCOMPARE(element.getValue(10, 90), 1.0);
    // The TWS table folds a negative angle, so -90 reads the same node as 90.
    QCOMPARE(element.getValue(10, -90), 1.0);
}

void tst_VtInterpolator::interpolateWithoutPoints()
{
    VtInterpolator element;
    element.setType(TableType::BSTable);
    QSignalSpy ready(&element, &VtInterpolator::readyChanged);
    // Even with no points to fit, interpolate emits readyChanged once and the element stays not
    // ready.
    element.interpolate();
    QCOMPARE(ready.count(), 1);
    QVERIFY(!element.ready());
}

void tst_VtInterpolator::clearKeepsTheFit()
{
    VtInterpolator element;
    element.setType(TableType::TWATable);
    addWindTable(element);
    element.interpolate();
    QVERIFY(element.ready());
    const double before = element.getValue(12, 75);
    QVERIFY(before != 0.0);
    QSignalSpy ready(&element, &VtInterpolator::readyChanged);
    // After a fit, clear and a new point leave the fitted surface, the ready flag and the signal
    // count as they were.
    element.clear();
    element.addPoint(QVector3D(12, 75, 100.0f));
    QVERIFY(element.ready());
    QCOMPARE(element.getValue(12, 75), before);
    QCOMPARE(ready.count(), 0);
}

void tst_VtInterpolator::pointsAreWidenedFloats()
{
    VtInterpolator element;
    element.setType(TableType::BSTable);
    // 0.1f widens to a double slightly off 0.1, so the node lies at double(0.1f).
    element.addPoint(QVector3D(0.1f, 0.0f, 1.0f));
    for (int x = 2; x <= 8; x += 2) {
        for (int heel = -20; heel <= 20; heel += 10)
            element.addPoint(QVector3D(x, heel, 0.1f * x));
    }
    element.interpolate();
    QVERIFY(element.ready());
    // The node sits at the float nearest to 0.1: exactly there the surface
    // gives its value, at the double 0.1 it does not.
    QCOMPARE(element.getValue(double(0.1f), 0.0), 1.0);
    QVERIFY(element.getValue(0.1, 0.0) != 1.0);
}

void tst_VtInterpolator::nonFinitePointsAreDropped()
{
    VtInterpolator element;
    element.setType(TableType::TWATable);
    // Each dropped point logs its own warning, so one expected message is registered before each
    // call; an expected message that never arrives fails the test.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^VtInterpolator: dropped a point")));
    element.addPoint(QVector3D(qInf(), 40, 1));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^VtInterpolator: dropped a point")));
    element.addPoint(QVector3D(10, 40, float(qQNaN())));
    addWindTable(element);
    element.interpolate();
    QVERIFY(element.ready());
}

void tst_VtInterpolator::unknownTypeKeepsInterpolator()
{
    VtInterpolator element;
    element.setType(TableType::BSTable);
    QSignalSpy type(&element, &VtInterpolator::typeChanged);
    // 7 is outside the enum: typeChanged still fires once, but the status code stays 1, as for
    // BSTable.
    element.setType(static_cast<TableType>(7));
    QCOMPARE(type.count(), 1);
    QCOMPARE(element.status(), 1); // still the boat-speed interpolator, no points
}

void tst_VtInterpolator::typesPickTheirInterpolators()
{
    // Boat speed keeps the sign of the heel; the wind tables fold the angle.
    VtInterpolator bs;
    bs.setType(TableType::BSTable);
    for (int x = 2; x <= 8; x += 2) {
        for (int heel = -20; heel <= 20; heel += 10)
            bs.addPoint(QVector3D(x, heel, 0.1f * x + 0.02f * heel));
    }
    bs.interpolate();
    QVERIFY(bs.ready());
    // At x 4 the samples are 0.4 + 0.2 = 0.6 for heel 10 and 0.4 - 0.2 = 0.2 for heel -10, so a
    // fit that kept the sign differs by about 0.4.
    QVERIFY(std::fabs(bs.getValue(4, 10) - bs.getValue(4, -10)) > 0.3);

    VtInterpolator twa;
    twa.setType(TableType::TWATable);
    addWindTable(twa);
    twa.interpolate();
    // The TWA table folds the angle, so -60 and 60 give the same value.
    QCOMPARE(twa.getValue(10, -60), twa.getValue(10, 60));

    // Through the meta-object system, as QML uses it.
    VtInterpolator viaProperty;
    // setProperty returns true only when a writable "type" property takes the enum value.
    QVERIFY(viaProperty.setProperty("type", QVariant::fromValue(TableType::TWSTable)));
    QCOMPARE(viaProperty.type(), TableType::TWSTable);
    QCOMPARE(viaProperty.property("ready").toBool(), false);
}

// The test runs under a QCoreApplication, and the moc include is needed because the Q_OBJECT class
// lives in this source file.
QTEST_GUILESS_MAIN(tst_VtInterpolator)
#include "tst_vtinterpolator.moc"
