#pragma once

#include <QtGlobal>

class QProgressBar;

// Shows bytes done of a total on a bar whose range is 32-bit: a total beyond
// that is shown in coarser steps, and an unknown total (0 or less) as a busy
// bar, so the maximum never turns negative.
void showTransferProgress(QProgressBar *bar, qint64 done, qint64 total);

// Back to an empty bar without text, whatever range it had.
void clearTransferProgress(QProgressBar *bar);
