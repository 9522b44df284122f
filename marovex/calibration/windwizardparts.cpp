/*
 * Builds the widgets the wind wizard pages share, most of them parented to the page so they go
 * away with it. pollValues hands every request to a new smallDataClient and connects a 200 ms
 * calibration timer to getServerData, so values are fetched repeatedly once the timer starts. The
 * other helpers set margins, fonts, word wrap, ranges and object names on grids, labels and
 * progress bars.
 */
#include "windwizardparts.h"

#include "calibrationclock.h"
#include "smalldataclient.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

namespace WindWizardParts {

smallDataClient *pollValues(QWidget *page, const QVector<ValueRequest> &requests)
{
    auto *client = new smallDataClient(page);
    for (const ValueRequest &request : requests)
        client->addValueRequest(request);
    CalibrationTimer *timer = CalibrationClock::createTimer(200, page);
    QObject::connect(timer, &CalibrationTimer::timeout, client, &smallDataClient::getServerData);
    timer->start();
    return client;
}

QGridLayout *grid(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(20, 20, 20, 20);
    return grid;
}

QLabel *helpText(QWidget *page, const QString &text)
{
    auto *help = new QLabel(text, page);
    help->setObjectName(QStringLiteral("helpText"));
    help->setWordWrap(true);
    return help;
}

QLabel *label(QWidget *page, const QString &text, const char *name)
{
    QFont font;
    font.setPixelSize(20);
    auto *label = new QLabel(text, page);
    label->setFont(font);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

QLabel *emptyRow(int height)
{
    // Created without a parent; adding it to a layout gives it its parent widget.
    auto *label = new QLabel;
    label->setMinimumHeight(height);
    return label;
}

QProgressBar *qualityBar(QWidget *page, const char *name)
{
    auto *bar = new QProgressBar(page);
    // The object name is required here, unlike for label, because the name pointer is used without
    // a null check.
    bar->setObjectName(QLatin1String(name));
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

} // namespace WindWizardParts
