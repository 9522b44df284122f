/*
 * Builds the setup overlay's labels, fills position and location from the server's
 * getInstrumentData record for this serial, and places every label in proportion to the widget's
 * size on each resize. refresh can be called again at any time to read the record anew.
 */
#include "setuphelpscreen.h"

#include "autosizedlabel.h"
#include "serverinterface.h"

#include <QCoreApplication>
#include <QLabel>
#include <QResizeEvent>
#include <QVariantMap>

SetupHelpScreen::SetupHelpScreen(const QString &serial, QWidget *parent)
    : QWidget(parent)
    , m_serial(serial)
{
    setObjectName(QStringLiteral("setupHelp"));
    // Takes the parent's size at once so the overlay covers it before any layout pass.
    if (parent)
        resize(parent->size());
    setAutoFillBackground(true);

    // Later children lie above earlier ones.
    m_frame = new QLabel(this);
    // The frame is created first, so it lies beneath the labels and draws the black bordered box
    // behind position and location.
    m_frame->setStyleSheet(QStringLiteral("QWidget { font: bold 300px; color: white; background: black; "
                                          "border: 5px solid #A9A9A9; border-radius: 6px; border-style: outset; }"));
    m_positionLabel = new AutoSizedLabel(QString(), this);
    m_positionLabel->setObjectName(QStringLiteral("positionLabel"));
    m_positionLabel->setFactor(0.9);
    m_locationLabel = new AutoSizedLabel(QString(), this);
    m_locationLabel->setObjectName(QStringLiteral("locationLabel"));
    m_locationLabel->setFactor(0.8);
    m_serialLabel = new AutoSizedLabel(serial, this);
    m_serialLabel->setObjectName(QStringLiteral("serialLabel"));
    m_serialLabel->setColour(QColor(QStringLiteral("green")));
    m_versionLabel = new QLabel(QStringLiteral("v") + QCoreApplication::applicationVersion(), this);
    m_versionLabel->setObjectName(QStringLiteral("versionLabel"));
    m_versionLabel->setTextFormat(Qt::PlainText);
    m_versionLabel->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    m_versionLabel->setStyleSheet(QStringLiteral("QLabel { color: #BEBEBE; font-size: 21px; }"));

    refresh();
}

void SetupHelpScreen::refresh()
{
    const QVariantMap record
        = ServerInterface::callServer("getInstrumentData", {{QStringLiteral("serial"), m_serial}}).toMap();
    // A missing or non-numeric Position shows as 0, since toInt yields 0.
    m_positionLabel->setText(QString::number(record.value(QStringLiteral("Position")).toInt()));
    const QString location = record.value(QStringLiteral("Location")).toString();
    // An empty or missing location shows a prompt instead of a blank line.
    m_locationLabel->setText(location.isEmpty() ? QStringLiteral("(set location)") : location);
    m_positionLabel->update();
    m_locationLabel->update();
}

void SetupHelpScreen::resizeEvent(QResizeEvent *event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    // The frame takes the top three quarters and the serial the last quarter. For 800x600: frame
    // 0,0,800,450; position 5,5,790,290; location 5,300,790,140; serial 0,450,800,150; version at
    // 6,564.
    m_frame->setGeometry(0, 0, w, int(0.75 * h));
    m_positionLabel->setGeometry(5, 5, w - 10, int(0.5 * h - 10));
    m_locationLabel->setGeometry(5, int(0.5 * h), w - 10, int(0.25 * h - 10));
    m_serialLabel->setGeometry(0, int(0.75 * h), w, int(0.25 * h));
    m_versionLabel->setGeometry(6, h - 36, w, 30);
    QWidget::resizeEvent(event);
}
