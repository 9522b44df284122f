#pragma once

#include "abstractelement.h"
#include "backgroundmode.h"
#include "logcapture.h"
#include "maininstrumentresources.h"
#include "smalldataclient.h"

#include <QColor>
#include <QFontDatabase>
#include <QImage>
#include <QPoint>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSize>
#include <QtMath>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <utility>

// Helpers for the element tests: settings maps, placing an element on the
// instrument root as the view does, feeding it replies, reading pixels and
// the faces' warnings.
namespace ElementFixture {

inline QVariantMap settings(std::initializer_list<std::pair<const char *, QVariant>> entries)
{
    QVariantMap map;
    for (const auto &entry : entries)
        map.insert(QString::fromLatin1(entry.first), entry.second);
    return map;
}

// The instrument root (qrc:/QML/instrument.qml) in a shown Qt Quick widget
// with the instrument font, as the instrument view holds it, so that faces can
// be created in its context and their pixels read back on either Quick backend.
class ElementHost
{
public:
    explicit ElementHost(const QSize &size = QSize(400, 400))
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
    QImage grab(const QColor &background)
    {
        setClearColor(background);
        return grab();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&m_widget); }

    // A new element as the view makes it: its face on the root, then the
    // root's font. False when the face could not be made.
    bool create(AbstractElement &element)
    {
        element.createItem(engine(), root());
        if (!element.item())
            return false;
        element.updateFont();
        return true;
    }

    // A made element placed as the view's build places a new or reused one:
    // geometry, settings, onto the root and shown (unless visible is false),
    // then the display mode.
    void show(AbstractElement &element, const QVariantMap &config, const QSize &size, int mode = Night,
              bool visible = true)
    {
        element.setGeometry(0, 0, size.width(), size.height());
        element.configure(config, 1.0);
        element.item()->setParentItem(root());
        element.item()->setVisible(visible);
        element.setBackground(mode);
    }

    // create() and show(); false without a face.
    bool place(AbstractElement &element, const QVariantMap &config, const QSize &size = QSize(400, 400),
               int mode = Night, bool visible = true)
    {
        if (!create(element))
            return false;
        show(element, config, size, mode, visible);
        return true;
    }

private:
    QQuickWidget m_widget;
};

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

// How many pixels match in the 7x7 square around the point `radius` from
// `centre` on the bearing `degrees` (clockwise from straight up): where a
// dial's needle lies.
template<class Match>
int pixelsOnBearing(const QImage &image, const QPoint &centre, double radius, double degrees, Match match)
{
    const QPoint p = centre
        + QPoint(qRound(radius * std::sin(qDegreesToRadians(degrees))),
                 qRound(-radius * std::cos(qDegreesToRadians(degrees))));
    int count = 0;
    for (int y = p.y() - 3; y <= p.y() + 3; ++y)
        for (int x = p.x() - 3; x <= p.x() + 3; ++x)
            count += match(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

// The warnings of the QML faces (failed bindings, paint errors) among the
// captured lines.
inline QStringList faceWarnings(const LogCapture &log)
{
    return log.warnings().filter(QStringLiteral("qrc:/QML/"));
}

// For cleanup(): no face warned while the case ran; the capture ends here.
inline void verifyNoFaceWarnings(std::unique_ptr<LogCapture> &log)
{
    const QStringList warnings = faceWarnings(*log);
    log.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

} // namespace ElementFixture
