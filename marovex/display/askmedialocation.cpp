/*
 * Validates media entries and asks for one in a modal dialog. isUsableMediaEntry trims the text
 * and hands anything containing "://" to isAllowedMediaUrl. It refuses other scheme-like prefixes
 * and the names "." and "..", and accepts any other text as a name. askMediaLocation accepts the
 * dialog only when Apply is pressed on an entry that passes this check; otherwise it shows a
 * message and stays open.
 */
#include "askmedialocation.h"

#include "mediaentries.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

bool isUsableMediaEntry(const QString &text)
{
    const QString entry = text.trimmed();
    if (entry.isEmpty())
        return false;
    // Strict parsing marks malformed addresses invalid rather than quietly correcting them before
    // the check.
    if (entry.contains(QLatin1String("://")))
        return isAllowedMediaUrl(QUrl(entry, QUrl::StrictMode));
    // A scheme without "//" ("javascript:x", "file:x") is no file name.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (scheme.match(entry).hasMatch())
        return false;
    return entry != QLatin1String(".") && entry != QLatin1String("..");
}

QString askMediaLocation(const QString &initial)
{
    QDialog dialog;
    dialog.setModal(true);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setSpacing(20);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *label = new QLabel(QStringLiteral("Enter a filename on the Q9 /media/ directory,\nor a full URL to the "
                                            "desired content:"),
                             &dialog);
    auto *edit = new QLineEdit(initial, &dialog);
    edit->setObjectName(QStringLiteral("location"));
    edit->setMinimumWidth(380);
    auto *message = new QLabel(&dialog);
    message->setObjectName(QStringLiteral("message"));
    // Plain text format keeps the message from being read as rich text.
    message->setTextFormat(Qt::PlainText);
    message->hide();
    auto *apply = new QPushButton(QStringLiteral("Apply"), &dialog);
    apply->setObjectName(QStringLiteral("Apply"));
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(message);
    layout->addWidget(apply);
    // Apply reacts on press, not click. The lambda captures the stack widgets by reference, which
    // is sound because it can only run inside exec below.
    QObject::connect(apply, &QPushButton::pressed, &dialog, [&] {
        if (isUsableMediaEntry(edit->text())) {
            dialog.accept();
            return;
        }
        message->setText(QStringLiteral("Enter a media file name or an http, https or rtsp address."));
        message->show();
    });
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // Returns the trimmed text, the same form the check accepted.
    return edit->text().trimmed();
}
