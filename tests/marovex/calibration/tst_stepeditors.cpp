#include <QtTest>
class tst_Placeholder : public QObject { Q_OBJECT };
QTEST_APPLESS_MAIN(tst_Placeholder)
#include "tst_stepeditors.moc"
