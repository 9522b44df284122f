/*
 * Opens the setup pages by name the way the program's menu does, against a simulated server box,
 * and reads back what a page sent. start must run first: it brings up the box with FTP on the test
 * port, the config link, an engine with the QR image provider, and a page stack handed to
 * MenuManager, then waits for the engine's server watch to connect. open pushes a page and keeps
 * its QQuickWidget, which find, click, call and root act on until closePage, reset or stop drops
 * it. The box is reached only through m_sim's run and get, each given a lambda on ServerBoxSim;
 * calls, changes, service and ftpFile read it back.
 */
#pragma once

#include "boatstate.h"
#include "configlink.h"
#include "configmanager.h"
#include "ftpservice.h"
#include "jsonrpcservice.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"
#include "menumanager.h"
#include "qrcodeprovider.h"
#include "quickitems.h"
#include "rpcdispatcher.h"
#include "simthread.h"
#include "systemservice.h"
#include "testserverbox.h"
#include "qmlserverwatch.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <memory>

// The QML setup pages in an engine as Marovex sets it up, opened by name
// through the page stack against the simulated server box (with its FTP
// service on the test port). The box's recorded calls show what a page sent.
class QmlPageFixture
{
public:
    bool start(const QHostAddress &address)
    {
        // Turned on before anything opens a standard location, so settings and files go to Qt's
        // test locations.
        QStandardPaths::setTestModeEnabled(true);
        // Ports are switched before the options are read and the box starts, so the options carry
        // the test ports.
        TestServerBox::useTestPorts();
        initMarovexShellResources();
        registerMarovexQmlTypes();
        // A copy of the default options with FTP turned on at the test port, so reset and ftpFile
        // have a media folder to work on.
        SimThread::Options options = TestServerBox::options();
        options.ftp = true;
        options.ftpPort = TestServerBox::FtpPort;
        // On any false return the later members stay unset; the caller is expected to fail the
        // test there.
        if (!m_sim.start(address, options))
            return false;
        if (!connectConfigLink(m_link, address))
            return false;
        m_engine = std::make_unique<QQmlEngine>();
        // Pages can then use image sources under the "QZXing" provider name; the engine takes
        // ownership of the provider.
        m_engine->addImageProvider(QStringLiteral("QZXing"), new QrCodeProvider);
        m_stack = std::make_unique<QStackedWidget>();
        // A plain widget at index 0 stands for the dashboard; pages pushed later sit above it and
        // become the current widget.
        m_stack->addWidget(new QWidget); // the dashboard
        m_stack->resize(1100, 700);
        m_stack->show();
        // MenuManager must know both the stack and the engine before open's pushPage can build a
        // page.
        MenuManager::instance()->setPageStack(m_stack.get());
        MenuManager::instance()->setEngine(m_engine.get());
        // qWaitFor keeps processing events and polls for up to 10000 ms; a watch that never
        // connects makes start return false.
        return m_webApi.start(m_engine.get())
            && QTest::qWaitFor([this] { return m_webApi.connected(); }, 10000);
    }

    // Order matters: the page is closed before MenuManager forgets its stack, and the stack, with
    // every page widget in it, goes before the engine those pages were built with.
    void stop()
    {
        closePage();
        MenuManager::instance()->reset();
        m_stack.reset();
        m_webApi.stop();
        m_engine.reset();
        m_link.reset();
    }

    // The box's built-in state, no recorded calls, no faults, an empty media folder.
    void reset()
    {
        // No page is open while the box's state is reloaded below.
        closePage();
        m_sim.run([](ServerBoxSim &sim) {
            sim.rpc()->loadConfig(JsonRpcService::defaultConfig());
            sim.boat()->loadScenario(BoatState::defaultScenario());
            sim.rpc()->dispatcher()->clearFaults();
            sim.rpc()->dispatcher()->clearCalls();
            sim.ftp()->clearFaults();
            sim.system()->clearFaults();
            // Only the files of the media folder are removed; subfolders stay.
            QDir media(sim.ftp()->path(QStringLiteral("media")));
            for (const QString &name : media.entryList(QDir::Files))
                media.remove(name);
        });
    }

    // Returns null when the pushed page is not a QScrollArea holding a QQuickWidget, or when its
    // QML failed to load, with the load errors logged as a warning.
    QQuickWidget *open(const QString &name)
    {
        closePage();
        MenuManager::instance()->pushPage(name);
        auto *area = qobject_cast<QScrollArea *>(m_stack->currentWidget());
        m_page = area ? qobject_cast<QQuickWidget *>(area->widget()) : nullptr;
        if (m_page && !m_page->rootObject()) {
            qWarning() << m_page->errors();
            m_page = nullptr;
        }
        return m_page;
    }

    // Also called by open, reset and stop, so at most one page is ever open.
    void closePage()
    {
        MenuManager::instance()->closeAll();
        // Runs the deleteLater deletions now, so closed pages are gone before the next open and no
        // old page keeps answering.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_page = nullptr;
    }

    QQuickWidget *page() const { return m_page; }
    // These four are null-safe with no page; click fails the calling test through clickQuickItem's
    // QVERIFY2 when no item has that name.
    QQuickItem *root() const { return m_page ? m_page->rootObject() : nullptr; }
    QQuickItem *find(const QString &name) const { return findQuickItem(m_page, name); }
    void click(const QString &name, qreal atX = 0.5) { clickQuickItem(m_page, find(name), atX); }

    // Calls a function of the page with text arguments.
    QVariant call(const char *function, const QVariant &argument = QVariant())
    {
        // Stays an invalid QVariant when there is no page or the page has no such function, since
        // invokeMethod then fails without writing it.
        QVariant result;
        if (argument.isValid())
            QMetaObject::invokeMethod(root(), function, Q_RETURN_ARG(QVariant, result),
                                      Q_ARG(QVariant, argument));
        else
            QMetaObject::invokeMethod(root(), function, Q_RETURN_ARG(QVariant, result));
        return result;
    }

    // Waits until no request is in flight.
    bool settle()
    {
        // Both counts must reach zero, requests in flight and those still queued, within 10000 ms.
        return QTest::qWaitFor([this] { return m_webApi.pending() == 0 && m_webApi.waiting() == 0; }, 10000);
    }

    QVector<RpcDispatcher::Call> calls(const QString &method)
    {
        // Exact method name match, kept in the order the box recorded them.
        return m_sim.get<QVector<RpcDispatcher::Call>>([method](ServerBoxSim &sim) {
            QVector<RpcDispatcher::Call> result;
            for (const RpcDispatcher::Call &call : sim.rpc()->dispatcher()->calls()) {
                if (call.method == method)
                    result << call;
            }
            return result;
        });
    }
    // The changing calls, in order: writes, removals, backups, restores, resets.
    QStringList changes()
    {
        QStringList result;
        const auto all = m_sim.get<QVector<RpcDispatcher::Call>>(
            [](ServerBoxSim &sim) { return sim.rpc()->dispatcher()->calls(); });
        for (const RpcDispatcher::Call &call : all) {
            // Every method not starting with "get" counts as a change, shown as method, a space,
            // then the params as compact JSON.
            if (!call.method.startsWith(QLatin1String("get")))
                result << call.method + QLatin1Char(' ') + QString::fromStdString(call.params.dump());
        }
        return result;
    }
    void clearCalls()
    {
        m_sim.run([](ServerBoxSim &sim) { sim.rpc()->dispatcher()->clearCalls(); });
    }
    nlohmann::json service(const char *name)
    {
        return m_sim.get<nlohmann::json>([name](ServerBoxSim &sim) {
            return sim.rpc()->config()["services"].value(name, nlohmann::json());
        });
    }
    // A file of the box's FTP folder ("media/standby.png"); empty when missing.
    QByteArray ftpFile(const QString &path, bool *exists = nullptr)
    {
        // The path is resolved inside the box's FTP folder; the file is read here.
        const QString local = m_sim.get<QString>([path](ServerBoxSim &sim) { return sim.ftp()->path(path); });
        QFile file(local);
        if (exists)
            *exists = file.exists();
        // A missing file and an empty one both give an empty array; exists tells them apart.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    SimThread &sim() { return m_sim; }
    QQmlEngine *engine() const { return m_engine.get(); }

private:
    SimThread m_sim;
    std::unique_ptr<ConfigManager> m_link;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QStackedWidget> m_stack;
    WebApiWatch m_webApi;
    // Not owned: the widget belongs to the page stack and is deleted by closePage.
    QQuickWidget *m_page = nullptr;
};

// Picks the next (or previous) entry of a combo box with the keyboard, as a user would.
inline void stepComboBox(QQuickWidget *view, QQuickItem *box, Qt::Key key = Qt::Key_Down)
{
    QVERIFY2(box, "no such combo box");
    // The key goes to the view, which hands it to the item that now has focus.
    box->forceActiveFocus();
    QTest::keyClick(view, key);
}

// Types a text into a text field (all of its text replaced) and presses Return.
inline void typeInto(QQuickWidget *view, QQuickItem *field, const QString &text)
{
    QVERIFY2(field, "no such field");
    field->forceActiveFocus();
    // Ctrl+A then Delete empties the field first; with empty text only the clearing and Return
    // happen.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Delete);
    if (!text.isEmpty())
        QTest::keyClicks(view, text);
    QTest::keyClick(view, Qt::Key_Return);
}
