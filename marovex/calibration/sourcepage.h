#pragma once

#include "valuerequest.h"

#include <QHash>
#include <QVector>
#include <QWidget>

class QGridLayout;
class QLabel;
class QTimer;
class smallDataClient;

// A page that chooses where a group of server values comes from and shows
// them live: its value labels on a grid, one live-value channel polled every
// 500 ms with all of the page's requests, and readData filling the label of
// each reply's id. The pages add their source boxes and fixed texts.
class SourcePage : public QWidget
{
    Q_OBJECT
public:
    struct Value
    {
        int dataId;
        int unit;
        const char *label; // Latin-1; "" shows value and unit alone
        int decimals;
        int gridRow;
        int column;
    };

    QLabel *valueLabel(int dataId) const { return m_labels.value(dataId); }
    smallDataClient *channel() const { return m_channel; }
    QTimer *pollTimer() const { return m_timer; }

public slots:
    void readData(Response res);

protected:
    explicit SourcePage(QWidget *parent);

    QGridLayout *grid() const { return m_grid; }
    // Creates the value labels on the grid and the channel with the requests
    // in the order given, then starts polling.
    void setValues(const QVector<Value> &values, int flag);

private:
    QGridLayout *m_grid;
    smallDataClient *m_channel = nullptr;
    QTimer *m_timer = nullptr;
    QVector<Value> m_values;
    QHash<int, QLabel *> m_labels;
};
