/*
 * Maps 64-bit byte counts onto a QProgressBar's int range and resets the bar afterwards.
 */
#include "transferprogress.h"

#include <QProgressBar>

#include <algorithm>
#include <limits>

void showTransferProgress(QProgressBar *bar, qint64 done, qint64 total)
{
    bar->setTextVisible(true);
    if (total <= 0) {
        bar->setRange(0, 0);
        return;
    }
    // Takes the smallest shift that fits: a total of 5,000,000,000 needs shift 2, giving maximum
    // 1,250,000,000.
    int shift = 0;
    while ((total >> shift) > std::numeric_limits<int>::max())
        ++shift;
    const int maximum = int(total >> shift);
    bar->setRange(0, maximum);
    bar->setValue(int(std::clamp<qint64>(done >> shift, 0, maximum)));
}

void clearTransferProgress(QProgressBar *bar)
{
    bar->setRange(0, 100);
    bar->reset();
    bar->setTextVisible(false);
}
