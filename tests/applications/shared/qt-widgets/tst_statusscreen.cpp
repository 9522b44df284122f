/*
 * Exercises StatusScreen and its pages: a connection page with the status text and version, and
 * pages 1 to 3, each embedding a QMessageBox warning drawn inside the page. A bottom bar holding
 * the demo button lies above them. The helpers reach a warning's box and Close button by page
 * index through findChild, which returns the first QMessageBox under that page. initTestCase must
 * run first, because the version label and a warning text read the application name and version.
 * The last test drives OverlayDialogBox alone, checking that it adopts its dialog and forwards the
 * dialog's result signals.
 */
#include "overlaydialogbox.h"
#include "statusscreen.h"
#include "wordmark.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// The status screen's pages, texts and sizes, and the overlay box that embeds
// its warnings.
class tst_StatusScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void freshScreen();
    void connectionTexts_data();
    void connectionTexts();
    void warningPagesAndBack();
    void demoButtonOverWarning();
    void closeOnWarningClosesOnce_data();
    void closeOnWarningClosesOnce();
    void resizePlacesLogoAndBar();
    void logoSpellsTheName_data();
    void logoSpellsTheName();
    void overlayPassesSignals();

private:
    static QMessageBox *warningBox(StatusScreen &screen, int page);
    static QPushButton *closeButton(StatusScreen &screen, int page);
};

void tst_StatusScreen::initTestCase()
{
    // These are set before any screen is built. freshScreen expects the version label to read v
    // followed by this version, and the first warning to begin with this name.
    QCoreApplication::setApplicationName(QStringLiteral("Glassel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.6.0"));
}

QMessageBox *tst_StatusScreen::warningBox(StatusScreen &screen, int page)
{
    QWidget *overlay = screen.page(page);
    // Returns null when page() has no widget for the index, so callers can test the result before
    // using it.
    return overlay ? overlay->findChild<QMessageBox *>() : nullptr;
}

QPushButton *tst_StatusScreen::closeButton(StatusScreen &screen, int page)
{
    QMessageBox *box = warningBox(screen, page);
    // Null if there is no box or no Close button, or if the button is not a QPushButton.
    // closeOnWarningClosesOnce verifies the result before clicking.
    return box ? qobject_cast<QPushButton *>(box->button(QMessageBox::Close)) : nullptr;
}

void tst_StatusScreen::freshScreen()
{
    StatusScreen screen;
    screen.show();
    QCOMPARE(screen.currentPage(), int(StatusScreen::ConnectionPage));
    QCOMPARE(screen.statusText(), QStringLiteral("Connecting...\n"));
    QVERIFY(!screen.isDemoButtonShown());
    QCOMPARE(screen.versionLabel()->text(), QStringLiteral("v3.6.0"));
    QCOMPARE(screen.versionLabel()->font().pixelSize(), 17);
    QCOMPARE(screen.demoButton()->text(), QStringLiteral("Start Demo"));
    QCOMPARE(screen.demoButton()->size(), QSize(200, 50));

    // The warning texts name the running program; the boxes have one Close button.
    QCOMPARE(screen.findChildren<QMessageBox *>().size(), 3);
    // Pages 1, 2 and 3 are the protocol, multiple-servers and incompatible-device warnings, as in
    // the rows of closeOnWarningClosesOnce_data, so boxes.at(1) is the multiple-servers box.
    const QList<QMessageBox *> boxes {warningBox(screen, 1), warningBox(screen, 2), warningBox(screen, 3)};
    QVERIFY(boxes.at(0)->text().startsWith(
        QLatin1String("<span style=\"color:#f66\">Glassel is not compatible with<br />")));
    QVERIFY(boxes.at(2)->text().startsWith(QLatin1String("<span style=\"color:#f66\">Incompatible Veltora")));
    QCOMPARE(boxes.at(1)->text(),
             QStringLiteral("<span style=\"color:#f66\">Multiple servers detected.</span>"
                            "<br /><br />Run Servaro<br />to select one server."));
    for (QMessageBox *box : boxes) {
        QCOMPARE(box->windowTitle(), QStringLiteral("Warning"));
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Close));
        QVERIFY(!box->isWindow()); // drawn inside the page, not as a window
    }
}

void tst_StatusScreen::connectionTexts_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("text");
    QTest::newRow("local network")
        << "displayLocalNetworkWarning"
        << "<span style=\"color:#f66\">No local network available.</span><br /><br />"
           "Connect via Wifi or Ethernet to <br />find your Veltora system.";
    QTest::newRow("timeout") << "displayTimeoutWarning"
                             << "Connecting...<br /><br /><span style=\"color:#f66\">No Veltora server "
                                "found.</span><br />Check the network you are in.";
}

void tst_StatusScreen::connectionTexts()
{
    QFETCH(QString, slot);
    QFETCH(QString, text);
    StatusScreen screen;
    // The slot is called by its name string. Each name in the data table must therefore stay a
    // slot or invokable method of StatusScreen, or invokeMethod returns false.
    QVERIFY(QMetaObject::invokeMethod(&screen, slot.toLatin1().constData()));
    QCOMPARE(screen.currentPage(), int(StatusScreen::ConnectionPage));
    QCOMPARE(screen.statusText(), text);
    // displayDefault restores the plain connecting text, including its trailing newline.
    screen.displayDefault();
    QCOMPARE(screen.statusText(), QStringLiteral("Connecting...\n"));
}

void tst_StatusScreen::warningPagesAndBack()
{
    StatusScreen screen;
    // The timeout text set here must still be present after the three warning pages, which change
    // only the current page.
    screen.displayTimeoutWarning();
    screen.displayMultipleServersWarning();
    QCOMPARE(screen.currentPage(), int(StatusScreen::MultipleServersPage));
    screen.displayServerProtocolWarning();
    QCOMPARE(screen.currentPage(), int(StatusScreen::ProtocolWarningPage));
    screen.displayIncompatibleDeviceWarning();
    QCOMPARE(screen.currentPage(), int(StatusScreen::IncompatibleDevicePage));
    // The warning pages leave the connection text alone.
    QVERIFY(screen.statusText().contains(QLatin1String("No Veltora server found.")));

    screen.displayDefault();
    QCOMPARE(screen.currentPage(), int(StatusScreen::ConnectionPage));
    screen.displayMultipleServersWarning();
    QCOMPARE(screen.currentPage(), int(StatusScreen::MultipleServersPage));
    // Returning to the same warning after the connection page leaves its Close button enabled.
    QVERIFY(closeButton(screen, 2)->isEnabled());
}

void tst_StatusScreen::demoButtonOverWarning()
{
    StatusScreen screen;
    screen.resize(800, 600);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    screen.displayMultipleServersWarning();
    screen.showDemoButton(true);
    QVERIFY(screen.isDemoButtonShown());
    QTRY_VERIFY(screen.demoButton()->isVisible());
    // The bottom bar lies above the warning page.
    const QWidget *top = screen.childAt(screen.bottomBar()->geometry().center());
    QVERIFY(top == screen.bottomBar() || screen.bottomBar()->isAncestorOf(top));

    QSignalSpy demo(&screen, &StatusScreen::startDemoMode);
    QTest::mousePress(screen.demoButton(), Qt::LeftButton); // pressed, not clicked
    QCOMPARE(demo.count(), 1);
    // The release must not emit a second time, so startDemoMode fires on the press alone.
    QTest::mouseRelease(screen.demoButton(), Qt::LeftButton);
    QCOMPARE(demo.count(), 1);

    screen.showDemoButton(false);
    QVERIFY(!screen.isDemoButtonShown());
}

void tst_StatusScreen::closeOnWarningClosesOnce_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("protocol") << 1;
    QTest::newRow("multiple servers") << 2;
    QTest::newRow("incompatible device") << 3;
}

void tst_StatusScreen::closeOnWarningClosesOnce()
{
    QFETCH(int, page);
    StatusScreen screen;
    screen.show();
    // A single click on the page's Close button must give exactly one closeApplication emission.
    QSignalSpy close(&screen, &StatusScreen::closeApplication);
    QPushButton *button = closeButton(screen, page);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(close.count(), 1);
}

void tst_StatusScreen::resizePlacesLogoAndBar()
{
    StatusScreen screen;
    screen.resize(1000, 500);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QCOMPARE(screen.logoButton()->iconSize(), QSize(700, 150));
    // For a 1000 by 500 window, the bar spans the full width and ends at the bottom edge: 420 plus
    // 80 is 500.
    QCOMPARE(screen.bottomBar()->geometry(), QRect(0, 420, 1000, 80));
    QVERIFY(!screen.logoButton()->icon().isNull());
}

void tst_StatusScreen::logoSpellsTheName_data()
{
    QTest::addColumn<QString>("resource");
    QTest::newRow("night") << QStringLiteral(":/images/logo.png");
    QTest::newRow("day") << QStringLiteral(":/images/logo_day.png");
    QTest::newRow("glassel") << QStringLiteral(":/icons/Veltora_logo.png");
}

// The word mark right of the sail reads "VELTORA": seven letters.
void tst_StatusScreen::logoSpellsTheName()
{
    QFETCH(QString, resource);
    const QImage logo(resource);
    QCOMPARE(logo.size(), QSize(800, 240));
    // The rectangle runs from x 280 to the image's right edge at 800 (280 plus 520) and from y 60
    // to 190.
    QCOMPARE(wordMarkLetters(logo, QRect(280, 60, 520, 130)), 7);
}

void tst_StatusScreen::overlayPassesSignals()
{
    QWidget page;
    auto *dialog = new QDialog;
    // The box has page as its parent and, as checked below, becomes the dialog's parent, so
    // destroying page at the end of the test frees both.
    auto *box = new OverlayDialogBox(dialog, &page);
    QSignalSpy accepted(box, &OverlayDialogBox::accepted);
    QSignalSpy rejected(box, &OverlayDialogBox::rejected);
    QSignalSpy finished(box, &OverlayDialogBox::finished);
    page.show();
    QVERIFY(box->isVisible());
    QCOMPARE(dialog->parentWidget(), box);
    // The box gives the dialog's labels a font size through its style sheet.
    QVERIFY(dialog->styleSheet().contains(QLatin1String("QLabel { font-size:22px; }")));

    dialog->accept();
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(finished.count(), 1);
    // finished carries the dialog's result code as its first argument, here QDialog::Accepted.
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    QVERIFY(!box->isVisible()); // hides itself when the dialog ends

    // Shown again because the accept above hid it. The reject then produces the second finished
    // emission.
    box->show();
    dialog->reject();
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(finished.count(), 2);
}

// QTEST_MAIN creates a QApplication here, which the widgets under test need.
QTEST_MAIN(tst_StatusScreen)
#include "tst_statusscreen.moc"
