#pragma once

#include <QWidget>

class QComboBox;
class QLabel;

// Lists the server's polar tables by name and makes the one the user picks
// the server's active table.
class PolarWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PolarWidget(QWidget *parent = nullptr);

public slots:
    void getItems();
    void setActive(int index);

private:
    QLabel *m_label;
    QComboBox *m_comboBox;
};
