#pragma once

#include "abstractelement.h"
#include "maininstrumentresources.h"
#include "smalldataclient.h"

#include <QColor>
#include <QFontDatabase>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSize>
#include <QtTest>

#include <cstdlib>
#include <initializer_list>
#include <utility>

// Helpers for the element tests: settings maps, placing an element on the
// instrument root as the view does, feeding it replies and reading pixels.
namespace ElementFixture {

inline QVariantMap settings(std::initializer_list<std::pair<const char *, QVariant>> entries)
{
    QVariantMap map;
    for (const auto &entry : entries)
        map.insert(QString::fromLatin1(entry.first), entry.second);
    return map;
}

// The instrument root (qrc:/QML/instrument.qml) in a shown Qt Quick widget, as
// the instrument view holds it, so that faces can be created in its context
// and their pixels read back on either Quick backend.
class FaceHost
{
public:
    explicit FaceHost(const QSize &size = QSize(400, 400))
    {
        initMainInstrumentResources();
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSans.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSans-Bold.ttf"));
        m_widget.setResizeMode(QQuickWidget::SizeRootObjectToView);
        m_widget.setSource(QUrl(QStringLiteral("qrc:/QML/instrument.qml")));
        if (root() && id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
            root()->setProperty("fontfamily", QFontDatabase::applicationFontFamilies(id).first());
        m_widget.resize(size);
        m_widget.show();
    }

    QQmlEngine *engine() { return m_widget.engine(); }
    QQuickItem *root() { return m_widget.rootObject(); }
    void setClearColor(const QColor &colour) { m_widget.setClearColor(colour); }
    QImage grab() { return m_widget.grabFramebuffer(); }
    bool exposed() { return QTest::qWaitForWindowExposed(&m_widget); }

private:
    QQuickWidget m_widget;
};

// Item, geometry, settings and mode, in the view's order; false without item.
inline bool place(AbstractElement &element, FaceHost &host, const QVariantMap &config, int mode,
                  const QSize &size = QSize(400, 400))
{
    element.createItem(host.engine(), host.root());
    if (!element.item())
        return false;
    element.updateFont();
    element.setGeometry(0, 0, size.width(), size.height());
    element.configure(config, 1.0);
    element.item()->setParentItem(host.root());
    element.item()->setVisible(true);
    element.setBackground(mode);
    return true;
}

// One reply as the channel hands it to every listener.
inline void feed(smallDataClient &client, const ValueRequest &request, const QVariant &value, int status = 1)
{
    emit client.ServerValue(Response {request, status, value});
}

// Every item named so below an item, through the item tree (items made by a
// Repeater are found too), in tree order.
inline QList<QQuickItem *> findItems(QQuickItem *item, const QString &name)
{
    QList<QQuickItem *> found;
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == name)
            found.append(child);
        found.append(findItems(child, name));
    }
    return found;
}

// Antialiased edges blend; the middle of a line or an area keeps its colour.
inline bool near(const QColor &pixel, const QColor &colour, int tolerance = 40)
{
    return std::abs(pixel.red() - colour.red()) <= tolerance
        && std::abs(pixel.green() - colour.green()) <= tolerance
        && std::abs(pixel.blue() - colour.blue()) <= tolerance;
}

// Records the warnings of the QML faces (failed bindings, paint errors) while
// it lives; every message still reaches Qt Test.
class FaceWarnings
{
public:
    FaceWarnings()
    {
        messages().clear();
        previous() = qInstallMessageHandler(&FaceWarnings::handle);
    }
    ~FaceWarnings() { qInstallMessageHandler(previous()); }

    FaceWarnings(const FaceWarnings &) = delete;
    FaceWarnings &operator=(const FaceWarnings &) = delete;

    QStringList list() const { return messages(); }

private:
    static QStringList &messages()
    {
        static QStringList list;
        return list;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1String("qrc:/QML/")))
            messages().append(message);
        if (previous())
            previous()(type, context, message);
    }
};

} // namespace ElementFixture
