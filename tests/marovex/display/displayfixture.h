#pragma once

#include "backlightservice.h"
#include "buttonmmlist.h"
#include "configwinfixture.h"
#include "dashboardservice.h"
#include "devicelistservice.h"
#include "displaysetup.h"
#include "globalstate.h"
#include "maininstrumentresources.h"
#include "marovexdisplayresources.h"
#include "menumanager.h"

#include <QScrollArea>
#include <QStackedWidget>
#include <QWidget>

#include <memory>

// The display list's and the display menu's world: the configuration window's
// world (the simulated box with a scenario, the program's QML engine) and a
// page stack with the dashboard at index 0 on the menu manager, with
// GlobalState as the main window sets it at link-up.
class DisplayFixture : public ConfigWinFixture
{
public:
    ~DisplayFixture() { closePages(); }

    bool start(const char *address)
    {
        initMainInstrumentResources();
        initMarovexDisplayResources();
        DisplaySetup::registerQmlType();
        return ConfigWinFixture::start(address);
    }

    // Loads the scenario with the device list's display group, and sets the
    // model code and the PIN.
    bool load(const QByteArray &scenario, const nlohmann::json &displays, int modelCode = 3,
              const QString &pin = QString())
    {
        if (!ConfigWinFixture::load(scenario))
            return false;
        link().sim().run([&](ServerBoxSim &sim) {
            nlohmann::json devices = DeviceListService::defaultDevices();
            devices["PANOLA"] = displays;
            sim.deviceList()->setDevices(devices);
        });
        GlobalState::instance()->setModelCode(modelCode);
        GlobalState::instance()->setPin(pin);
        return true;
    }

    // A page stack of the page size, the dashboard at index 0.
    QStackedWidget *openPages(const QSize &size = QSize(1280, 800))
    {
        closePages();
        m_pages = std::make_unique<QStackedWidget>();
        m_pages->addWidget(new QWidget);
        m_pages->setFixedSize(size);
        MenuManager::instance()->setPageStack(m_pages.get());
        m_pages->show();
        return m_pages.get();
    }

    // Closes the menu and every page, and waits until the removed pages are gone.
    void closePages()
    {
        MenuManager *menus = MenuManager::instance();
        menus->closeAll();
        delete menus->menuWidget();
        menus->setPageStack(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_pages.reset();
    }

    // The widget of the page on top, or null with the dashboard showing.
    template<typename T> T *page() const
    {
        if (!m_pages || m_pages->currentIndex() <= 0)
            return nullptr;
        auto *area = qobject_cast<QScrollArea *>(m_pages->currentWidget());
        return area ? qobject_cast<T *>(area->widget()) : nullptr;
    }

    QString screenMode()
    {
        return ServerInterface::callServer("getRuntimeData", {{QStringLiteral("name"), QStringLiteral("ScreenMode")}})
            .toString();
    }

    nlohmann::json instruments()
    {
        return link().sim().get<nlohmann::json>(
            [](ServerBoxSim &sim) { return sim.dashboard()->instrumentData(nlohmann::json::object()); });
    }

    QStackedWidget *pages() const { return m_pages.get(); }

private:
    std::unique_ptr<QStackedWidget> m_pages;
};
