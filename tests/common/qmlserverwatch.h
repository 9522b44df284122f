#pragma once

#include <QDebug>
#include <QObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <QVariant>

#include <memory>

// WebAPI's pending requests, those that wait their turn, and its connection
// only: DataManager's live poll keeps running.
class WebApiWatch
{
public:
    // False (with the QML errors logged) when the watch could not be made.
    bool start(QQmlEngine *engine)
    {
        return start(engine,
                     "import QtQuick 2.15\nimport \"qrc:/\"\n"
                     "QtObject { property int pending: WebAPI.pending\n"
                     "property int waiting: WebAPI.waiting\n"
                     "property bool connected: WebAPI.connected }",
                     QUrl(QStringLiteral("file:///webapiwatch.qml")));
    }
    void stop() { m_watch.reset(); }

    int pending() const { return m_watch->property("pending").toInt(); }
    int waiting() const { return m_watch->property("waiting").toInt(); }
    bool connected() const { return m_watch->property("connected").toBool(); }

protected:
    // A watch of its own QML text, with the properties pending, waiting and
    // connected.
    bool start(QQmlEngine *engine, const QByteArray &qml, const QUrl &url)
    {
        QQmlComponent component(engine);
        component.setData(qml, url);
        m_watch.reset(component.create());
        if (!m_watch)
            qWarning().noquote() << component.errorString();
        return bool(m_watch);
    }

    std::unique_ptr<QObject> m_watch;
};

// What the QML documents of an engine send to the server box: WebAPI's
// pending requests and its connection. DataManager's live poll is stopped,
// so the requests seen are those of the document under test; loadValues()
// gives DataManager the value definitions and one live sample instead.
class QmlServerWatch : public WebApiWatch
{
public:
    // False (with the QML errors logged) when the watch could not be made.
    bool start(QQmlEngine *engine)
    {
        return WebApiWatch::start(
            engine,
            "import QtQuick 2.15\nimport \"qrc:/\"\n"
            "QtObject {\n"
            "  property int pending: WebAPI.pending\n"
            "  property int waiting: WebAPI.waiting\n"
            "  property bool connected: WebAPI.connected\n"
            "  property var active: DataManager.activeValueIds\n"
            "  Component.onCompleted: DataManager._poll.running = false\n"
            "  function loadDefinitions() { DataManager.reloadDataDefinitions() }\n"
            "  function sampleLive() { WebAPI.request(\"getLiveData\", null, DataManager.refreshData) }\n"
            "  function valueName(id) { return String(DataManager.getConfig(id)[\"Name\"]) }\n"
            "  function isActive(id) { return active[String(id)] === true }\n"
            "}",
            QUrl(QStringLiteral("file:///qmlserverwatch.qml")));
    }

    // Asks for the value definitions; then sampleLive() fills the active values.
    void loadDefinitions() { QMetaObject::invokeMethod(m_watch.get(), "loadDefinitions"); }
    void sampleLive() { QMetaObject::invokeMethod(m_watch.get(), "sampleLive"); }
    QString valueName(int id) const
    {
        QVariant name;
        QMetaObject::invokeMethod(m_watch.get(), "valueName", Q_RETURN_ARG(QVariant, name),
                                  Q_ARG(QVariant, id));
        return name.toString();
    }
    bool isActive(int id) const
    {
        QVariant active;
        QMetaObject::invokeMethod(m_watch.get(), "isActive", Q_RETURN_ARG(QVariant, active),
                                  Q_ARG(QVariant, id));
        return active.toBool();
    }
};
