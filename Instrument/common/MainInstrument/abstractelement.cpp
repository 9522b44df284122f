/*
 * Builds each element's Qt Quick item from its QML face and then passes settings to that item only
 * through its properties. createItem loads the QML component synchronously in the context of the
 * view's root item, and FaceIncubator makes the new face a child of the element before its
 * bindings run. The element keeps the resulting item, and later calls (font, background, geometry,
 * properties) do nothing until that item exists. mergeOptions overlays server settings on a map of
 * defaults.
 */
#include "abstractelement.h"

#include "backgroundmode.h"
#include "maininstrumentresources.h"

#include <QDebug>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlIncubator>
#include <QQuickItem>

namespace {

// Makes the face a child of its element before its bindings and
// Component.onCompleted run: what the face's code does (its timers, its
// handlers) belongs to what the element belongs to, the page or window it
// is shown on, from the start.
class FaceIncubator : public QQmlIncubator
{
public:
    explicit FaceIncubator(QObject *element)
        : QQmlIncubator(QQmlIncubator::Synchronous)
        , m_element(element)
    {
    }

protected:
    // setInitialState runs after the object is created but before its bindings and
    // Component.onCompleted run, so the face already has its parent while its own code starts.
    void setInitialState(QObject *face) override { face->setParent(m_element); }

private:
    QObject *const m_element;
};

} // namespace

AbstractElement::AbstractElement(const QString &qmlFile, QObject *parent)
    : QObject(parent)
    , m_qmlFile(qmlFile)
    , m_background(NoBackground)
{
}

AbstractElement::~AbstractElement()
{
    delete m_item;
}

void AbstractElement::createItem(QQmlEngine *engine, QQuickItem *root)
{
    if (m_item)
        return;
    if (!engine || !root) {
        qWarning() << "AbstractElement: no QML engine or root item to create" << m_qmlFile << "in";
        return;
    }
    initMainInstrumentResources();

    // Synchronous mode makes create() finish before it returns, so the stack-held incubator and
    // component can be checked right after the call.
    FaceIncubator incubator(this);
    QQmlComponent component(engine, QUrl(m_qmlFile), root);
    // Creating in the root's own context gives the face the same context properties as the rest of
    // the view; the engine's root context is used only when the root item has none.
    QQmlContext *context = engine->contextForObject(root);
    if (!context)
        context = engine->rootContext();
    if (component.isReady())
        component.create(incubator, context);

    QObject *object = incubator.isReady() ? incubator.object() : nullptr;
    QQuickItem *item = qobject_cast<QQuickItem *>(object);
    if (!component.isReady() || !item) {
        qWarning() << "AbstractElement: cannot create the face" << m_qmlFile << component.errors()
                   << incubator.errors();
        // A face that loaded but is not a QQuickItem is deleted here, so m_item stays null.
        delete object;
        return;
    }
    m_item = item;
}

void AbstractElement::updateFont()
{
    if (!m_item)
        return;
    // Faces without updateFont() (pictures, video) ignore the call.
    const QMetaObject *meta = m_item->metaObject();
    if (meta->indexOfMethod("updateFont()") >= 0)
        QMetaObject::invokeMethod(m_item, "updateFont");
}

void AbstractElement::setBackground(int mode)
{
    m_background = mode;
    // NoBackground (136, that is 128 + 8) lacks bit 16, so it counts as not monochrome, and
    // because it is not Day or MonoDay the face gets "night".
    m_monochrome = (mode & MonochromeBit) != 0;
    const bool day = mode == Day || mode == MonoDay;
    setFaceProperty("bgmode", day ? QStringLiteral("day") : QStringLiteral("night"));
}

void AbstractElement::setGeometry(int x, int y, int width, int height)
{
    if (!m_item)
        return;
    m_item->setPosition(QPointF(x, y));
    m_item->setSize(QSizeF(width, height));
}

void AbstractElement::setFaceProperty(const char *name, const QVariant &value)
{
    if (m_item)
        m_item->setProperty(name, value);
}

void mergeOptions(QVariantMap &options, const ElementConfig &config)
{
    // Only the keys already present in options are visited, so config can change values but never
    // adds keys.
    for (auto it = options.begin(); it != options.end(); ++it) {
        const auto found = config.constFind(it.key());
        if (found != config.cend())
            it.value() = found.value();
    }
}
