#pragma once

#include "shownbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QVector>

// Catches the message boxes a page opens (modal, without parent), records
// what they say and answers them with their first button (or the one given),
// so that a test can press a button whose slot shows a box.
class MessageBoxCatcher : public QObject
{
public:
    struct Box
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
    };

    explicit MessageBoxCatcher(QMessageBox::StandardButton answer = QMessageBox::NoButton)
        : m_answer(answer)
    {
        connect(&m_poll, &QTimer::timeout, this, &MessageBoxCatcher::answer);
        m_poll.start(5);
    }

    QVector<Box> boxes;

    void clear() { boxes.clear(); }

private:
    void answer()
    {
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget *widget : widgets) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || m_answered.contains(box) || !shownBox(box))
                continue;
            m_answered << box;
            boxes.append({box->icon(), box->windowTitle(), box->text(), box->standardButtons()});
            const auto buttons = box->buttons();
            if (QAbstractButton *chosen = box->button(m_answer))
                chosen->click();
            else if (!buttons.isEmpty())
                buttons.first()->click();
            else
                box->reject();
        }
        // The boxes live on the callers' stacks: forget the closed ones.
        for (int i = m_answered.size() - 1; i >= 0; --i) {
            if (!m_answered.at(i) || !m_answered.at(i)->isVisible())
                m_answered.remove(i);
        }
    }

    QMessageBox::StandardButton m_answer;
    QTimer m_poll;
    QVector<QPointer<QMessageBox>> m_answered;
};
