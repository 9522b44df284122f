#pragma once

#include "backgroundmode.h"
#include "elementconfig.h"

#include <QColor>
#include <QMap>
#include <QMultiMap>
#include <QQuickWidget>
#include <QRect>
#include <QString>
#include <QVector>

class AbstractElement;
class QQuickItem;
class QTimer;
class smallDataClient;

// Shows one display position ("monitor") of the boat's display system: the
// elements of its current preset placed on the rectangles of the preset's
// layout, scaled from the display model to the widget, fed by the view's own
// live-value channel and drawn in the current display mode. Elements are
// kept per type name and reused by later builds.
class MainInstrumentView : public QQuickWidget
{
    Q_OBJECT
public:
    MainInstrumentView(bool selectable, bool hideEmptySelection, bool monochrome, QWidget *parent = nullptr);
    ~MainInstrumentView() override;

    // Builds the monitor from its configuration ("getMonitorConfig") and the
    // server's layout and element settings, to take width x height pixels.
    void buildMonitor(const QString &layoutType, int monitorNr, const MonitorConfig &config, int width,
                      int height);

    QSize sizeHint() const override;

    int selected() const { return m_selected; }
    // Forgets the selection without a signal: the next build reports none.
    void clearSelection() { m_selected = 0; }
    int background() const { return m_background; }
    QString layoutType() const { return m_layoutType; }
    QString fontFamily() const { return m_fontFamily; }
    QColor dayBackground() const { return m_dayBackground; }
    double horizontalScale() const { return m_scaleX; }
    double verticalScale() const { return m_scaleY; }
    int refreshInterval() const;
    bool isRefreshing() const;
    smallDataClient *valueClient() const { return m_client; }
    // Every element the view ever created, and the ones the last build placed
    // (in position order).
    QList<AbstractElement *> cachedElements() const { return m_cache.values(); }
    QList<AbstractElement *> placedElements() const;
    QQuickItem *selectionFrame() const { return m_frame; }

signals:
    void SelectionChanged(int selectedElement);
    void PressAndHold(int selectedElement);

public slots:
    void setBackground(Background bg);
    void setFontFamily(const QString &fontFamily);

private slots:
    void manageSelected(int element);
    void itemClicked(int x, int y);
    void itemPressAndHold(int x, int y);

private:
    void applyBackground(int bg);
    void scaleAspect(int width, int height);
    QVector<QRect> loadLayout(int layoutNr);
    AbstractElement *elementByKey(const QString &type) const;
    int positionAt(int x, int y, bool *found) const;

    int m_selected = 0;
    QTimer *m_refreshTimer;
    smallDataClient *m_client;
    QQuickItem *m_frame = nullptr;
    QMultiMap<QString, AbstractElement *> m_cache;
    QMap<QQuickItem *, int> m_positions;
    QString m_layoutType;
    QString m_fontFamily;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
    int m_background;
    QColor m_dayBackground {Qt::white};
    bool m_selectable;
    bool m_hideEmptySelection;
    bool m_monochrome;
};
