/*
 * Runs the vtinterpolator QML test cases once the interpolator's QML type is registered.
 */
#include "vtinterpolator.h"

#include <QtQuickTest>

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable() { VtInterpolator::registerQmlType(); }
};

QUICK_TEST_MAIN_WITH_SETUP(vtinterpolator, Setup)

#include "tst_vtinterpolator_qml.moc"
