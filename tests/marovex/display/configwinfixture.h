#pragma once

#include "backlightservice.h"
#include "configwin.h"
#include "dashboardservice.h"
#include "elementfactory.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"
#include "menufixture.h"
#include "menumanager.h"

#include <QQmlEngine>
#include <QStackedWidget>

#include <memory>

// The display configuration window's world: an element menu's world (the
// simulated server box with a scenario), the program's QML engine for the
// element type strip and the QML element pages, and a page stack of a fixed
// size that the window is opened on, as the display list opens it.
class ConfigWinFixture : public MenuFixture
{
public:
    ~ConfigWinFixture() { stop(); }

    bool start(const char *address)
    {
        initMarovexShellResources();
        registerMarovexQmlTypes();
        registerElementTypes();
        if (!MenuFixture::start(address))
            return false;
        m_engine = std::make_unique<QQmlEngine>();
        MenuManager::instance()->setEngine(m_engine.get());
        return true;
    }

    void stop()
    {
        close();
        MenuManager::instance()->reset();
        m_engine.reset();
    }

    // The window of that display on a page stack of the page size.
    ConfigWin *open(const QString &serial, const QSize &page = QSize(1280, 800))
    {
        close();
        m_stack = std::make_unique<QStackedWidget>();
        m_stack->setFixedSize(page);
        MenuManager::instance()->setPageStack(m_stack.get());
        auto *window = new ConfigWin(serial, QStringLiteral("DejaVu Sans"), m_stack.get());
        m_stack->addWidget(window);
        m_stack->setCurrentWidget(window);
        m_stack->show();
        return window;
    }

    void close()
    {
        MenuManager::instance()->setPageStack(nullptr);
        m_stack.reset();
    }

    // The writes received, as "method name=value" (for writeMonitorLayout
    // "method presetNr=layoutNr", for element writes "method e name=value").
    QStringList displayWrites()
    {
        QStringList result;
        for (const RpcDispatcher::Call &call : link().calls()) {
            if (!call.method.startsWith(QLatin1String("write")))
                continue;
            const nlohmann::json &p = call.params;
            if (call.method == QLatin1String("writeMonitorLayout")) {
                result << QStringLiteral("%1 %2=%3")
                              .arg(call.method, QString::fromStdString(p.value("presetNr", nlohmann::json()).dump()),
                                   QString::fromStdString(p.value("layoutNr", nlohmann::json()).dump()));
                continue;
            }
            const QString element = p.contains("elementNr")
                ? QString::fromStdString(p["elementNr"].dump()) + QLatin1Char(' ')
                : QString();
            result << QStringLiteral("%1 %2%3=%4")
                          .arg(call.method, element, QString::fromStdString(p.value("name", std::string())),
                               QString::fromStdString(p.value("value", nlohmann::json()).dump()));
        }
        return result;
    }

    int callCount(const QString &method) { return link().calls(method).size(); }

    nlohmann::json monitorConfig(int monitorNr)
    {
        return link().sim().get<nlohmann::json>([=](ServerBoxSim &sim) {
            return sim.dashboard()->monitorConfig(nlohmann::json {{"monitorNr", monitorNr}});
        });
    }

    void scriptLevels(int position, const QVector<QJsonObject> &levels)
    {
        link().sim().run([=](ServerBoxSim &sim) { sim.backlight()->scriptLevels(position, levels); });
    }

    QStackedWidget *stack() const { return m_stack.get(); }

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QStackedWidget> m_stack;
};
