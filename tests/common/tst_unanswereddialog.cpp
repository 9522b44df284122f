/*
 * Shows a modal message box under an UnansweredDialogGuard with a 300 ms limit and a report that
 * collects texts instead of failing the test, once with no one to answer the box and once with a
 * MessageBoxCatcher answering it.
 */
#include "messageboxcatcher.h"
#include "unanswereddialog.h"

#include <QMessageBox>
#include <QTest>

#include <memory>

class tst_UnansweredDialog : public QObject
{
    Q_OBJECT
private slots:
    void modalBox_data();
    void modalBox();
};

void tst_UnansweredDialog::modalBox_data()
{
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QStringList>("reported");
    QTest::newRow("nobody answers")
        << false
        << QStringList {
               QStringLiteral("a modal dialog nobody answered for 300 ms was closed: Error: Log error")};
    QTest::newRow("the test answers") << true << QStringList();
}

// A box shown in the code under test returns either way; only the one left
// open is reported.
void tst_UnansweredDialog::modalBox()
{
    QFETCH(bool, answered);
    QFETCH(QStringList, reported);
    QStringList reports;
    // The guard polls every qMin(300 / 4, 250) = 75 ms: it notes the box on one tick and rejects
    // it on the first tick at least 300 ms later, so exec() returns in both rows.
    UnansweredDialogGuard guard(300, [&reports](const QString &text) { reports << text; });
    std::unique_ptr<MessageBoxCatcher> catcher;
    if (answered)
        catcher = std::make_unique<MessageBoxCatcher>();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Log error"),
                    QMessageBox::Cancel);
    box.exec();
    QCOMPARE(reports, reported);
}

QTEST_MAIN(tst_UnansweredDialog)
#include "tst_unanswereddialog.moc"
