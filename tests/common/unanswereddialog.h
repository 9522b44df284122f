#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

// Fails the running test when a modal dialog stays open with nobody to answer
// it (a box the test did not expect, or one shown before the test made its
// catcher), instead of letting the suite hang in the dialog's event loop until
// the test runner's limit: after the time the dialog is rejected, so that the
// call that opened it returns, and the test fails with the dialog's title and
// text. A dialog the test answers (MessageBoxCatcher, ModalScript) is gone
// long before.
class UnansweredDialogGuard : public QObject
{
public:
    using Report = std::function<void(const QString &text)>;

    explicit UnansweredDialogGuard(int limitMs = 10000, Report report = failTest)
        : m_limitMs(limitMs)
        , m_report(std::move(report))
    {
        connect(&m_poll, &QTimer::timeout, this, &UnansweredDialogGuard::check);
        m_poll.start(qMin(limitMs / 4, 250));
    }

    static void failTest(const QString &text) { QTest::qFail(qPrintable(text), __FILE__, __LINE__); }

private:
    void check()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            m_seen = nullptr;
            return;
        }
        if (modal != m_seen) {
            m_seen = modal;
            m_since.start();
            return;
        }
        if (m_since.elapsed() < m_limitMs)
            return;
        m_seen = nullptr;
        QString text = modal->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            text += QStringLiteral(": ") + box->text();
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        m_report(QStringLiteral("a modal dialog nobody answered for %1 ms was closed: %2")
                     .arg(m_limitMs)
                     .arg(text));
    }

    const int m_limitMs;
    const Report m_report;
    QTimer m_poll;
    QPointer<QWidget> m_seen;
    QElapsedTimer m_since;
};
