/*
 * Tests ConfigSpinBox2 (integer) and ConfigDoubleSpinBox2 (decimal), each found through a field
 * named valueField and buttons named upButton and downButton, and ConfigLineEdit. Every test spies
 * on valueChangedName, whose first argument is the value text and second the editor's key, and
 * reports turns the spied calls into value texts, marking any call that carries another key. The
 * stepping tests press buttons through press and compare reports, value and shown text. Other
 * tests cover units, signal blocking, the read-only integer field, typed decimal input with its
 * validity and Return, arrows that grey out when the editor or its parent is disabled, and
 * line-edit reports.
 */
#include "marovextestmain.h"
#include "configdoublespinbox2.h"
#include "configlineedit.h"
#include "configspinbox2.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

// The integer and decimal step editors and the key line edit: what they show
// and what they report.
class tst_StepEditors : public QObject
{
    Q_OBJECT
private slots:
    void integerStepping_data();
    void integerStepping();
    void integerUnitAndValue();
    void integerFieldIsReadOnly();
    void decimalStepping_data();
    void decimalStepping();
    void decimalValueAndUnit();
    void decimalTyping_data();
    void decimalTyping();
    void disabledArrows_data();
    void disabledArrows();
    void lineEdit();
};

namespace {

// Finds the editor's text field by object name; null if no child has that name.
QLineEdit *field(QWidget *editor)
{
    return editor->findChild<QLineEdit *>(QStringLiteral("valueField"));
}

// Picks the up or the down button by object name.
QPushButton *button(QWidget *editor, bool up)
{
    return editor->findChild<QPushButton *>(up ? QStringLiteral("upButton") : QStringLiteral("downButton"));
}

// The reported value texts; every report must carry the editor's key.
QStringList reports(const QSignalSpy &spy, const QString &key)
{
    // A report with the wrong key adds a marker entry before its value, so a key mismatch shows up
    // as an extra element in the QCOMPARE.
    QStringList values;
    for (const QList<QVariant> &report : spy) {
        if (report.at(1).toString() != key)
            values << QStringLiteral("wrong key: ") + report.at(1).toString();
        values << report.at(0).toString();
    }
    return values;
}

void press(QWidget *editor, const QString &buttons)
{
    // Each 'u' clicks up and any other character clicks down, so "ud" is one up then one down.
    for (const QChar c : buttons)
        QTest::mouseClick(button(editor, c == QLatin1Char('u')), Qt::LeftButton);
}

// The darkest grey of a button's face: the arrow.
int arrowLightness(QPushButton *button)
{
    // Scans the grabbed image inside a 2-pixel margin to leave the button frame out; the result is
    // the lowest qGray value, from 0 black to 255 white, and stays 255 if no pixel is scanned.
    const QImage image = button->grab().toImage();
    int darkest = 255;
    for (int y = 2; y < image.height() - 2; ++y) {
        for (int x = 2; x < image.width() - 2; ++x)
            darkest = qMin(darkest, qGray(image.pixel(x, y)));
    }
    return darkest;
}

} // namespace

void tst_StepEditors::integerStepping_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("buttons"); // u up, d down
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<int>("result");

    // 8 + 3 = 11 would pass 10, so the click is refused outright instead of being clamped to 10,
    // and nothing is reported.
    QTest::newRow("up past the maximum refused") << 0 << 10 << 3 << 8 << "u" << QStringList {} << 8;
    // 8 - 3 = 5 lies inside the range and is reported.
    QTest::newRow("down") << 0 << 10 << 3 << 8 << "d" << QStringList {"5"} << 5;
    // 8 + 2 = 10 reaches the maximum and is allowed; the second up would give 12 and is refused.
    QTest::newRow("up to the maximum") << 0 << 10 << 2 << 8 << "uu" << QStringList {"10"} << 10;
    // 8 → 5 → 2, then 2 - 3 = -1 falls below the minimum 2, so the third down is refused.
    QTest::newRow("down to the minimum, then refused")
        << 2 << 10 << 3 << 8 << "ddd" << QStringList {"5", "2"} << 2;
    // The value 8 is kept even though it lies above the maximum 5; up moves further out and is
    // refused.
    QTest::newRow("range below the value: up refused") << 0 << 5 << 1 << 8 << "u" << QStringList {} << 8;
    // Down moves toward the range and is allowed, even while the value stays above the maximum: 7,
    // then 6.
    QTest::newRow("range below the value: down allowed")
        << 0 << 5 << 1 << 8 << "dd" << QStringList {"7", "6"} << 6;
    // Below the minimum 10, down moves further out and is refused.
    QTest::newRow("range above the value: down refused") << 10 << 20 << 1 << 8 << "d" << QStringList {} << 8;
    // 0 - 5 = -5 reaches the minimum; a second down to -10 is refused.
    QTest::newRow("negative range") << -5 << 0 << 5 << 0 << "dd" << QStringList {"-5"} << -5;
    // 1 + INT_MAX would overflow int; the step is refused and 1 is kept.
    QTest::newRow("near the int limit") << 0 << INT_MAX << INT_MAX << 1 << "u" << QStringList {} << 1;
}

void tst_StepEditors::integerStepping()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, step);
    QFETCH(int, value);
    QFETCH(QString, buttons);
    QFETCH(QStringList, reported);
    QFETCH(int, result);

    ConfigSpinBox2 editor(QStringLiteral("Damping"));
    // The value is set before the range, and the value check below shows that a later range leaves
    // it as it was.
    editor.setValue(value);
    editor.setRange(minimum, maximum);
    editor.setSingleStep(step);
    QCOMPARE(editor.value(), value); // the range neither clamps nor redraws
    QSignalSpy spy(&editor, &ConfigSpinBox2::valueChangedName);
    press(&editor, buttons);
    QCOMPARE(reports(spy, QStringLiteral("Damping")), reported);
    QCOMPARE(editor.value(), result);
    // The field shows the number, a space and the unit, which is empty here.
    QCOMPARE(field(&editor)->text(), QString::number(result) + QLatin1Char(' '));
}

void tst_StepEditors::integerUnitAndValue()
{
    ConfigSpinBox2 editor(QStringLiteral("Level"));
    // A new editor shows 0 followed by the space before its empty unit.
    QCOMPARE(field(&editor)->text(), QStringLiteral("0 "));
    QSignalSpy spy(&editor, &ConfigSpinBox2::valueChangedName);

    editor.setValue(40);
    editor.setUnit(QStringLiteral("%"));
    QCOMPARE(field(&editor)->text(), QStringLiteral("40 %"));
    editor.setUnit(QStringLiteral("RPM"));
    editor.setUnit(QStringLiteral("RPM")); // no change of the text: no report
    // Three reports of "40": setValue, then each unit change that alters the text (none → %, % →
    // RPM); the repeated RPM changes nothing.
    QCOMPARE(reports(spy, QStringLiteral("Level")), (QStringList {"40", "40", "40"}));

    spy.clear();
    {
        // While blocked, setValue still updates the text but emits nothing.
        const QSignalBlocker blocker(&editor);
        editor.setValue(55);
    }
    QCOMPARE(field(&editor)->text(), QStringLiteral("55 RPM"));
    QVERIFY(spy.isEmpty());
    // Setting the value already shown reports nothing, even though the previous set was never
    // reported.
    editor.setValue(55); // shown already
    QVERIFY(spy.isEmpty());
    // setValue accepts a value outside any range and reports it.
    editor.setValue(-3); // no range check
    QCOMPARE(reports(spy, QStringLiteral("Level")), QStringList {"-3"});

    spy.clear();
    // A string is reported as given without touching the value; the call with the number 12
    // reports nothing, and value stays -3.
    editor.valueChangeName(QStringLiteral("anything"));
    editor.valueChangeName(12);
    QCOMPARE(reports(spy, QStringLiteral("Level")), QStringList {"anything"});
    QCOMPARE(editor.value(), -3);
}

void tst_StepEditors::integerFieldIsReadOnly()
{
    ConfigSpinBox2 editor(QStringLiteral("Level"));
    editor.setValue(4);
    QSignalSpy spy(&editor, &ConfigSpinBox2::valueChangedName);
    // The read-only field ignores typed keys, so nothing changes and nothing is reported.
    QTest::keyClicks(field(&editor), QStringLiteral("9"));
    QCOMPARE(field(&editor)->text(), QStringLiteral("4 "));
    QVERIFY(spy.isEmpty());
    QVERIFY(field(&editor)->isReadOnly());
}

void tst_StepEditors::decimalStepping_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<QString>("shown");

    // Decimal values show with two decimals and the unit: 0.0 + 0.1 gives "0.10 m".
    QTest::newRow("one step up") << 0.0 << 10.0 << 0.1 << 0.0 << "u" << QStringList {"0.10"} << "0.10 m";
    // Three additions of 0.1 come out slightly above 0.3 in double arithmetic, yet the step to
    // 0.30 is allowed; the fourth up is refused.
    QTest::newRow("up to 0.30 of 0.3")
        << 0.0 << 0.3 << 0.1 << 0.0 << "uuuu" << QStringList {"0.10", "0.20", "0.30"} << "0.30 m";
    // Three subtractions of 0.1 from 0.3 land a hair below 0, yet the step to 0.00 is allowed; the
    // fourth down is refused.
    QTest::newRow("down to 0.00 of 0")
        << 0.0 << 0.3 << 0.1 << 0.3 << "dddd" << QStringList {"0.20", "0.10", "0.00"} << "0.00 m";
    // 0.9 + 0.25 = 1.15 passes the maximum 1.0, so the click is refused.
    QTest::newRow("past the maximum refused")
        << 0.0 << 1.0 << 0.25 << 0.9 << "u" << QStringList {} << "0.90 m";
    // 2.0 lies above the maximum 1.0: up is refused, and down to 1.50 moves toward the range and
    // is allowed.
    QTest::newRow("range below the value")
        << 0.0 << 1.0 << 0.5 << 2.0 << "ud" << QStringList {"1.50"} << "1.50 m";
    // 9.5 + 1.0 = 10.5 passes 10, so both ups are refused.
    QTest::newRow("default range and step")
        << 0.0 << 10.0 << 1.0 << 9.5 << "uu" << QStringList {} << "9.50 m";
}

void tst_StepEditors::decimalStepping()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, step);
    QFETCH(double, value);
    QFETCH(QString, buttons);
    QFETCH(QStringList, reported);
    QFETCH(QString, shown);

    ConfigDoubleSpinBox2 editor(QStringLiteral("Offset"));
    editor.setUnit(QStringLiteral("m"));
    editor.setRange(minimum, maximum);
    editor.setSingleStep(step);
    editor.setValue(value);
    QSignalSpy spy(&editor, &ConfigDoubleSpinBox2::valueChangedName);
    // valueEntered carries the same value and key arguments, which lets reports read it too.
    QSignalSpy entries(&editor, &ConfigDoubleSpinBox2::valueEntered);
    press(&editor, buttons);
    QCOMPARE(reports(spy, QStringLiteral("Offset")), reported);
    QCOMPARE(reports(entries, QStringLiteral("Offset")), reported); // each step is an entry
    QCOMPARE(field(&editor)->text(), shown);
}

void tst_StepEditors::decimalValueAndUnit()
{
    ConfigDoubleSpinBox2 editor(QStringLiteral("Offset"));
    // Before a unit is set, the decimal editor shows a bare 0 without decimals.
    QCOMPARE(field(&editor)->text(), QStringLiteral("0 "));
    QCOMPARE(editor.value(), 0.0);
    QSignalSpy spy(&editor, &ConfigDoubleSpinBox2::valueChangedName);

    editor.setUnit(QStringLiteral("m"));
    // Setting the first unit reports the value, now in two-decimal form.
    QCOMPARE(reports(spy, QStringLiteral("Offset")), QStringList {"0.00"});
    spy.clear();
    // Unlike the integer editor, setValue on the decimal editor reports nothing, even when the
    // text changes.
    editor.setValue(2.5);
    QCOMPARE(field(&editor)->text(), QStringLiteral("2.50 m"));
    QCOMPARE(editor.value(), 2.5);
    QVERIFY(spy.isEmpty());
    editor.setValue(42.0); // no range check
    QCOMPARE(field(&editor)->text(), QStringLiteral("42.00 m"));
    QVERIFY(spy.isEmpty());

    // As in the integer editor, a string is reported verbatim ("3.3", not "3.30"), the number 1.5
    // reports nothing, and value keeps 42.0.
    editor.valueChangeName(QStringLiteral("3.3"));
    editor.valueChangeName(1.5);
    QCOMPARE(reports(spy, QStringLiteral("Offset")), QStringList {"3.3"});
    QCOMPARE(editor.value(), 42.0);
}

void tst_StepEditors::decimalTyping_data()
{
    QTest::addColumn<QString>("typed"); // after selecting the whole field; \b is a backspace
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<QString>("shownWhileTyping");
    QTest::addColumn<bool>("invalid");
    QTest::addColumn<QString>("shownAfterReturn");
    QTest::addColumn<double>("value");
    QTest::addColumn<QStringList>("entered"); // once, when the typing ends

    // Range 0 to 10, 2.50 m before.
    QTest::newRow("number in range") << "1.5" << QStringList {"1.00", "1.00", "1.50"} << "1.5" << false
                                     << "1.5" << 1.5 << QStringList {"1.50"};
    // Each keystroke that leaves a number in range reports it with two decimals, repeats included:
    // "7", "7 " and "7 m" each report 7.00; a valid text stays as typed after Return.
    QTest::newRow("with the unit") << "7 m" << QStringList {"7.00", "7.00", "7.00"} << "7 m" << false << "7 m"
                                   << 7.0 << QStringList {"7.00"};
    // "1" reports 1.00 and "10" reports 10.00: the maximum itself is accepted.
    QTest::newRow("the maximum") << "10" << QStringList {"1.00", "10.00"} << "10" << false << "10" << 10.0
                                 << QStringList {"10.00"};
    // Text that is never a number reports nothing while typing, and Return brings back the old
    // text without a report.
    QTest::newRow("letters") << "ab" << QStringList {} << "ab" << true << "2.50 m" << 2.5 << QStringList {};
    // Invalid text at the end brings back the value from before the typing.
    QTest::newRow("number, then a letter")
        << "3x" << QStringList {"3.00", "2.50"} << "3x" << true << "2.50 m" << 2.5 << QStringList {};
    // "1" reports 1.00, "12" is out of range and reports nothing, and at Return the old 2.50 is
    // reported to undo the 1.00.
    QTest::newRow("above the range") << "12" << QStringList {"1.00", "2.50"} << "12" << true << "2.50 m"
                                     << 2.5 << QStringList {};
    // Neither "-" nor "-1" is in range, so nothing is reported while typing or at Return.
    QTest::newRow("below the range") << "-1" << QStringList {} << "-1" << true << "2.50 m" << 2.5
                                     << QStringList {};
    // A backspace over the selection empties the field, and empty text counts as invalid.
    QTest::newRow("emptied") << "\b" << QStringList {} << "" << true << "2.50 m" << 2.5 << QStringList {};
    // "12" is invalid, but the backspace back to "1" reports 1.00 again, and at Return that valid
    // text is kept and entered.
    QTest::newRow("mended by typing on")
        << "12\b" << QStringList {"1.00", "1.00"} << "1" << false << "1" << 1.0 << QStringList {"1.00"};
}

void tst_StepEditors::decimalTyping()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, reported);
    QFETCH(QString, shownWhileTyping);
    QFETCH(bool, invalid);
    QFETCH(QString, shownAfterReturn);
    QFETCH(double, value);
    QFETCH(QStringList, entered);

    ConfigDoubleSpinBox2 editor(QStringLiteral("Gain"));
    editor.setUnit(QStringLiteral("m"));
    editor.setValue(2.5);
    QLineEdit *line = field(&editor);
    QVERIFY(!line->isReadOnly());
    QSignalSpy spy(&editor, &ConfigDoubleSpinBox2::valueChangedName);
    QSignalSpy entries(&editor, &ConfigDoubleSpinBox2::valueEntered);

    // With the whole field selected, the first typed key replaces "2.50 m".
    line->selectAll();
    for (const QChar c : typed) {
        // A backspace in the row string is sent as the Backspace key; every other character is
        // typed on its own.
        if (c == QLatin1Char('\b'))
            QTest::keyClick(line, Qt::Key_Backspace);
        else
            QTest::keyClicks(line, QString(c));
    }
    QCOMPARE(line->text(), shownWhileTyping);
    // Invalid text is flagged both on the editor and as the dynamic property "invalid" on the
    // field.
    QCOMPARE(editor.hasInvalidText(), invalid);
    QCOMPARE(line->property("invalid").toBool(), invalid);

    // Return ends the editing: invalid text is reverted, valid text is entered once.
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(line->text(), shownAfterReturn);
    // After Return the editor never holds invalid text.
    QVERIFY(!editor.hasInvalidText());
    QCOMPARE(reports(spy, QStringLiteral("Gain")), reported);
    QCOMPARE(editor.value(), value);
    QCOMPARE(reports(entries, QStringLiteral("Gain")), entered);
    // A second end of editing enters nothing new.
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(reports(entries, QStringLiteral("Gain")), entered);
}

void tst_StepEditors::disabledArrows_data()
{
    // Rows choose the editor class and whether the editor itself or its parent page is disabled.
    QTest::addColumn<bool>("decimal");
    QTest::addColumn<bool>("byParent");
    QTest::newRow("integer, own setter") << false << false;
    QTest::newRow("integer, parent disabled") << false << true;
    QTest::newRow("decimal, own setter") << true << false;
    QTest::newRow("decimal, parent disabled") << true << true;
}

void tst_StepEditors::disabledArrows()
{
    QFETCH(bool, decimal);
    QFETCH(bool, byParent);

    QWidget page;
    // Parented to page, so page deletes the editor when the test ends.
    QWidget *editor = decimal ? static_cast<QWidget *>(new ConfigDoubleSpinBox2(QStringLiteral("K"), &page))
                              : static_cast<QWidget *>(new ConfigSpinBox2(QStringLiteral("K"), &page));
    // The string-based SIGNAL form connects through a plain QWidget pointer, whichever class the
    // row picks.
    QSignalSpy spy(editor, SIGNAL(valueChangedName(QString, QString)));
    page.show();
    // grab needs the window exposed to render real pixels for arrowLightness.
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    const auto setEnabled = [&](bool enabled) {
        // Calling through the concrete class picks that class's own setEnabled if it declares one,
        // instead of QWidget's.
        if (byParent)
            page.setEnabled(enabled);
        else if (decimal)
            static_cast<ConfigDoubleSpinBox2 *>(editor)->setEnabled(enabled);
        else
            static_cast<ConfigSpinBox2 *>(editor)->setEnabled(enabled);
    };

    // Each arrow image in the Qt resources must be 125×52 with an alpha channel and a transparent
    // top-left pixel.
    for (const char *name : {":/up_arrow_bl", ":/down_arrow_bl", ":/up_arrow", ":/down_arrow"}) {
        const QImage image(QString::fromLatin1(name));
        QCOMPARE(image.size(), QSize(125, 52));
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }
    // Enabled arrows must be dark: their darkest grey is below 100.
    for (const bool up : {true, false})
        QVERIFY2(arrowLightness(button(editor, up)) < 100, "dark arrows while enabled");

    setEnabled(false);
    // Disabled, the button itself is disabled and its arrow is light grey, above 150 but not all
    // white.
    for (const bool up : {true, false}) {
        QVERIFY(!button(editor, up)->isEnabled());
        const int lightness = arrowLightness(button(editor, up));
        QVERIFY2(lightness > 150 && lightness < 255, qPrintable(QString::number(lightness)));
    }
    // Clicks on disabled buttons report nothing.
    press(editor, QStringLiteral("ud"));
    QVERIFY(spy.isEmpty());

    // Re-enabling brings back dark arrows and working clicks: one up gives exactly one report.
    setEnabled(true);
    for (const bool up : {true, false})
        QVERIFY(arrowLightness(button(editor, up)) < 100);
    press(editor, QStringLiteral("u"));
    QCOMPARE(spy.size(), 1);
}

void tst_StepEditors::lineEdit()
{
    ConfigLineEdit edit(QStringLiteral("Name"));
    QSignalSpy spy(&edit, &ConfigLineEdit::valueChangedName);
    // Each typed key reports the whole text: M, Ma, Mas, Mast, then the backspace gives Mas.
    QTest::keyClicks(&edit, QStringLiteral("Mast"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // setText reports like typing, and setting the same text again reports nothing.
    edit.setText(QStringLiteral("Boom"));
    edit.setText(QStringLiteral("Boom")); // unchanged: no report
    {
        // While blocked, "Hidden" is not reported; clear then reports "" because it changes the
        // text from Hidden.
        const QSignalBlocker blocker(&edit);
        edit.setText(QStringLiteral("Hidden"));
    }
    edit.clear();
    QCOMPARE(reports(spy, QStringLiteral("Name")),
             (QStringList {"M", "Ma", "Mas", "Mast", "Mas", "Boom", ""}));
    // key returns the name given at construction.
    QCOMPARE(edit.key(), QStringLiteral("Name"));
}

MAROVEX_TEST_MAIN(tst_StepEditors)
#include "tst_stepeditors.moc"
