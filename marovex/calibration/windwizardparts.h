#pragma once

#include "valuerequest.h"

#include <QString>
#include <QVector>

class CalibrationTimer;
class QGridLayout;
class QLabel;
class QProgressBar;
class QWidget;
class smallDataClient;

// The pieces the wind offset wizards' pages are built of.
namespace WindWizardParts {

// The page's live-value client with the requests in order, polled every
// 200 ms for the page's life by a timer of the calibration clock.
smallDataClient *pollValues(QWidget *page, const QVector<ValueRequest> &requests);
// The page's grid, 20 pixels from every edge.
QGridLayout *grid(QWidget *page);
// The help text at the top, word-wrapped.
QLabel *helpText(QWidget *page, const QString &text);
// A label in the pages' 20-pixel font; the name is its objectName.
QLabel *label(QWidget *page, const QString &text, const char *name = nullptr);
// An empty row of that height.
QLabel *emptyRow(int height);
// A quality bar: 0 to 100, starting at 0.
QProgressBar *qualityBar(QWidget *page, const char *name);

} // namespace WindWizardParts
