/*
 * Loads the screen list from the QML file, passes it the rows and the colour scheme, and forwards
 * the QML root's clicked and modechange signals as ElementSelected and ModeChanged.
 */
#include "screenselection.h"

#include "glasselresources.h"

#include <QDebug>
#include <QQuickItem>

ScreenSelection::ScreenSelection(const QList<QObject *> &screens, bool muromode, QWidget *parent)
    : QQuickWidget(parent)
{
    initGlasselResources();
    for (QObject *screen : screens)
        screen->setParent(this);

    setAttribute(Qt::WA_AcceptTouchEvents);
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    setSource(QUrl(QStringLiteral("qrc:/ScreenSelection.qml")));

    QQuickItem *root = rootObject();
    // If the QML fails to load, the widget stays empty and never emits either signal.
    if (!root) {
        qCritical() << "ScreenSelection: cannot load qrc:/ScreenSelection.qml:" << errors();
        return;
    }
    // Set before the connections: the switch taking its first state reports
    // nothing.
    root->setProperty("muromode", muromode);
    root->setProperty("screenList", QVariant::fromValue(screens));
    // White behind the QML in muro mode and black otherwise, so the area around the list matches
    // the scheme.
    setClearColor(muromode ? Qt::white : Qt::black);

    connect(root, SIGNAL(clicked(QString)), this, SIGNAL(ElementSelected(QString)));
    connect(root, SIGNAL(modechange(bool)), this, SIGNAL(ModeChanged(bool)));
}
