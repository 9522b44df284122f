#pragma once

#include "shownbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QQueue>
#include <QTimer>
#include <QVector>

#include <functional>

// Answers the modal dialogs that a call opens, one after the other, with
// the answers queued beforehand, as a user would: a button of a message
// box, a file in a file dialog, an item in an input dialog, or Cancel. Every
// message box seen is recorded. A dialog that comes when no answer is left
// is recorded as unexpected and cancelled.
class ModalScript : public QObject
{
public:
    using Answer = std::function<void(QWidget *dialog)>;

    struct Box
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QString informativeText;
        QString detailedText;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };

    ModalScript()
    {
        connect(&m_poll, &QTimer::timeout, this, &ModalScript::answer);
        m_poll.start(5);
    }

    ModalScript &then(const Answer &answer)
    {
        m_answers.enqueue(answer);
        return *this;
    }

    // Clicks the standard button of a message box.
    static Answer button(QMessageBox::StandardButton which)
    {
        return [which](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            if (box && box->button(which))
                box->button(which)->click();
            else if (auto *other = qobject_cast<QDialog *>(dialog))
                other->reject();
        };
    }
    // Chooses a file in a file dialog.
    static Answer file(const QString &path)
    {
        return [path](QWidget *dialog) {
            auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
            if (!fileDialog) {
                qobject_cast<QDialog *>(dialog)->reject();
                return;
            }
            // selectFile() leaves the name field alone while it has the focus.
            if (QWidget *focused = fileDialog->focusWidget())
                focused->clearFocus();
            fileDialog->selectFile(path);
            static_cast<QDialog *>(fileDialog)->accept(); // QFileDialog's own, through QDialog's public one
        };
    }
    // Chooses an item of an input dialog's list.
    static Answer item(const QString &text)
    {
        return [text](QWidget *dialog) {
            auto *input = qobject_cast<QInputDialog *>(dialog);
            if (!input) {
                qobject_cast<QDialog *>(dialog)->reject();
                return;
            }
            input->setTextValue(text);
            input->accept();
        };
    }
    // No, Cancel or Ok of a message box (the first it has); Cancel of any
    // other dialog.
    static Answer cancel()
    {
        return [](QWidget *dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
                for (QMessageBox::StandardButton which : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok}) {
                    if (QAbstractButton *button = box->button(which)) {
                        button->click();
                        return;
                    }
                }
            }
            qobject_cast<QDialog *>(dialog)->reject();
        };
    }

    QVector<Box> boxes;
    QStringList unexpected; // window titles of dialogs no answer was left for
    int pending() const { return m_answers.size(); }

private:
    void answer()
    {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || m_answered.contains(dialog) || !qobject_cast<QDialog *>(dialog) || !shownBox(dialog))
            return;
        for (int i = m_answered.size() - 1; i >= 0; --i) {
            if (!m_answered.at(i))
                m_answered.remove(i);
        }
        m_answered << dialog;
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            boxes.append({box->icon(), box->windowTitle(), box->text(), box->informativeText(), box->detailedText(),
                          box->standardButtons(),
                          box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton});
        }
        if (m_answers.isEmpty()) {
            unexpected << dialog->windowTitle();
            cancel()(dialog);
            return;
        }
        // Answered from the event loop, not from the poll: a dialog that opens
        // another one while it is answered (a file dialog's "already exists"
        // question) runs that one in a nested loop, where the poll must fire.
        const Answer next = m_answers.dequeue();
        const QPointer<QWidget> target(dialog);
        QMetaObject::invokeMethod(
            this,
            [next, target] {
                if (target)
                    next(target);
            },
            Qt::QueuedConnection);
    }

    QTimer m_poll;
    QQueue<Answer> m_answers;
    QVector<QPointer<QWidget>> m_answered;
};
