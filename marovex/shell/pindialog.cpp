/*
 * The settings lock page and the static helpers around the boat's PIN. The server's "PIN" service
 * holds the PIN itself; the local settings hold only a proof of it made by PinProof. The
 * constructor picks one of two modes from GlobalState's pin. While it is set, every edit runs
 * login, which checks the entry against the server, stores a fresh proof, clears the lock and pops
 * the page. Otherwise Save and Clear run lock, which writes the entry to the server and to the
 * proof. requiredPin works without any page: it compares the stored proof with the server's PIN.
 */
#include "pindialog.h"

#include "globalstate.h"
#include "menumanager.h"
#include "pinproof.h"
#include "pinsetup.h"
#include "serverinterface.h"
#include "ui_pindialog.h"

#include <QDebug>
#include <QKeyEvent>
#include <QSettings>
#include <QTimer>

PINDialog::PINDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::PINDialog>())
{
    ui->setupUi(this);
    ui->label_ok->hide();
    ui->label_fail->hide();

    // Read once here. The locked label and the initial text show the server's PIN as it was when
    // the page was built.
    const QString pin = serverPin().trimmed();
    // A non-empty pin in GlobalState means the program is locked. That picks the unlock mode, with
    // no save or clear.
    if (!GlobalState::instance()->pin().isEmpty()) {
        ui->label_desc->hide();
        ui->saveButton->hide();
        ui->clearButton->hide();
        // textEdited fires only for the user's own typing, so each keystroke tries the entry.
        // Texts set by the code do not trigger it.
        connect(ui->pinEdit, &QLineEdit::textEdited, this, &PINDialog::login);
    } else {
        ui->label_desc->show();
        ui->saveButton->show();
        // Clear is offered only when the server has a PIN to remove.
        ui->clearButton->setVisible(!pin.isEmpty());
        ui->pinEdit->setText(pin);
        connect(ui->saveButton, &QPushButton::clicked, this, &PINDialog::lock);
        // Clear empties the field first, so lock sees an empty entry and removes the PIN from both
        // the server and the proof.
        connect(ui->clearButton, &QPushButton::clicked, this, [this] {
            ui->pinEdit->clear();
            lock();
        });
    }
    ui->label_locked->setVisible(!pin.isEmpty());
    // Selecting the shown PIN lets the first keystroke replace it.
    ui->pinEdit->selectAll();
    ui->pinEdit->setFocus();
}

PINDialog::~PINDialog() = default;

void PINDialog::registerLockPage()
{
    MenuManager::instance()->registerPage(QStringLiteral("lock"),
                                          [](QWidget *pageStack) { return new PINDialog(pageStack); });
}

QString PINDialog::proofSetting()
{
    return QStringLiteral("pin");
}

QString PINDialog::serverPin()
{
    // A failed read gives an invalid variant, and toString turns it into the empty text.
    return ServerInterface::callServer("getService", {{QStringLiteral("name"), QStringLiteral("PIN")}})
        .toString();
}

void PINDialog::writeServerPin(const QString &pin)
{
    ServerInterface::callServer(
        "writeService", {{QStringLiteral("name"), QStringLiteral("PIN")}, {QStringLiteral("value"), pin}});
}

QString PINDialog::requiredPin()
{
    const QString pin = serverPin().trimmed();
    // A server PIN shorter than four characters, the empty one included, counts as no PIN. No
    // entry is asked for then, and the stored proof is kept as it is.
    if (pin.size() < MinimumPinLength)
        return QString();

    qDebug() << "Server requires PIN for Marovex";
    QSettings settings;
    const QString proof = settings.value(proofSetting()).toString();
    if (PinProof::verify(proof, pin)) {
        // An older form that still matches is rewritten in the salted form. The next check then
        // finds a current proof.
        if (!PinProof::isCurrent(proof))
            settings.setValue(proofSetting(), PinProof::make(pin));
        return QString();
    }
    // A proof that no longer matches, say after the PIN changed on the server, is dropped. The PIN
    // must then be entered again.
    settings.remove(proofSetting());
    return pin;
}

void PINDialog::login()
{
    const QString entry = ui->pinEdit->text().trimmed();
    // Entries shorter than four characters are ignored silently, so typing the first digits of a
    // correct PIN shows no failure.
    if (entry.size() < MinimumPinLength)
        return;
    const QString pin = serverPin().trimmed();
    if (entry != pin) {
        showFailure();
        return;
    }
    // Storing the proof lets requiredPin pass this installation at the next connection set-up.
    QSettings().setValue(proofSetting(), PinProof::make(pin));
    // Its change signal shows the menus' locked entries at once.
    GlobalState::instance()->setPin(QString());
    qDebug() << "Valid Pin entered.";
    ui->label_fail->hide();
    ui->label_ok->show();
    // Disabling the field keeps further edits from running login again during the delay before the
    // page returns.
    ui->pinEdit->setEnabled(false);
    // Bound to the page: dropped when the page is gone before.
    QTimer::singleShot(ReturnDelayMs, this, [] { MenuManager::instance()->popPage(); });
}

void PINDialog::lock()
{
    const QString entry = ui->pinEdit->text().trimmed();
    // Only what the PIN set-up dialog shows as an active PIN is set here.
    if (!entry.isEmpty() && !PINSetup::checkPIN(entry)) {
        showFailure();
        return;
    }
    // An empty entry leaves an empty proof. verify never accepts an empty proof.
    QSettings().setValue(proofSetting(), entry.isEmpty() ? QString() : PinProof::make(entry));
    writeServerPin(entry);
    ui->label_fail->hide();
    ui->label_locked->setVisible(!entry.isEmpty());
    ui->clearButton->setVisible(!entry.isEmpty());
}

void PINDialog::keyPressEvent(QKeyEvent *event)
{
    // A page of the page stack has no window to close: a dialog's Escape
    // would only hide its contents and leave the page blank.
    if (event->matches(QKeySequence::Cancel) && !isWindow()) {
        event->accept();
        return;
    }
    // Every other key goes to QDialog's own handling, and so does Escape on a dialog shown as a
    // window of its own.
    QDialog::keyPressEvent(event);
}

void PINDialog::showFailure()
{
    ui->label_ok->hide();
    ui->label_fail->show();
    // The focus returns to the field so that the user can type again at once.
    ui->pinEdit->setFocus();
}
