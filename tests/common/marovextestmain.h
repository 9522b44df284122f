#pragma once

#include "marovexapplication.h"

#include <QTest>

// QTEST_MAIN with Marovex's application object, so that code of pages and
// windows runs as it does in the program: every event as a run of the server
// session, refused once its page or server has gone.
#define MAROVEX_TEST_MAIN(TestObject)                                                                                  \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        MarovexApplication app(argc, argv);                                                                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
