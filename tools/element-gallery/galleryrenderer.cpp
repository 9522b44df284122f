/*
 * Drives one element at a time through the instrument QML root, which sits in a single
 * QQuickWidget. render() resizes the widget, creates the element through the factory on the shared
 * data client, then configures it and applies its face properties. It then answers the client's
 * value requests from the sample and grabs the framebuffer. For history charts, feedSeries() runs
 * before those replies: it pushes each step of the series through the client's ServerValue signal
 * and invokes the sampling slot once per step. The client is reused across renders, so each render
 * clears its request list first. Both methods are synchronous and pump the event loop themselves.
 */
#include "galleryrenderer.h"

#include "abstractelement.h"
#include "backgroundmode.h"
#include "elementfactory.h"
#include "maininstrumentresources.h"
#include "smalldataclient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QQuickItem>
#include <QTimer>

#include <algorithm>

GalleryRenderer::GalleryRenderer(const QString &fontFamily)
    : m_client(std::make_unique<smallDataClient>())
{
    initMainInstrumentResources();
    registerElementTypes();
    // Nothing leaves the process: the samples are handed to the elements
    // through the channel's own signals.
    smallDataClient::setServerAddress(QHostAddress());
    // The root follows the widget's size, so resizing the widget in render() also sizes the root
    // to the requested picture.
    m_view.setResizeMode(QQuickWidget::SizeRootObjectToView);
    m_view.setSource(QUrl(QStringLiteral("qrc:/QML/instrument.qml")));
    if (QQuickItem *root = m_view.rootObject())
        root->setProperty("fontfamily", fontFamily);
    m_view.resize(256, 256);
    m_view.show();
}

GalleryRenderer::~GalleryRenderer() = default;

void GalleryRenderer::feedSeries(const GallerySample &sample, AbstractElement *element)
{
    // Monochrome displays show value elements, which sample nothing.
    if (sample.series.isEmpty() || !sample.samplingSlot
        || element->metaObject()->indexOfMethod(QByteArray(sample.samplingSlot) + "()") < 0)
        return;
    // The longest series sets the step count; a shorter one just stops being delivered once used
    // up, e.g. lengths 480 and 300 give 480 steps with the second id silent after step 299.
    int length = 0;
    for (const QVector<double> &values : sample.series)
        length = std::max(length, values.size());
    for (int i = 0; i < length; ++i) {
        // Requests are read again at every step. A requested id without a series gets an empty
        // vector from value() and is skipped, and every series value goes out with status 1.
        for (const ValueRequest &request : m_client->valueRequests()) {
            const QVector<double> values = sample.series.value(request.dataId);
            if (i < values.size())
                emit m_client->ServerValue(Response {request, 1, values.at(i)});
        }
        QMetaObject::invokeMethod(element, sample.samplingSlot);
    }
}

QImage GalleryRenderer::render(const GallerySample &sample, const QSize &size, int mode)
{
    QQuickItem *root = m_view.rootObject();
    if (!root)
        return QImage();

    m_view.resize(size);
    m_view.setClearColor((mode & LightSchemeBit) ? Qt::white : Qt::black);

    // Clearing here leaves only the requests that this render's element makes, so none from an
    // earlier element are answered.
    m_client->clearValueRequests();
    std::unique_ptr<AbstractElement> element(
        createElement(sample.type, (mode & MonochromeBit) != 0, m_client.get(), nullptr));
    element->createItem(m_view.engine(), root);
    if (!element->item())
        return QImage();
    element->updateFont();
    element->setGeometry(0, 0, size.width(), size.height());
    element->configure(sample.config, 1.0);
    for (auto it = sample.face.cbegin(); it != sample.face.cend(); ++it)
        element->item()->setProperty(it.key().toUtf8().constData(), it.value());
    element->item()->setParentItem(root);
    element->item()->setVisible(true);
    element->setBackground(mode);
    // What the element posts from configure (a history fetch) runs now.
    QCoreApplication::processEvents();
    feedSeries(sample, element.get());

    ResponseValues reply;
    // Each reply is emitted on its own and then the whole batch once more through dataReceived;
    // requested ids the sample has no value for get nothing.
    for (const ValueRequest &request : m_client->valueRequests()) {
        const auto it = sample.values.constFind(request.dataId);
        if (it == sample.values.cend())
            continue;
        reply.append(Response {request, it->status, it->value});
        emit m_client->ServerValue(reply.last());
    }
    emit m_client->dataReceived(reply);

    QCoreApplication::processEvents();
    // A local event loop runs for settleMs so animations and canvases progress before the grab,
    // then the single-shot timer quits it.
    if (sample.settleMs > 0) {
        QEventLoop settling;
        QTimer::singleShot(sample.settleMs, &settling, &QEventLoop::quit);
        settling.exec();
    }
    QImage image = m_view.grabFramebuffer();
    // Detaching the item before the element goes out of scope leaves the root with no child from
    // this render when the next one places its element.
    element->item()->setParentItem(nullptr);
    return image;
}
