#pragma once

#include "abstractelement.h"

// The picture element: one image from the server's media folder or from a
// URL, scaled to fit or stretched. The face loads the image itself and tries
// again while it cannot.
class Picture : public AbstractElement
{
    Q_OBJECT
public:
    explicit Picture(QObject *parent = nullptr);

    void configure(const ElementConfig &config, double textSizeFactor) override;
};
