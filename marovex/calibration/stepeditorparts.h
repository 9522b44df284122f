#pragma once

class QLineEdit;
class QPushButton;
class QWidget;

// The children both step editors are made of, laid out on the editor from
// left to right: down button, value field, up button. The buttons show the
// dark arrows while enabled and the light ones while disabled (by their own
// setter or a disabled parent). The field starts with the text "0 ".
struct StepEditorParts
{
    QPushButton *down = nullptr;
    QLineEdit *field = nullptr;
    QPushButton *up = nullptr;

    static StepEditorParts build(QWidget *editor, bool readOnly);
};
