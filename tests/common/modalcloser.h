#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

// Answers every modal box (the update offers) with its escape button, so a
// prompt never holds a test.
class ModalCloser : public QObject
{
public:
    ModalCloser()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                ++m_closed;
                modal->close();
            }
        });
        m_timer.start();
    }
    int closed() const { return m_closed; }

private:
    QTimer m_timer;
    int m_closed = 0;
};
