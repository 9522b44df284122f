#pragma once

#include "boatstate.h"
#include "menumanager.h"
#include "setuppages.h"
#include "simlink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>

#include <memory>

// A setup page opened by name through the menu manager, against the simulated
// box over the configuration link.
class SetupPageFixture
{
public:
    bool start(const char *address)
    {
        if (!m_link.start(QHostAddress(QString::fromLatin1(address))))
            return false;
        registerSetupPages();
        m_stack = std::make_unique<QStackedWidget>();
        m_stack->resize(1000, 600);
        m_stack->addWidget(new QWidget); // the dashboard's place
        MenuManager::instance()->setPageStack(m_stack.get());
        return true;
    }

    // The box's built-in state again, with an empty call log.
    void reset()
    {
        closePage();
        m_link.reset();
        m_link.sim().run([](ServerBoxSim &sim) {
            sim.boat()->loadScenario(BoatState::defaultScenario());
            sim.rpc()->dispatcher()->clearCalls();
        });
    }

    template<typename Page> Page *open(const char *name)
    {
        MenuManager::instance()->pushPage(QString::fromLatin1(name));
        auto *area = qobject_cast<QScrollArea *>(m_stack->currentWidget());
        return area ? qobject_cast<Page *>(area->widget()) : nullptr;
    }

    void closePage()
    {
        MenuManager::instance()->closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The changing calls (writes, sets and resets), in order, as "method params".
    QStringList writes()
    {
        QStringList result;
        for (const RpcDispatcher::Call &call : m_link.calls()) {
            if (!call.method.startsWith(QLatin1String("get"))
                && !call.method.startsWith(QLatin1String("find")))
                result << call.method + QLatin1Char(' ') + QString::fromStdString(call.params.dump());
        }
        return result;
    }

    void clearCalls()
    {
        m_link.sim().run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearCalls(); });
    }

    // A service's value on the box, as JSON text.
    QString service(const char *name)
    {
        return m_link.sim().get<QString>([name](ServerBoxSim &sim) {
            return QString::fromStdString(
                sim.rpc()->config()["services"].value(name, nlohmann::json()).dump());
        });
    }

    SimLink &link() { return m_link; }

private:
    SimLink m_link;
    std::unique_ptr<QStackedWidget> m_stack;
};

// Answers the next question boxes as a user would, in order: true clicks
// Yes, false No, and a missing answer presses Escape.
class ModalAnswers : public QObject
{
public:
    explicit ModalAnswers(QList<int> answers)
        : m_answers(std::move(answers))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == m_last)
                return;
            m_last = box;
            titles << box->windowTitle();
            texts << box->text();
            const int answer = m_answers.isEmpty() ? Escape : m_answers.takeFirst();
            if (answer == Escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(answer == Yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        m_timer.start(10);
    }

    enum { No, Yes, Escape };
    QStringList titles;
    QStringList texts;

private:
    QList<int> m_answers;
    QTimer m_timer;
    QPointer<QMessageBox> m_last;
};
