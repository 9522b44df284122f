#include "polarmanager.h"

#include "sqlitetransaction.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <mutex>

static void initPolarManagerResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
#ifdef VELTORA_HAS_POLARWIDGETS_ARTWORK
        Q_INIT_RESOURCE(polarwidgets_artwork);
#endif
    });
}

namespace {

const QString renameTitle = QStringLiteral("Rename Set");

// Whether a set has that name; false also when that cannot be read.
bool nameTaken(QSqlDatabase *db, const QString &name)
{
    QSqlQuery query(*db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM Sail WHERE name = :name;"));
    query.bindValue(QStringLiteral(":name"), name);
    return query.exec() && query.next() && query.value(0).toInt() > 0;
}

} // namespace

PolarManager::PolarManager(QSqlDatabase *db, QWidget *parent)
    : QWidget(parent)
    , db(db)
{
    initPolarManagerResources();

    setCombo = new QComboBox(this);
    setCombo->setObjectName(QStringLiteral("setCombo"));
    setCombo->setStyleSheet(QStringLiteral("QComboBox { font-size:14pt; }"));
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    nameEdit->setStyleSheet(QStringLiteral("QLineEdit { font-size:14pt; }"));
    addButton = new QPushButton(this);
    addButton->setObjectName(QStringLiteral("addButton"));
    addButton->setIcon(QIcon(QStringLiteral(":images/add")));
    addButton->setIconSize(QSize(28, 28));
    removeButton = new QPushButton(this);
    removeButton->setObjectName(QStringLiteral("removeButton"));
    removeButton->setIcon(QIcon(QStringLiteral(":images/remove")));
    removeButton->setIconSize(QSize(28, 28));
    auto *closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select set to modify:"), this), 0, 0, 1, 2);
    layout->addWidget(setCombo, 1, 0);
    layout->addWidget(addButton, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("Select name for this set:"), this), 2, 0, 1, 2);
    layout->addWidget(nameEdit, 3, 0);
    layout->addWidget(removeButton, 3, 1);
    layout->addWidget(closeButton, 4, 0);

    connect(setCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { newSelected(setCombo->itemText(index)); });
    connect(nameEdit, &QLineEdit::editingFinished, this, &PolarManager::updateSailName);
    connect(removeButton, &QPushButton::clicked, this, &PolarManager::removeSail);
    connect(addButton, &QPushButton::clicked, this, &PolarManager::addSail);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    nameEdit->setText(setCombo->currentText());
    selectedName = setCombo->currentText();
    reloadSails();
}

PolarManager::~PolarManager()
{
    // Destroying the window takes the focus from the name field: that must
    // not finish an edit on a window half gone. (Closing it first does.)
    disconnect(nameEdit, nullptr, this, nullptr);
}

bool PolarManager::reloadSails(const QVariant &selectId)
{
    QSqlQuery query(*db);
    if (!query.exec(QStringLiteral("SELECT sailId,name,active FROM Sail ORDER BY name;"))) {
        qDebug() << "query failed" << query.lastError().text();
        // What the window shows is not what the file holds: no change is
        // offered on it.
        for (QWidget *widget : {static_cast<QWidget *>(setCombo), static_cast<QWidget *>(nameEdit),
                                static_cast<QWidget *>(addButton), static_cast<QWidget *>(removeButton)})
            widget->setEnabled(false);
        return false;
    }
    setCombo->clear();
    while (query.next())
        setCombo->addItem(query.value(1).toString(), query.value(0).toInt());
    if (selectId.isValid()) {
        const int index = setCombo->findData(selectId.toInt());
        if (index >= 0)
            setCombo->setCurrentIndex(index);
    }
    const bool any = setCombo->count() > 0;
    nameEdit->setEnabled(any);
    setCombo->setEnabled(any);
    removeButton->setEnabled(any);
    addButton->setEnabled(true);
    return true;
}

void PolarManager::newSelected(QString text)
{
    nameEdit->setText(text);
    selectedName = text;
}

void PolarManager::updateSailName()
{
    const QString name = nameEdit->text();
    // Unchanged (editing finished also when the field only lost the focus),
    // or a box of an earlier rename is open.
    if (m_renaming || setCombo->count() == 0 || name == selectedName)
        return;
    if (name.trimmed().isEmpty()) {
        refuseRename(QStringLiteral("A set needs a name."));
        return;
    }
    if (nameTaken(db, name)) {
        refuseRename(QStringLiteral("There is a set named \"%1\" already.").arg(name));
        return;
    }
    const QVariant sailId = setCombo->currentData();
    QSqlQuery query(*db);
    // Naming active keeps it as it is: the file's trigger clears the flag of
    // every set when an updated row is active, and would otherwise leave the
    // renamed active set inactive too.
    query.prepare(QStringLiteral("UPDATE Sail SET name = :name, active = active WHERE name = :oldName;"));
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":oldName"), selectedName);
    if (!query.exec()) {
        qDebug() << "query failed" << query.lastError().text();
        refuseRename(QStringLiteral("The set could not be renamed:\n%1").arg(query.lastError().text()));
        return;
    }
    reloadSails(sailId);
}

void PolarManager::refuseRename(const QString &text)
{
    // The field shows the stored name before the box takes the focus, so
    // that the focus change does not finish the same edit again.
    m_renaming = true;
    nameEdit->setText(selectedName);
    QMessageBox::warning(this, renameTitle, text, QMessageBox::Ok);
    m_renaming = false;
}

void PolarManager::removeSail()
{
    if (QMessageBox::warning(this, QStringLiteral("Delete Set"),
                             QStringLiteral("This also deletes the Data inside the set.\nDo you really want to continue?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const QVariant sailId = setCombo->currentData();
    if (!sailId.isValid())
        return;

    SqliteTransaction transaction(*db);
    QSqlQuery query(*db);
    query.prepare(QStringLiteral("DELETE FROM Sail WHERE sailid = :sailId;"));
    query.bindValue(QStringLiteral(":sailId"), sailId.toInt());
    bool removed = query.exec();
    if (removed)
        qDebug() << "removed" << query.numRowsAffected() << "sail";
    else
        qDebug() << "query failed" << query.lastError().text();
    // The trigger has removed the set's points and samples; this removes
    // points of a file without it.
    query.prepare(QStringLiteral("DELETE FROM PolarData WHERE sailid = :sailId;"));
    query.bindValue(QStringLiteral(":sailId"), sailId.toInt());
    if (removed && !query.exec()) {
        qDebug() << "query failed" << query.lastError().text();
        removed = false;
    }
    if (removed)
        transaction.commit();
    else
        transaction.rollback();
    reloadSails();
}

QString PolarManager::freeSailName()
{
    for (int number = setCombo->count() + 1;; ++number) {
        const QString name = QStringLiteral("Sail%1").arg(number);
        if (!nameTaken(db, name))
            return name;
    }
}

void PolarManager::addSail()
{
    QSqlQuery query(*db);
    query.prepare(QStringLiteral("INSERT INTO Sail (static,active,name,description) VALUES (0,0,:name,'');"));
    query.bindValue(QStringLiteral(":name"), freeSailName());
    QVariant sailId;
    if (query.exec()) {
        qDebug() << "added" << query.numRowsAffected() << "sail";
        sailId = query.lastInsertId();
    } else {
        qDebug() << "query failed" << query.lastError().text();
    }
    reloadSails(sailId);
}
