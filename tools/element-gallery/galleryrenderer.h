#pragma once

#include "gallerysamples.h"

#include <QImage>
#include <QQuickWidget>
#include <QSize>

#include <memory>

class AbstractElement;
class smallDataClient;

// Renders single elements headless: the instrument root in an offscreen
// widget the size of the element, the element placed on it, configured, put
// into a display mode and fed with the sample's values.
class GalleryRenderer
{
public:
    explicit GalleryRenderer(const QString &fontFamily);
    ~GalleryRenderer();

    QImage render(const GallerySample &sample, const QSize &size, int mode);

private:
    void feedSeries(const GallerySample &sample, AbstractElement *element);

    QQuickWidget m_view;
    std::unique_ptr<smallDataClient> m_client;
};
