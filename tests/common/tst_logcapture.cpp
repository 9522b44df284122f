/*
 * Checks that log captures nest: a warning given while an inner capture lives reaches both
 * captures, and the outer one keeps collecting before and after the inner one, in order.
 */
#include "logcapture.h"

#include <QTest>

class tst_LogCapture : public QObject
{
    Q_OBJECT

private slots:
    void nestedCapturesBothCollect();
};

void tst_LogCapture::nestedCapturesBothCollect()
{
    LogCapture outer;
    qWarning("before");
    {
        LogCapture inner;
        qWarning("inside");
        QCOMPARE(inner.lines(), QStringList {QStringLiteral("inside")});
    }
    qWarning("after");
    QCOMPARE(outer.lines(),
             (QStringList {QStringLiteral("before"), QStringLiteral("inside"), QStringLiteral("after")}));
}

QTEST_GUILESS_MAIN(tst_LogCapture)
#include "tst_logcapture.moc"
