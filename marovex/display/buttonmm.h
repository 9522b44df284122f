#pragma once

#include <QString>
#include <QVariantMap>
#include <QWidget>

class ConfigComboBox2;
class QLineEdit;
class QPushButton;
class QSpinBox;

// One row of the display list: a display position the server box knows, with
// its position number, its serial and host (or "Offline"), its backlight
// group and its name. Every edit is written to the server at once. Virtual
// screens and displays the box does not see on line can be deleted from the
// row; the row then closes and deletes itself.
//
// The row keeps the data it was built with: later changes on the server do
// not reach it.
class buttonMM : public QWidget
{
    Q_OBJECT
public:
    // How long after construction the delete button of a deletable row shows.
    static constexpr int DefaultDeleteDelayMs = 4500;

    // group: the backlight group to show, -1 for an e-paper display (no
    // group), 1 for a display without position.
    buttonMM(const QString &serial, const QVariantMap &instrument, const QString &text, bool isVirtual,
             int group, QWidget *parent = nullptr, int deleteDelayMs = DefaultDeleteDelayMs);

    int position() const { return m_position; }
    bool isVirtual() const { return m_virtual; }
    QString serial() const { return m_serial; }

signals:
    void nclick(int position);

public slots:
    // The server's backlight group of the current position; 1 when it has
    // none that a row can show.
    int readGroup();
    void nclick();
    void setId(int id);
    void GroupChanged(int index);
    void changeName();
    void deleteInstrument();

private:
    int m_position = 0;
    bool m_virtual = false;
    QString m_serial;
    // The name the box holds for the display, also while "not set" shows.
    QString m_storedName;
    ConfigComboBox2 *m_group = nullptr;
    QSpinBox *m_positionBox = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_serialButton = nullptr;
    QPushButton *m_delete = nullptr;
};
