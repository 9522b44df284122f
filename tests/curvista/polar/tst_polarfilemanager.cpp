/*
 * Drives the polar set manager window through its own widgets against a fresh test database for
 * each test function, and checks both what the widgets show and what the file holds afterwards.
 * init seeds the sets every test starts from. Each test calls open before using a widget pointer,
 * because only open sets them. cleanup destroys the window before the file it was built on.
 * Message boxes are answered by a ModalScript filled before the action that raises them, and
 * comparing the file's bytes shows that a refused or cancelled action wrote nothing.
 */
#include "modalscript.h"
#include "polarmanager.h"
#include "polartestfile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

class tst_PolarFileManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsTheSetsByName();
    void addTakesAFreeName();
    void renameByKeys();
    void refusedRenames_data();
    void refusedRenames();
    void unchangedNameWritesNothing();
    void removeAsksFirst_data();
    void removeAsksFirst();
    void removeAfterEditingRemovesTheEditedSet();
    void removingTheLastSet();

private:
    void open();
    QStringList comboItems() const;

    std::unique_ptr<PolarTestFile> m_file;
    std::unique_ptr<PolarManager> m_manager;
    // Children of m_manager, found by object name in open(); they are null before open() and must
    // not be used after cleanup() resets the manager.
    QComboBox *m_combo = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
};

void tst_PolarFileManager::init()
{
    // BestPerf (1, active), Genoa (2) with a point and a sample, Code0 (3)
    // with a point.
    m_file = std::make_unique<PolarTestFile>();
    QVERIFY(m_file->exec("INSERT INTO Sail (name) VALUES ('Genoa');"
                         "INSERT INTO Sail (name) VALUES ('Code0');"
                         "INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (2, 6, 45, 5.1);"
                         "INSERT INTO SampleData (sailId, tws, twa, boatspeed) VALUES (2, 6, 45, 5.0);"
                         "INSERT INTO PolarData (sailId, tws, twa, boatspeed) VALUES (3, 6, 45, 5.3);"));
}

void tst_PolarFileManager::cleanup()
{
    // The manager was built on a pointer to m_file->db, so it is destroyed while that database
    // still exists.
    m_manager.reset();
    m_file.reset();
}

void tst_PolarFileManager::open()
{
    m_manager = std::make_unique<PolarManager>(&m_file->db);
    m_manager->show();
    m_manager->activateWindow();
    // Waiting until the window is active lets the key clicks and focus changes the tests send
    // reach its widgets.
    QVERIFY(QTest::qWaitForWindowActive(m_manager.get()));
    m_combo = m_manager->findChild<QComboBox *>("setCombo");
    m_name = m_manager->findChild<QLineEdit *>("nameEdit");
    m_add = m_manager->findChild<QPushButton *>("addButton");
    m_remove = m_manager->findChild<QPushButton *>("removeButton");
    QVERIFY(m_combo && m_name && m_add && m_remove);
}

QStringList tst_PolarFileManager::comboItems() const
{
    QStringList items;
    for (int i = 0; i < m_combo->count(); ++i)
        items << QString("%1=%2").arg(m_combo->itemText(i)).arg(m_combo->itemData(i).toInt());
    return items;
}

void tst_PolarFileManager::showsTheSetsByName()
{
    open();
    // Items are sorted by name, not by id: Code0 (3) comes before Genoa (2).
    QCOMPARE(comboItems(), (QStringList {"BestPerf=1", "Code0=3", "Genoa=2"}));
    QCOMPARE(m_combo->currentText(), QString("BestPerf"));
    QCOMPARE(m_name->text(), QString("BestPerf"));
    QCOMPARE(m_combo->styleSheet(), QString("QComboBox { font-size:14pt; }"));
    QCOMPARE(m_name->styleSheet(), QString("QLineEdit { font-size:14pt; }"));
    // Both buttons are icon-only at 28 by 28 pixels; the resource icons are also loaded directly
    // below, so a missing image fails on a line of its own.
    for (QPushButton *button : {m_add, m_remove}) {
        QVERIFY(button->text().isEmpty());
        QCOMPARE(button->iconSize(), QSize(28, 28));
        QVERIFY(!button->icon().isNull());
        QVERIFY(button->isEnabled());
    }
    QVERIFY(!QIcon(":images/add").pixmap(28, 28).isNull());
    QVERIFY(!QIcon(":images/remove").pixmap(28, 28).isNull());
    QTest::mouseClick(m_manager->findChild<QPushButton *>("closeButton"), Qt::LeftButton);
    QVERIFY(!m_manager->isVisible());
}

void tst_PolarFileManager::addTakesAFreeName()
{
    open();
    QTest::mouseClick(m_add, Qt::LeftButton);
    // Three sets: "Sail4", made inactive and selected.
    QCOMPARE(m_combo->currentText(), QString("Sail4"));
    QCOMPARE(m_name->text(), QString("Sail4"));
    // The new set is neither static nor active and has an empty description, seen as nothing after
    // the last separator.
    QCOMPARE(m_file->rows("SELECT static, active, description FROM Sail WHERE name = 'Sail4';"),
             QStringList {"0|0|"});
    // Removing one set leaves four; "Sail4" is taken, so the next is "Sail5".
    ModalScript script;
    script.then(ModalScript::button(QMessageBox::Yes));
    // Code0 is removed with Yes queued, so the set count drops back to three while the name Sail4
    // stays in use.
    m_combo->setCurrentIndex(m_combo->findText("Code0"));
    QTest::mouseClick(m_remove, Qt::LeftButton);
    QCOMPARE(script.pending(), 0);
    QTest::mouseClick(m_add, Qt::LeftButton);
    QCOMPARE(m_combo->currentText(), QString("Sail5"));
    QCOMPARE(m_file->rows("SELECT name FROM Sail ORDER BY sailId;"),
             (QStringList {"BestPerf", "Genoa", "Sail4", "Sail5"}));
    // Adding sets does not move the active flag away from BestPerf.
    QCOMPARE(m_file->rows("SELECT name FROM Sail WHERE active = 1;"), QStringList {"BestPerf"});
}

void tst_PolarFileManager::renameByKeys()
{
    open();
    // The active set keeps its flag; the selection stays on the renamed set.
    m_name->selectAll();
    // The apostrophe checks that a quote character in a name reaches the database unchanged.
    QTest::keyClicks(m_name, "Zephyr's best");
    QTest::keyClick(m_name, Qt::Key_Return);
    // The renamed set is re-sorted to the end of the list and keeps its id 1.
    QCOMPARE(comboItems(), (QStringList {"Code0=3", "Genoa=2", "Zephyr's best=1"}));
    QCOMPARE(m_combo->currentText(), QString("Zephyr's best"));
    QCOMPARE(m_file->rows("SELECT name FROM Sail WHERE active = 1;"), QStringList {"Zephyr's best"});
    // A set that is not active stays inactive; points stay with their set.
    m_combo->setCurrentIndex(m_combo->findText("Genoa"));
    m_name->selectAll();
    QTest::keyClicks(m_name, "Jib");
    QTest::keyClick(m_name, Qt::Key_Enter);
    QCOMPARE(m_file->rows("SELECT name, active FROM Sail ORDER BY sailId;"),
             (QStringList {"Zephyr's best|1", "Jib|0", "Code0|0"}));
    // Genoa's point still belongs to sailId 2, so the rename changed the row in place rather than
    // replacing the set.
    QCOMPARE(m_file->value("SELECT COUNT(*) FROM PolarData WHERE sailId = 2;").toInt(), 1);
}

void tst_PolarFileManager::refusedRenames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("used") << "Code0" << "There is a set named \"Code0\" already.";
    QTest::newRow("blank") << "   " << "A set needs a name.";
    QTest::newRow("empty") << "" << "A set needs a name.";
}

void tst_PolarFileManager::refusedRenames()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    open();
    m_combo->setCurrentIndex(m_combo->findText("Genoa"));
    const QByteArray before = m_file->bytes();
    ModalScript script;
    script.then(ModalScript::button(QMessageBox::Ok));
    m_name->selectAll();
    // Deleting the selection first leaves the field empty, so the "empty" row types nothing at
    // all.
    QTest::keyClick(m_name, Qt::Key_Delete);
    QTest::keyClicks(m_name, typed);
    QTest::keyClick(m_name, Qt::Key_Return);
    QCOMPARE(script.pending(), 0);
    QCOMPARE(script.boxes.size(), 1);
    QCOMPARE(script.boxes.first().title, QString("Rename Set"));
    QCOMPARE(script.boxes.first().text, message);
    // After the box, the field and the combo show the old name again.
    QCOMPARE(m_name->text(), QString("Genoa"));
    QCOMPARE(m_combo->currentText(), QString("Genoa"));
    QCOMPARE(m_file->bytes(), before);
    // The box took the focus: that finished no second edit (no second box).
    QCOMPARE(script.unexpected, QStringList());
}

void tst_PolarFileManager::unchangedNameWritesNothing()
{
    open();
    m_combo->setCurrentIndex(m_combo->findText("Genoa"));
    const QByteArray before = m_file->bytes();
    m_name->setFocus();
    QTest::keyClick(m_name, Qt::Key_Return);
    QCOMPARE(m_combo->currentText(), QString("Genoa"));
    QCOMPARE(m_file->bytes(), before);
}

void tst_PolarFileManager::removeAsksFirst_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

void tst_PolarFileManager::removeAsksFirst()
{
    QFETCH(bool, confirmed);
    open();
    m_combo->setCurrentIndex(m_combo->findText("Genoa"));
    const QByteArray before = m_file->bytes();
    ModalScript script;
    script.then(ModalScript::button(confirmed ? QMessageBox::Yes : QMessageBox::No));
    QTest::mouseClick(m_remove, Qt::LeftButton);
    QCOMPARE(script.pending(), 0);
    QCOMPARE(script.boxes.first().title, QString("Delete Set"));
    QCOMPARE(script.boxes.first().text,
             QString("This also deletes the Data inside the set.\nDo you really want to continue?"));
    // No is the default button, so pressing Enter in the box keeps the set.
    QCOMPARE(script.boxes.first().defaultButton, QMessageBox::No);
    if (!confirmed) {
        QCOMPARE(m_file->bytes(), before);
        return;
    }
    QCOMPARE(comboItems(), (QStringList {"BestPerf=1", "Code0=3"}));
    // Genoa's point and sample are gone, while Code0's point is untouched.
    QCOMPARE(m_file->rows("SELECT sailId, boatspeed FROM PolarData;"), QStringList {"3|5.3"});
    QCOMPARE(m_file->value("SELECT COUNT(*) FROM SampleData;").toInt(), 0);
}

// Leaving the edited name for the remove button finishes the edit first:
// the set removed is the one the user renamed, not another.
void tst_PolarFileManager::removeAfterEditingRemovesTheEditedSet()
{
    open();
    m_combo->setCurrentIndex(m_combo->findText("Genoa"));
    m_name->setFocus();
    QVERIFY(m_name->hasFocus());
    m_name->selectAll();
    QTest::keyClicks(m_name, "Genoa 2");
    ModalScript script;
    script.then(ModalScript::button(QMessageBox::Yes));
    // Moving the focus away finishes the edit, so the rename to "Genoa 2" happens before the
    // click.
    m_remove->setFocus(); // as the click on it does
    QCOMPARE(m_combo->currentText(), QString("Genoa 2"));
    QTest::mouseClick(m_remove, Qt::LeftButton);
    QCOMPARE(script.pending(), 0);
    QCOMPARE(m_file->rows("SELECT name FROM Sail ORDER BY sailId;"), (QStringList {"BestPerf", "Code0"}));
}

void tst_PolarFileManager::removingTheLastSet()
{
    // Only BestPerf is left before the window opens, so one removal empties the file.
    QVERIFY(m_file->exec("DELETE FROM Sail WHERE sailId > 1;"));
    open();
    ModalScript script;
    script.then(ModalScript::button(QMessageBox::Yes));
    QTest::mouseClick(m_remove, Qt::LeftButton);
    QCOMPARE(script.pending(), 0);
    QCOMPARE(m_combo->count(), 0);
    // With no set, the combo, the name field and the remove button are disabled, while the add
    // button stays usable.
    QVERIFY(!m_combo->isEnabled());
    QVERIFY(!m_name->isEnabled());
    QVERIFY(!m_remove->isEnabled());
    QVERIFY(m_add->isEnabled());
    QCOMPARE(m_file->value("SELECT COUNT(*) FROM Sail;").toInt(), 0);
    // A set can be added again.
    QTest::mouseClick(m_add, Qt::LeftButton);
    // The set added to an empty file is named Sail1 and gets id 1.
    QCOMPARE(comboItems(), QStringList {"Sail1=1"});
    QVERIFY(m_name->isEnabled());
}

QTEST_MAIN(tst_PolarFileManager)
#include "tst_polarfilemanager.moc"
