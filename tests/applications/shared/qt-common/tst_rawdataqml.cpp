#include "busservice.h"
#include "rawdataqml.h"
#include "serverinterface.h"
#include "simthread.h"
#include "testaddresses.h"
#include "testserverbox.h"

#include <QtQuickTest>

#include <memory>

// Serves the QML test: the simulator on its test address publishing its raw values
// every 20 ms, the raw definitions loaded from it, the QML types registered.
class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        const QHostAddress address(TestAddress::host(TestAddress::RawDataQml));
        m_sim = std::make_unique<SimThread>();
        TestServerBox::useTestPorts();
        if (!m_sim->start(address, TestServerBox::options()))
            qFatal("cannot start the simulator on %s", qPrintable(address.toString()));
        m_sim->run([](ServerBoxSim &sim) { sim.bus()->setPublishInterval(20); });
        ServerInterface::setServerAddress(address);
        m_interface = std::make_unique<ServerInterface>(0);
        if (!m_interface->loadRawDataDefinition())
            qFatal("cannot load the raw definitions");
        registerRawDataQmlTypes();
    }
    void cleanupTestCase()
    {
        m_interface.reset();
        m_sim.reset();
    }

private:
    std::unique_ptr<SimThread> m_sim;
    std::unique_ptr<ServerInterface> m_interface;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_rawdataqml, Setup)
#include "tst_rawdataqml.moc"
