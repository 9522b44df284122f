#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class PINSetup;
}

// The modal PIN set-up dialog: shows whether the boat's PIN protection is
// active and sets or removes the PIN. It touches neither this installation's
// proof nor the lock state.
class PINSetup : public QDialog
{
    Q_OBJECT
public:
    explicit PINSetup(QWidget *parent = nullptr);
    ~PINSetup() override;

public slots:
    // Writes the entry as the boat's PIN, or removes the PIN when the entry
    // fails checkPIN. Runs on "SET PIN" and on Return, once each; leaving the
    // entry commits nothing.
    void setPIN();
    // True for at least 4 characters, all decimal digits, reading as a number
    // from 1 to 9999.
    static bool checkPIN(const QString &text);

private:
    void showActive(bool active);

    std::unique_ptr<Ui::PINSetup> ui;
};
