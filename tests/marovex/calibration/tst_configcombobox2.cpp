/*
 * Tests that ConfigComboBox2 reports each change of its current entry through valueChangedIndex,
 * valueChangedName and valueChanged, always in that order. The change can come from setters, keys,
 * the mouse wheel, the popup, clear, removal, insertion or a direct valueChange call. Each data
 * row pairs a function applied to a fresh box from makeBox with the trace lines it should produce.
 * trace connects lambdas that format every signal through SignalTrace, and a LogCapture gathers
 * the lines for comparison. Rows with an empty list check that nothing is reported when the
 * current entry stays the same or signals are blocked.
 */
#include "marovextestmain.h"
#include "configcombobox2.h"

#include "logcapture.h"
#include "signaltrace.h"

#include <QAbstractItemView>
#include <QWheelEvent>
#include <QSignalBlocker>
#include <QTest>

#include <functional>
#include <memory>

using Change = std::function<void(ConfigComboBox2 &)>;
// Registering the std::function type lets QTest store it in a data column.
Q_DECLARE_METATYPE(Change)

// The plain key combo box reports every change of its current entry in three
// forms, in order.
class tst_ConfigComboBox2 : public QObject
{
    Q_OBJECT
private slots:
    void changes_data();
    void changes();
    void laterReceiverSeesNothingEarlier();
};

namespace {

// Entries: "Alpha" (int 1), "Beta" (text "b"), "Gamma" (no data); "Beta" current.
std::unique_ptr<ConfigComboBox2> makeBox()
{
    auto box = std::make_unique<ConfigComboBox2>(QStringLiteral("Mode"));
    box->addItem(QStringLiteral("Alpha"), 1);
    box->addItem(QStringLiteral("Beta"), QStringLiteral("b"));
    box->addItem(QStringLiteral("Gamma"));
    // Beta is made current before any receiver is connected, so this change is not traced; being
    // in the middle, both up and down keys can move away from it.
    box->setCurrentIndex(1);
    return box;
}

void trace(ConfigComboBox2 *box, QObject *context)
{
    QObject::connect(box, &ConfigComboBox2::valueChangedIndex, context, [](const QString &key, int index) {
        SignalTrace::trace(QStringLiteral("index '%1' %2").arg(key).arg(index));
    });
    QObject::connect(box, &ConfigComboBox2::valueChangedName, context,
                     [](const QString &text, const QString &key) {
                         SignalTrace::trace(QStringLiteral("name '%1' '%2'").arg(text, key));
                     });
    QObject::connect(
        box, &ConfigComboBox2::valueChanged, context, [](const QString &key, const QVariant &data) {
            SignalTrace::trace(QStringLiteral("value '%1' %2").arg(key, SignalTrace::variantText(data)));
        });
}

// One notch of the mouse wheel over the box (negative: down, to the next entry).
void wheel(ConfigComboBox2 &box, int notches)
{
    const QPoint at = box.rect().center();
    // 120 is the angle delta of one standard wheel notch; a positive delta moves up to the
    // previous entry.
    QWheelEvent event(at, box.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&box, &event);
}

} // namespace

void tst_ConfigComboBox2::changes_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("trace");

    // Expected lines when Alpha becomes current: index 0, its text, and its int data 1.
    const QStringList toAlpha {"index 'Mode' 0", "name 'Alpha' 'Mode'", "value 'Mode' int 1"};
    // Gamma was added without data, so valueChanged carries an invalid QVariant.
    const QStringList toGamma {"index 'Mode' 2", "name 'Gamma' 'Mode'", "value 'Mode' invalid"};

    QTest::newRow("setCurrentIndex") << Change([](ConfigComboBox2 &box) { box.setCurrentIndex(0); })
                                     << toAlpha;
    QTest::newRow("entry without data")
        << Change([](ConfigComboBox2 &box) { box.setCurrentIndex(2); }) << toGamma;
    QTest::newRow("key down") << Change([](ConfigComboBox2 &box) { QTest::keyClick(&box, Qt::Key_Down); })
                              << toGamma;
    QTest::newRow("key up") << Change([](ConfigComboBox2 &box) { QTest::keyClick(&box, Qt::Key_Up); })
                            << toAlpha;
    QTest::newRow("key Home") << Change([](ConfigComboBox2 &box) { QTest::keyClick(&box, Qt::Key_Home); })
                              << toAlpha;
    QTest::newRow("mouse wheel down") << Change([](ConfigComboBox2 &box) { wheel(box, -1); }) << toGamma;
    QTest::newRow("mouse wheel up") << Change([](ConfigComboBox2 &box) { wheel(box, 1); }) << toAlpha;
    // F4 opens the popup; QTRY_VERIFY waits until the view is shown or hidden, and Up then Return
    // picks Alpha from the list.
    QTest::newRow("popup by keys") << Change([](ConfigComboBox2 &box) {
        box.show();
        QTest::keyClick(&box, Qt::Key_F4);
        QTRY_VERIFY(box.view()->isVisible());
        QTest::keyClick(box.view(), Qt::Key_Up);
        QTest::keyClick(box.view(), Qt::Key_Return);
        QTRY_VERIFY(!box.view()->isVisible());
    }) << toAlpha;
    // Choosing the current entry again, by index or by its text, must report nothing.
    QTest::newRow("current entry again")
        << Change([](ConfigComboBox2 &box) { box.setCurrentIndex(1); }) << QStringList {};
    QTest::newRow("text of the current entry")
        << Change([](ConfigComboBox2 &box) { box.setCurrentText(QStringLiteral("Beta")); }) << QStringList {};
    // Clearing leaves no current entry: index -1, empty text and invalid data.
    QTest::newRow("clear") << Change([](ConfigComboBox2 &box) { box.clear(); })
                           << QStringList {"index 'Mode' -1", "name '' 'Mode'", "value 'Mode' invalid"};
    // After clear the first added entry becomes current and is reported; adding Two does not
    // change the current entry, so nothing follows.
    QTest::newRow("clear and fill") << Change([](ConfigComboBox2 &box) {
        box.clear();
        box.addItem(QStringLiteral("One"), 1.5);
        box.addItem(QStringLiteral("Two"), 2);
    }) << QStringList {"index 'Mode' -1", "name '' 'Mode'",    "value 'Mode' invalid",
                       "index 'Mode' 0",  "name 'One' 'Mode'", "value 'Mode' double 1.5"};
    // Removing Beta makes Gamma current, and Gamma moves from index 2 to index 1.
    QTest::newRow("remove the current entry")
        << Change([](ConfigComboBox2 &box) { box.removeItem(1); })
        << QStringList {"index 'Mode' 1", "name 'Gamma' 'Mode'", "value 'Mode' invalid"};
    // Beta stays current but moves to index 2, and all three signals still fire with Beta's data.
    QTest::newRow("insert before the current entry")
        << Change([](ConfigComboBox2 &box) { box.insertItem(0, QStringLiteral("Zero"), 0); })
        << QStringList {"index 'Mode' 2", "name 'Beta' 'Mode'", "value 'Mode' QString b"};
    // The blocker silences the box until the lambda ends, so neither change is reported.
    QTest::newRow("blocked signals") << Change([](ConfigComboBox2 &box) {
        const QSignalBlocker blocker(&box);
        box.setCurrentIndex(0);
        box.clear();
    }) << QStringList {};
    // A direct call reports the same three lines as a change to index 0.
    QTest::newRow("slot called directly")
        << Change([](ConfigComboBox2 &box) { box.valueChange(0); }) << toAlpha;
}

void tst_ConfigComboBox2::changes()
{
    QFETCH(Change, change);
    QFETCH(QStringList, trace);

    const auto box = makeBox();
    ::trace(box.get(), this);
    // The capture begins after makeBox and the connections, so it holds only the lines from
    // change.
    const LogCapture log;
    change(*box);
    QCOMPARE(SignalTrace::lines(log), trace);
}

void tst_ConfigComboBox2::laterReceiverSeesNothingEarlier()
{
    const LogCapture log;
    auto box = std::make_unique<ConfigComboBox2>(QStringLiteral("Mode"));
    // Receivers connected after this point do not get the earlier change replayed.
    box->addItem(QStringLiteral("Alpha"), 1); // becomes current: reported to no one
    ::trace(box.get(), this);
    QVERIFY(SignalTrace::lines(log).isEmpty());
    QCOMPARE(box->key(), QStringLiteral("Mode"));
}

MAROVEX_TEST_MAIN(tst_ConfigComboBox2)
#include "tst_configcombobox2.moc"
