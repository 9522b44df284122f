#pragma once

#include "abstractinterpolator.h"
#include "pointmap.h"

#include <QObject>
#include <QVector3D>

#include <memory>

class SimpleInterpolator;

// A correction-table interpolator for QML pages: set the table type, clear,
// add the table's points, interpolate, then read getValue(x, y).
class VtInterpolator : public QObject, public AbstractInterpolator
{
    Q_OBJECT
    Q_PROPERTY(TableType type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    enum class TableType { PolarTable = 0, BSTable = 1, TWATable = 2, TWSTable = 3 };
    Q_ENUM(TableType)

    explicit VtInterpolator(QObject *parent = nullptr);
    ~VtInterpolator() override;

    // Registers the type as "VtInterpolator" 1.0 in the module of the same name.
    static void registerQmlType();

    int status() const override;
    Q_INVOKABLE double getValue(double x, double y) const override;

    TableType type() const { return m_type; }
    bool ready() const;

public slots:
    void setType(VtInterpolator::TableType type);
    void clear();
    void addPoint(const QVector3D &point);
    void interpolate() override;

signals:
    void typeChanged();
    void readyChanged();

private:
    TableType m_type = TableType::PolarTable;
    PointMap m_points;
    std::unique_ptr<SimpleInterpolator> m_interpolator;
};
