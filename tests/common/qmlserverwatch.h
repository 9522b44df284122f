#pragma once

#include <QObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <QVariant>

#include <memory>

// What the QML documents of an engine send to the server box: WebAPI's
// pending requests and its connection. DataManager's live poll is stopped,
// so the requests seen are those of the document under test; loadValues()
// gives DataManager the value definitions and one live sample instead.
class QmlServerWatch
{
public:
    // False (with the QML errors logged) when the watch could not be made.
    bool start(QQmlEngine *engine)
    {
        QQmlComponent component(engine);
        component.setData(
            "import QtQuick 2.15\nimport \"qrc:/\"\n"
            "QtObject {\n"
            "  property int pending: WebAPI.pending\n"
            "  property bool connected: WebAPI.connected\n"
            "  property var active: DataManager.activeValueIds\n"
            "  Component.onCompleted: DataManager._poll.running = false\n"
            "  function loadDefinitions() { DataManager.reloadDataDefinitions() }\n"
            "  function sampleLive() { WebAPI.request(\"getLiveData\", null, DataManager.refreshData) }\n"
            "  function valueName(id) { return String(DataManager.getConfig(id)[\"Name\"]) }\n"
            "  function isActive(id) { return active[String(id)] === true }\n"
            "}",
            QUrl(QStringLiteral("file:///qmlserverwatch.qml")));
        m_watch.reset(component.create());
        if (!m_watch)
            qWarning().noquote() << component.errorString();
        return bool(m_watch);
    }
    void stop() { m_watch.reset(); }

    int pending() const { return m_watch->property("pending").toInt(); }
    bool connected() const { return m_watch->property("connected").toBool(); }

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

private:
    std::unique_ptr<QObject> m_watch;
};
