#pragma once

#include <QStringList>
#include <QVariantMap>
#include <QWidget>

class ConfigDoubleSpinBox2;
class QTabWidget;

// The settings menu of a strip-chart element: the plotted value, autoscale or
// manual limits, and the time span. Every change is written to the element at
// once and reported with SettingChanged().
class PlotMenu : public QWidget
{
    Q_OBJECT
public:
    PlotMenu(int monitorNr, int presetNr, int elementNr, const QVariantMap &settings, QWidget *parent = nullptr);
    ~PlotMenu() override;

    // The time-span table, built once and shared: labels and milliseconds
    // (as decimal texts), index for index.
    static const QStringList &timespanLabels();
    static const QStringList &timespanMillis();

signals:
    void SettingChanged();

public slots:
    void writeElement(QString value, QString key);
    void writeTimespan(QString key, int index);
    void selectValue(int valueid);
    void openValueSelection();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // A manual limit reported by its editor: typed text waits until the edit
    // finishes; an arrow step is written at once.
    void limitReported(ConfigDoubleSpinBox2 *editor, const QString &value, const QString &key);
    void limitEditFinished(ConfigDoubleSpinBox2 *editor);

    int m_monitorNr;
    int m_presetNr;
    int m_elementNr;
    bool m_autoscale;
    int m_timespan;
    int m_valueId;
    int m_unit;
    double m_manualMin; // as last written
    double m_manualMax;
    QTabWidget *m_tabs;
    ConfigDoubleSpinBox2 *m_minEditor;
    ConfigDoubleSpinBox2 *m_maxEditor;
    ConfigDoubleSpinBox2 *m_typing = nullptr; // the editor whose typed limit waits
    bool m_typedInvalid = false; // the typed text is no limit
};
