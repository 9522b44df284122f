/*
 * The PIN set-up dialog. It reads the server's PIN, shows it and an active state only if checkPIN
 * accepts it, and writes the entry back, or the empty text to remove protection, when the user
 * commits with the button or Return.
 */
#include "pinsetup.h"

#include "pindialog.h"
#include "ui_pinsetup.h"

#include <algorithm>

PINSetup::PINSetup(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::PINSetup>())
{
    ui->setupUi(this);
    const QString pin = PINDialog::serverPin();
    // A server PIN that checkPIN refuses, such as an empty text or "0000", shows as inactive with
    // an empty field.
    const bool active = checkPIN(pin);
    if (active)
        ui->pinEdit->setText(pin);
    showActive(active);
    ui->pinEdit->setFocus();
    connect(ui->setButton, &QPushButton::clicked, this, &PINSetup::setPIN);
    // Return commits like "SET PIN"; losing the focus (to "Close", say) does not.
    connect(ui->pinEdit, &QLineEdit::returnPressed, this, &PINSetup::setPIN);
}

PINSetup::~PINSetup() = default;

bool PINSetup::checkPIN(const QString &text)
{
    if (text.size() < PINDialog::MinimumPinLength || !std::all_of(text.begin(), text.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }))
        return false;
    bool ok = false;
    // "0042" passes as 42. "0000" reads as 0 and fails, and "12345" reads above 9999 and fails. A
    // five-digit entry with a leading zero, such as "01234", passes.
    const int value = text.toInt(&ok, 10);
    return ok && value >= 1 && value <= 9999;
}

void PINSetup::setPIN()
{
    const QString entry = ui->pinEdit->text();
    const bool active = checkPIN(entry);
    showActive(active);
    // An entry that fails the check removes the server's PIN rather than keeping the old one.
    PINDialog::writeServerPin(active ? entry : QString());
}

void PINSetup::showActive(bool active)
{
    ui->label_active->setVisible(active);
    ui->label_inactive->setVisible(!active);
}
