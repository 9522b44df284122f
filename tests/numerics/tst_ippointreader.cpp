/*
 * Checks the IpPointReader base through ListReader. Its read() inserts a fixed list into the
 * protected m_points and returns a chosen status. The tests expect reload to empty the points
 * before one read, to return read's status unchanged, and to give point maps that later reloads
 * leave alone.
 */
#include "ippointreader.h"

#include <QTest>

#include <vector>

namespace {

// Reads a fixed list of points and returns the given result.
class ListReader : public IpPointReader
{
public:
    struct Point
    {
        double x, y, z;
    };
    std::vector<Point> source;
    int result = 0;
    int reads = 0;

    int read() override
    {
        ++reads;
        for (const Point &p : source)
            m_points.insert(p.x, p.y, p.z);
        return result;
    }
};

} // namespace

class tst_IpPointReader : public QObject
{
    Q_OBJECT
private slots:
    void reloadEmptiesThenReads();
    void copiesAreIndependent();
    void failureIsPassedOn();
};

void tst_IpPointReader::reloadEmptiesThenReads()
{
    ListReader reader;
    QVERIFY(reader.points().isEmpty());
    // The repeated (5, 40) is rejected by insert, so two points remain and 6.1 stays.
    reader.source = {{5, 40, 6.1}, {5, 40, 7.0}, {6, 40, 6.5}};
    QCOMPARE(reader.reload(), 0);
    const PointMap once = reader.points();
    QCOMPARE(once.size(), 2);
    QCOMPARE(once.value(5, 40), 6.1);
    QCOMPARE(reader.reload(), 0);
    QVERIFY(reader.points() == once);
    QCOMPARE(reader.reads, 2);
}

void tst_IpPointReader::copiesAreIndependent()
{
    ListReader reader;
    reader.source = {{1, 2, 3}};
    reader.reload();
    const PointMap taken = reader.points();
    reader.source = {{4, 5, 6}, {7, 8, 9}};
    reader.reload();
    QCOMPARE(taken.size(), 1);
    QVERIFY(taken.contains(1, 2));
    QCOMPARE(reader.points().size(), 2);
    QVERIFY(!reader.points().contains(1, 2));
}

void tst_IpPointReader::failureIsPassedOn()
{
    ListReader reader;
    reader.source = {{1, 2, 3}};
    reader.result = 5;
    QCOMPARE(reader.reload(), 5);
    QCOMPARE(reader.points().size(), 1); // partial results may stay
}

QTEST_APPLESS_MAIN(tst_IpPointReader)
#include "tst_ippointreader.moc"
