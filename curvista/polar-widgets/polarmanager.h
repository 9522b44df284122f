#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSqlDatabase;

// The small window in which the user adds, renames and removes the polar
// sets of the open polar file. Every change is written at once.
class PolarManager : public QWidget
{
    Q_OBJECT
public:
    // db is the open polar file; not owned, it must outlive the window.
    explicit PolarManager(QSqlDatabase *db, QWidget *parent = nullptr);
    ~PolarManager() override;

private slots:
    void newSelected(QString text);
    void updateSailName();
    void removeSail();
    void addSail();

private:
    // Lists the sets by name and selects the first, or the set selectId
    // when given and present. False (logged) when they cannot be read: the
    // window then offers no change.
    bool reloadSails(const QVariant &selectId = QVariant());
    // "Sail" + the first number from count + 1 up that no set has.
    QString freeSailName();
    void refuseRename(const QString &text);

    QSqlDatabase *db;
    QComboBox *setCombo;
    QLineEdit *nameEdit;
    QString selectedName;
    QPushButton *addButton;
    QPushButton *removeButton;
    bool m_renaming = false;
};
