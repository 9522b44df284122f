#pragma once

#include "angleunwrapper.h"
#include "valuesubscription.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

#include <deque>
#include <limits>

// One half of the wind profile: the history of one value with the value
// running across and time running up (oldest sample at the bottom), a dashed
// red line at the average, and the texts of the current value, minimum,
// average and maximum. It keeps its own history, fetched from the server and
// then sampled from the current value by its element.
class WindProfilePlotArea : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(QString valName READ valName WRITE setValName NOTIFY valNameChanged)
    Q_PROPERTY(QString minText READ minText WRITE setMinText NOTIFY minTextChanged)
    Q_PROPERTY(QString maxText READ maxText WRITE setMaxText NOTIFY maxTextChanged)
    Q_PROPERTY(QString valText READ valText WRITE setValText NOTIFY valTextChanged)
    Q_PROPERTY(QString avgText READ avgText WRITE setAvgText NOTIFY avgTextChanged)
    Q_PROPERTY(QString magnetic READ magnetic WRITE setMagnetic NOTIFY magneticChanged)

public:
    explicit WindProfilePlotArea(QQuickItem *parent = nullptr);
    ~WindProfilePlotArea() override;

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    // The text setters signal every write, changed or not.
    QString valName() const { return m_valName; }
    void setValName(const QString &text);
    QString minText() const { return m_minText; }
    void setMinText(const QString &text);
    QString maxText() const { return m_maxText; }
    void setMaxText(const QString &text);
    QString valText() const { return m_valText; }
    void setValText(const QString &text);
    QString avgText() const { return m_avgText; }
    void setAvgText(const QString &text);
    QString magnetic() const { return m_magnetic; }
    void setMagnetic(const QString &text);

    // Starts over: the value to fetch history for, its type (3 and 4 are
    // angles), the samples that span the height and the sample interval.
    void setup(const ValueRequest &request, int valueType, int pointCount, int interval);
    // A new current value: the value text and the statistics' texts.
    void setValue(double x, int leadingDigits, int decimals);
    // Appends the current value to the history (when it is a number).
    void appendSample();
    // Replaces the history with the server's.
    void loadHistory();

    const std::deque<double> &history() const { return m_history; }
    ValueRequest request() const { return m_request; }
    int pointCount() const { return m_pointCount; }
    int sampleInterval() const { return m_sampleInterval; }
    double scaleMinimum() const { return m_scaleMin; }
    double scaleMaximum() const { return m_scaleMax; }

    void paint(QPainter *painter) override;

signals:
    void valNameChanged();
    void minTextChanged();
    void maxTextChanged();
    void valTextChanged();
    void avgTextChanged();
    void magneticChanged();

private slots:
    void Plot();

private:
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

    QColor m_color {Qt::red};
    QString m_valName;
    QString m_minText;
    QString m_maxText;
    QString m_valText;
    QString m_avgText;
    QString m_magnetic;
    double m_currentValue = NaN;
    double m_shownMin = NaN;
    double m_shownMax = NaN;
    double m_shownAverage = NaN;
    double m_average = NaN; // of the history as stored (unwrapped)
    AngleUnwrapper m_unwrapper;
    double m_scaleMin = 0.0;
    double m_scaleMax = 360.0;
    int m_sampleInterval = 1000;
    int m_pointCount = 0;
    int m_valueType = 0;
    ValueRequest m_request = DefaultValueRequest;
    std::deque<double> m_history;
};
