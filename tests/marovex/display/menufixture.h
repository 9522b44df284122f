#pragma once

#include "../calibration/simlink.h"
#include "boatstate.h"
#include "elementsettingsservice.h"
#include "testaddresses.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>

// An element menu's world: the simulated server box with a small scenario of
// the test's own, the element settings as the display configuration window
// hands them to a menu, and the writes the box received.
class MenuFixture
{
public:
    bool start(const char *address) { return m_link.start(TestAddress::host(address)); }

    // Loads the scenario and forgets earlier calls.
    bool load(const QByteArray &scenario)
    {
        dropAnswers();
        bool loaded = false;
        m_link.sim().run([&](ServerBoxSim &sim) {
            loaded = sim.boat()->loadScenario(scenario);
            sim.rpc()->dispatcher()->clearFaults();
            sim.rpc()->dispatcher()->clearCalls();
        });
        return loaded;
    }

    // "getElementConfig" of one element, as the menus are built from it.
    QVariantMap settings(int monitorNr, int presetNr, int elementNr)
    {
        return ServerInterface::callServer("getElementConfig", {{QStringLiteral("layoutType"), QStringLiteral("KR508L")},
                                                                {QStringLiteral("monitorNr"), monitorNr},
                                                                {QStringLiteral("presetNr"), presetNr},
                                                                {QStringLiteral("elementNr"), elementNr}})
            .toMap();
    }

    // The writes received, as "method m/p/e name=value" ("method element name=value"
    // for globals, "method valueID name=value" for value configurations).
    QStringList writes()
    {
        QStringList result;
        for (const RpcDispatcher::Call &call : m_link.calls()) {
            if (!call.method.startsWith(QLatin1String("write")))
                continue;
            const nlohmann::json &p = call.params;
            QString where;
            if (p.contains("elementNr"))
                where = QStringLiteral("%1/%2/%3")
                            .arg(QString::fromStdString(p["monitorNr"].dump()), QString::fromStdString(p["presetNr"].dump()),
                                 QString::fromStdString(p["elementNr"].dump()));
            else if (p.contains("element"))
                where = QString::fromStdString(p["element"].get<std::string>());
            else
                where = QString::fromStdString(p.value("valueID", nlohmann::json()).dump());
            result << QStringLiteral("%1 %2 %3=%4")
                          .arg(call.method, where, QString::fromStdString(p.value("name", std::string())),
                               QString::fromStdString(p.value("value", nlohmann::json()).dump()));
        }
        return result;
    }

    void clearCalls()
    {
        m_link.sim().run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearCalls(); });
    }

    nlohmann::json stored(int monitorNr, int presetNr, int elementNr)
    {
        return m_link.sim().get<nlohmann::json>([=](ServerBoxSim &sim) {
            return sim.elementSettings()->storedElement(monitorNr, presetNr, elementNr);
        });
    }

    SimLink &link() { return m_link; }

    // Answers the next modal dialog (a blocking exec() of the code under
    // test) once it is open.
    // An answer that no dialog took is dropped by dropAnswers().
    static void answerModal(std::function<void(QWidget *)> answer)
    {
        const int generation = answerGeneration();
        QTimer::singleShot(0, [answer, generation] {
            if (generation != answerGeneration())
                return;
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog) {
                answerModal(answer);
                return;
            }
            answer(dialog);
        });
    }
    static void dropAnswers() { ++answerGeneration(); }

private:
    static int &answerGeneration()
    {
        static int generation = 0;
        return generation;
    }

    SimLink m_link;
};

// The push button with that text among the widget's children.
inline QPushButton *buttonByText(QWidget *widget, const QString &text)
{
    for (QPushButton *button : widget->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}
