#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QListWidgetItem;
class QPushButton;

// The modal picker of one value of the server's value catalogue: the groups on
// the left, the values of the current group on the right. A click on a value
// the server knows emits valueChanged(id), then valueChanged(id, name), and
// closes the dialog; "Cancel" and Escape close it without a signal.
class ValueSelection : public QDialog
{
    Q_OBJECT
public:
    // valueId: the caller's current value (0 or less: none), preselected by
    // its first group; factory is sent with every look-up of the server.
    ValueSelection(int valueId, bool withCancel, bool factory, int height, QWidget *parent = nullptr);

signals:
    void valueChanged(int valueid);
    void valueChanged(int valueid, QString name);

public slots:
    void changeGroup(int groupindex);
    void valueSelected(QListWidgetItem *item);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void preselect(int valueId);

    QStringList m_groups;
    QListWidget *m_valueList = nullptr;
    QListWidget *m_groupList = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_factory;
    // A look-up waits for the server (the wait runs the event loop), or a
    // value has been chosen: further clicks are ignored.
    bool m_choosing = false;
};
