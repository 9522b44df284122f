#pragma once

#include <QDialog>
#include <QString>

// The settings lock page. requiredPin decides at every connection set-up
// whether this installation must enter the boat's PIN.
class PINDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PINDialog(QWidget *parent = nullptr);

    // The local setting holding this installation's proof of the PIN.
    static QString proofSetting();

    // The server's PIN when this installation has not proved it, else the
    // empty text. A proof of an earlier form that matches is replaced by the
    // salted form; a proof that does not match is removed.
    static QString requiredPin();
};
