#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class PINDialog;
}

// The settings lock page, built by the menu manager for the page name "lock".
// While the program is locked it takes the boat's PIN and unlocks; while it
// is unlocked it sets or clears the PIN. Which of the two it shows is chosen
// once, when it is built. requiredPin decides at every connection set-up
// whether this installation must enter the PIN.
class PINDialog : public QDialog
{
    Q_OBJECT
public:
    // After a successful unlock the page goes back this much later.
    static constexpr int ReturnDelayMs = 2000;
    static constexpr int MinimumPinLength = 4;

    explicit PINDialog(QWidget *parent = nullptr);
    ~PINDialog() override;

    // Fills the menu manager's page row "lock".
    static void registerLockPage();

    // The local setting holding this installation's proof of the PIN.
    static QString proofSetting();

    // The server's PIN when this installation has not proved it, else the
    // empty text. A proof of an earlier form that matches is replaced by the
    // salted form; a proof that does not match is removed.
    static QString requiredPin();

    // The server's "PIN" service as it stands (the empty text when the read
    // fails), and its write. The PIN crosses the link as text.
    static QString serverPin();
    static void writeServerPin(const QString &pin);

public slots:
    // Tries the entry as the unlocking PIN (on every edit while locked).
    void login();
    // Stores the entry as the boat's new PIN, or clears the PIN when the entry
    // is empty. An entry that is no valid PIN is refused with a message.
    void lock();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showFailure();

    std::unique_ptr<Ui::PINDialog> ui;
};
