#pragma once

#include <QWidget>

class QPushButton;

// The window of one start line mark (1 port, 2 starboard): ping the mark at
// the bow's position, delete it, or cancel. A ping reports the mark type, a
// delete its negative, and either closes the window.
class CommitWidget : public QWidget
{
    Q_OBJECT
public:
    CommitWidget(int Marktype, QWidget *parent);

    QPushButton *pingButton() const { return m_pingButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    int markType() const { return m_markType; }

signals:
    void pinged(int Marktype);

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void ping();
    void deleteMark();

private:
    QPushButton *m_pingButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    int m_markType;
};
