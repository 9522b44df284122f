/*
 * Creates and styles the three children of a step editor and places them on the editor in a
 * horizontal layout with no margins or spacing, so the buttons touch the field. build registers
 * the arrow resources first, because the icons are loaded from :/ paths, and hands back plain
 * pointers. The editor owns the widgets through parenting.
 */
#include "stepeditorparts.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>

// The arrow images live in the library's resources.
static void initArrowImages()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in a file-scope function
    // rather than in the anonymous namespace below.
    Q_INIT_RESOURCE(calibration_arrows);
}

namespace {

QPushButton *arrowButton(QWidget *editor, const QString &enabledImage, const QString &disabledImage,
                         const QString &styleSheet)
{
    auto *button = new QPushButton(editor);
    QIcon icon;
    // QSize() lets the icon take its size from the file.
    icon.addFile(enabledImage, QSize(), QIcon::Normal);
    icon.addFile(disabledImage, QSize(), QIcon::Disabled);
    button->setIcon(icon);
    // The 32 px icons match the field's fixed 32 px height.
    button->setIconSize(QSize(32, 32));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setStyleSheet(styleSheet);
    return button;
}

} // namespace

StepEditorParts StepEditorParts::build(QWidget *editor, bool readOnly)
{
    initArrowImages();
    auto *layout = new QHBoxLayout(editor);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    StepEditorParts parts;
    parts.field = new QLineEdit(QStringLiteral("0 "), editor);
    parts.field->setObjectName(QStringLiteral("valueField"));
    parts.field->setDragEnabled(false);
    parts.field->setAlignment(Qt::AlignHCenter);
    parts.field->setFixedHeight(32);
    parts.field->setStyleSheet(QStringLiteral(
        "QLineEdit { font-size: 24px; border: none; border-radius: 0px; min-width: 2em; background: "
        "qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #E1E1E1, stop: 0.4 #DDDDDD, stop: 0.5 #D8D8D8, "
        "stop: 1.0 #D3D3D3); }"));
    // readOnly reaches only the field; the arrow buttons stay enabled.
    parts.field->setReadOnly(readOnly);

    parts.up = arrowButton(editor, QStringLiteral(":/up_arrow_bl"), QStringLiteral(":/up_arrow"),
                           QStringLiteral("QPushButton { border: 1px solid #555555; background: white; "
                                          "border-bottom-left-radius: 3px; border-top-left-radius: 3px; } "));
    parts.up->setObjectName(QStringLiteral("upButton"));
    parts.down
        = arrowButton(editor, QStringLiteral(":/down_arrow_bl"), QStringLiteral(":/down_arrow"),
                      QStringLiteral("QPushButton { border: 1px solid #555555; background: white; "
                                     "border-bottom-right-radius: 3px; border-top-right-radius: 3px; }"));
    parts.down->setObjectName(QStringLiteral("downButton"));

    layout->addWidget(parts.down);
    layout->addWidget(parts.field);
    layout->addWidget(parts.up);
    return parts;
}
