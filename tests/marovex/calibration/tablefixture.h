#pragma once

#include "busservice.h"
#include "marovexqmltypes.h"
#include "marovexresources.h"
#include "pagefixture.h"
#include "quickitems.h"
#include "qmlserverwatch.h"

#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWidget>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

// The page fixture with the program's QML engine: widget pages open their
// QML point tables as in Marovex, and those reach the simulated box over
// HTTP through WebAPI.
class TableFixture : public PageFixture
{
public:
    bool start(const QHostAddress &address)
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Veltora"));
        QCoreApplication::setOrganizationDomain(QStringLiteral("veltora.com"));
        initMarovexShellResources();
        registerMarovexQmlTypes();
        if (!PageFixture::start(address))
            return false;
        // Raw values often enough for a page to see one soon.
        link().sim().run([](ServerBoxSim &sim) { sim.bus()->setPublishInterval(30); });
        m_engine = std::make_unique<QQmlEngine>();
        MenuManager::instance()->setEngine(m_engine.get());
        if (!m_webApi.start(m_engine.get()))
            return false;
        return QTest::qWaitFor([this] { return m_webApi.connected(); }, 10000);
    }

    void stop()
    {
        PageFixture::stop();
        m_webApi.stop();
        m_engine.reset();
    }

    // Before each test: no page, no remembered choices of the group, every
    // answer in, and the box back to its built-in state.
    bool fresh(const QString &settingsGroup = QString())
    {
        closePage();
        if (!settingsGroup.isEmpty())
            QSettings().remove(settingsGroup);
        if (!webApiIdle())
            return false;
        link().reset();
        return true;
    }

    // Back from a page to the one below it, which the menu manager makes anew.
    template<typename Page> Page *back()
    {
        MenuManager::instance()->popPage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *area = qobject_cast<QScrollArea *>(MenuManager::instance()->pageStack()->currentWidget());
        return area ? qobject_cast<Page *>(area->widget()) : nullptr;
    }

    // True once every WebAPI request has its answer (or was given up).
    bool webApiIdle() { return QTest::qWaitFor([this] { return m_webApi.pending() == 0; }, 5000); }

    // The QML page on top of the stack, shown so that clicks reach it.
    QQuickWidget *qmlPage()
    {
        QWidget *stack = MenuManager::instance()->pageStack();
        auto *area = stack ? qobject_cast<QScrollArea *>(
                                 static_cast<QStackedWidget *>(stack)->currentWidget())
                           : nullptr;
        auto *view = area ? qobject_cast<QQuickWidget *>(area->widget()) : nullptr;
        if (view) {
            stack->resize(1100, 760);
            stack->show();
            view->resize(1080, 740);
        }
        return view;
    }

private:
    std::unique_ptr<QQmlEngine> m_engine;
    WebApiWatch m_webApi;
};

// A point table page driven like a user: its editor's list and pop-up.
class TableDriver
{
public:
    explicit TableDriver(QQuickWidget *view)
        : m_view(view)
    {
    }

    QQuickItem *find(const QString &name) const
    {
        return m_view ? findQuickItem(m_view->quickWindow()->contentItem(), name) : nullptr;
    }
    QQuickItem *editor() const { return find(QStringLiteral("editor")); }
    QObject *root() const { return m_view ? m_view->rootObject() : nullptr; }

    // The editor's points as "x:y" texts, in table order.
    QStringList points() const
    {
        QStringList texts;
        const QVariantList list = property(editor(), "calPointList").toList();
        for (const QVariant &point : list) {
            const QVariantMap map = point.toMap();
            texts << QString::number(map.value(QStringLiteral("x")).toDouble()) + QLatin1Char(':')
                    + QString::number(map.value(QStringLiteral("y")).toDouble());
        }
        return texts;
    }

    static QVariant property(QObject *object, const char *name)
    {
        const QVariant value = object ? object->property(name) : QVariant();
        return value.canConvert<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
    }

    bool saveEnabled() const { return find(QStringLiteral("saveTable"))->isEnabled(); }
    void save() { clickQuickItem(m_view, find(QStringLiteral("saveTable"))); }

    void openAdd() { clickQuickItem(m_view, find(QStringLiteral("addPoint"))); }
    // A row of the list, once the view has made it (null after a wait).
    QQuickItem *row(int index) const
    {
        const QString name = QStringLiteral("row_%1").arg(index);
        return QTest::qWaitFor([&] { return find(name) != nullptr; }, 2000) ? find(name) : nullptr;
    }
    QString rowText(int index, const char *column) const
    {
        QQuickItem *item = row(index);
        QQuickItem *cell = item ? findQuickItem(item, QString::fromLatin1(column)) : nullptr;
        return cell ? cell->property("text").toString() : QString();
    }
    void openRow(int index) { clickQuickItem(m_view, row(index)); }
    QObject *popup() const { return m_view->rootObject()->findChild<QObject *>(QStringLiteral("pointPopup")); }
    bool popupOpen() const
    {
        QObject *p = popup();
        return p && p->property("visible").toBool();
    }

    void setInput(const char *name, const QString &text)
    {
        QQuickItem *input = find(QString::fromLatin1(name));
        QVERIFY2(input, name);
        findQuickItem(input, QStringLiteral("field"))->setProperty("text", text);
    }
    // The pop-up's right half ("add" / "update") or left half ("delete" / "cancel").
    void commit() { clickQuickItem(m_view, find(QStringLiteral("footerArea")), 0.75); }
    void dismiss() { clickQuickItem(m_view, find(QStringLiteral("footerArea")), 0.25); }

    void add(const QString &x, const QString &y)
    {
        openAdd();
        setInput("inputX", x);
        setInput("inputY", y);
        commit();
    }
    void change(int index, const QString &y)
    {
        openRow(index);
        setInput("inputY", y);
        commit();
    }

private:
    QQuickWidget *m_view;
};
