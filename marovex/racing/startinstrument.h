#pragma once

#include <QColor>
#include <QList>
#include <QQuickWidget>

#include <array>

class AbstractElement;
class QQuickItem;
class RaceTimer;
class Startline;
class Value;
class smallDataClient;

// The racing page: fifteen fixed value cells of the dashboard scene around
// the start line header and the start countdown, placed from the page size
// (not from a server layout) and fed by one live-value channel polled every
// 200 ms. Every resize after the first relayouts the page 200 ms later,
// reading the value configurations again; the day or night colours follow
// the day mode at construction and at each relayout.
class StartInstrument : public QQuickWidget
{
    Q_OBJECT
public:
    // The cells' data ids in the order the cells are made.
    static constexpr std::array<int, 15> CellIds {168, 169, 183, 184, 185, 186, 122, 191,
                                                  192, 115, 112, 103, 187, 188, 189};

    explicit StartInstrument(QWidget *parent);
    ~StartInstrument() override;

    // Read-only views for tests.
    const QList<AbstractElement *> &elements() const { return m_elements; }
    RaceTimer *timerElement() const { return m_timerElement; }
    Startline *header() const { return m_header; }
    Value *cell(int dataId) const;
    smallDataClient *client() const { return m_client; }
    // The scene's clear colour as last set.
    QColor clearColour() const { return m_clearColour; }

public slots:
    void initElements();
    void setBackground();
    void resizeEvent(QResizeEvent *event) override;

private:
    Value *addCell(int index);

    QList<AbstractElement *> m_elements;
    RaceTimer *m_timerElement = nullptr;
    Startline *m_header = nullptr;
    std::array<Value *, 15> m_cells {};
    smallDataClient *m_client = nullptr;
    QQuickItem *m_root = nullptr;
    QColor m_clearColour;
};
