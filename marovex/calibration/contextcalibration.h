#pragma once

#include <QMap>
#include <QPointer>
#include <QWidget>

class ConfigComboBox2;
class QDoubleSpinBox;
class QLabel;

// The page "context": the sailing contexts the server switches the displays
// between, each enabled or disabled, with the true wind angle limits of the
// upwind and downwind contexts. Read once; every edit is written at once.
class ContextCalibration : public QWidget
{
    Q_OBJECT
public:
    explicit ContextCalibration(QWidget *parent);

    struct Row
    {
        QString name;
        QLabel *nameLabel = nullptr;
        ConfigComboBox2 *choice = nullptr;
        QLabel *limitLabel = nullptr;
        QDoubleSpinBox *limit = nullptr;
    };
    // The listed contexts by preset number.
    const QMap<int, Row> &rows() const { return m_rows; }
    QDoubleSpinBox *upwindLimit() const { return m_upwind; }
    QDoubleSpinBox *downwindLimit() const { return m_downwind; }

public slots:
    void changeSetting(QString val, int index);
    void updateUpwind(double value);
    void updateDownwind(double value);

private:
    // Owned by the page, listed or not.
    QDoubleSpinBox *m_upwind;
    QDoubleSpinBox *m_downwind;
    QMap<int, Row> m_rows;
};
