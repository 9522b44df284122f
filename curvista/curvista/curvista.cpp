/*
 * Main window of a polar editor. It opens a SQLite polar file into a table model filtered by sail,
 * keeps a copy of the file beside it (name plus "~") from which Restore can bring back the file as
 * it was opened, and feeds the points to the interpolator behind the 3D and edit views. Every open
 * goes through openPolarFile (start-up, Open, Create, Restore, Download), which closes the old
 * connection, copies, opens, then reloads sails and model. Transfers run through the FTP client
 * once the heartbeat finds a server. polarFileName, database, m_hasRestoreCopy, m_transferring and
 * transferError are read by updatePlot and updateTransferActions to switch the actions on and off.
 */
#include "curvista.h"

#include "exportpolardialog.h"
#include "ftpclient.h"
#include "importorcdialog.h"
#include "importtextdialog.h"
#include "polar3dview.h"
#include "polareditview.h"
#include "polarfile.h"
#include "polarinterpolator.h"
#include "polarmanager.h"
#include "polartabledelegate.h"
#include "polartablemodel.h"
#include "sqlippointreader.h"
#include "sqlitefile.h"
#include "ui_mainwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStyle>

#include <algorithm>

namespace {

const QString polarFilter = QStringLiteral("Veltora Polar File (*.pol)");
const QString restoreTitle = QStringLiteral("Restore original file");
const QString uploadFailedTitle = QStringLiteral("Polar data upload failed!");
const QString downloadFailedTitle = QStringLiteral("Polar data download failed!");

// Modal box with a single OK button; the reason is shown as informative text only when it is
// non-empty. Returns the dialog's exec result.
int showBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
            const QString &reason = QString())
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    if (!reason.isEmpty())
        box.setInformativeText(reason);
    return box.exec();
}

} // namespace

// The same server path is used for upload and download.
QString Curvista::serverPolarPath()
{
    return QStringLiteral("/settings/polars.pol");
}

Curvista::Curvista(QWidget *parent)
    : Curvista(Options(), parent)
{
}

Curvista::Curvista(const Options &options, QWidget *parent)
    : QMainWindow(parent)
    , form(std::make_unique<Ui_MainWindow>())
{
    form->setupUi(this);
    // Default only; restoreWindowSettings replaces it from the settings, again with 5.0 as
    // fallback.
    tws = 5.0;
    baseTitle = QCoreApplication::applicationName() + QStringLiteral(" - v") + QCoreApplication::applicationVersion()
                + QLatin1Char(' ');
    setWindowTitle(baseTitle);

    // The transfer URL (user "ftp", the FTP password and port settings) is
    // the shared client's; only its host follows discovery.
    ftp = new FtpClient(this);
    ftp->setStallTimeout(options.stallTimeoutMs);
    // The client gets checkPolarFile as its check of a transferred part file, with a reason
    // out-parameter.
    ftp->setPartCheck([](const QString &path, QString *reason) { return checkPolarFile(path, reason); });

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The Documents folder when it exists, otherwise home, always ending in '/'. runFileDialog
    // falls back to it.
    dialogFolder = (!documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath())
                   + QLatin1Char('/');

    heartbeat = new udpHBClient(udpHBClient::RequestWhileNoServer, options.discovery, this);
    connect(ftp, &FtpClient::uploadOk, this, &Curvista::uploadFinished);
    // A failure is the client's last error (any error when it names none).
    const auto failure = [this] {
        return ftp->errorCode() != QNetworkReply::NoError ? ftp->errorCode() : QNetworkReply::UnknownContentError;
    };
    connect(ftp, &FtpClient::uploadFail, this, [this, failure] {
        // The error is noted first, because uploadFinished decides between the failure box and the
        // success box from transferError.
        uploadError(failure());
        uploadFinished();
    });
    connect(ftp, &FtpClient::downloadOk, this, &Curvista::downloadFinished);
    connect(ftp, &FtpClient::downloadFail, this, [this, failure] {
        downloadError(failure());
        downloadFinished();
    });

    // Unnamed, so this is the default connection that the destructor removes by name.
    database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    model = new PolarTableModel(this, database);

    // Reads tws and the remembered polarFileName, which the start-up open below uses.
    restoreWindowSettings();

    // These must exist before createViews (the 3D view keeps interpolator.get()) and before any
    // open, since changeSail calls pointReader and m_editView.
    pointReader = std::make_unique<SQLIpPointReader>(&database);
    interpolator = std::make_unique<PolarInterpolator>();

    setupTableView();
    createViews();
    setIcons();
    trackServer();

    // The remembered file, else "Polars.pol" in the home folder, made when
    // there is no file of that name.
    const QString remembered = polarFileName;
    // Cleared so that only a successful open sets the name again; a failed one leaves no name of a
    // file that is not open.
    polarFileName.clear();
    if (remembered.isEmpty() || !openPolarFile(remembered, false)) {
        const QString fallback = QDir::homePath() + QStringLiteral("/Polars.pol");
        // A fallback that exists but does not open is left untouched: a new file is made only when
        // nothing of that name is there.
        if (!openPolarFile(fallback, false) && !QFileInfo::exists(fallback) && createPolarFile(fallback))
            openPolarFile(fallback, false);
    }
    if (polarFileName.isEmpty())
        showStatus(QStringLiteral("No polar file is open: ") + m_openFailure);

    connect(heartbeat, &udpHBClient::listUpdated, this, &Curvista::trackServer);
    connect(form->dataComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &Curvista::changeSource);
    connect(form->sailComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &Curvista::changeSail);
    connect(form->man_polar, &QPushButton::clicked, this, &Curvista::manage_polars);
    connect(form->deleteButton, &QToolButton::pressed, this, &Curvista::deleteSelection);
    connect(form->actionOpen, &QAction::triggered, this, &Curvista::openFile);
    connect(form->actionNew_File, &QAction::triggered, this, &Curvista::createFile);
    connect(form->actionRestore, &QAction::triggered, this, &Curvista::restoreFile);
    connect(form->actionUpload, &QAction::triggered, this, &Curvista::startUpload);
    connect(form->actionDownload, &QAction::triggered, this, &Curvista::startDownload);
    connect(form->actionImport_ORC, &QAction::triggered, this, &Curvista::importORC);
    connect(form->actionImport_Text, &QAction::triggered, this, &Curvista::importText);
    connect(form->actionExport_Seatrack, &QAction::triggered, this, &Curvista::exportSeatrack);
    connect(form->actionExport_Expedition, &QAction::triggered, this, &Curvista::exportExpedition);
    // A reset (select, new table) and any cell change both refresh the plot and the point count.
    connect(model, &QAbstractItemModel::modelReset, this, &Curvista::updatePlot);
    connect(model, &QAbstractItemModel::modelReset, this, &Curvista::changeSelection);
    connect(model, &QAbstractItemModel::dataChanged, this, &Curvista::updatePlot);
    connect(model, &QAbstractItemModel::dataChanged, this, &Curvista::changeSelection);
    connect(model, &PolarTableModel::editRefused, this,
            [this](const QString &reason) { showStatus(QStringLiteral("The change was not stored: ") + reason); });

    // Run once even with no file open, so the views and the status label start empty.
    updatePlot();
    changeSelection();
    // Restore starts off even when a copy exists. The next updatePlot, run on a model reset or
    // data change, turns it on.
    form->actionRestore->setEnabled(false);
}

Curvista::~Curvista()
{
    // Disconnected before deletion, so the manager's destroyed signal does not call updateSails on
    // a window being torn down.
    if (m_manager) {
        m_manager->disconnect(this);
        delete m_manager.data();
    }
    // The model and the database handle are released before removeDatabase, which warns about a
    // connection still in use.
    delete model;
    model = nullptr;
    pointReader.reset();
    interpolator.reset();
    database.close();
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

QString Curvista::backupFile() const
{
    // E.g. /home/u/Polars.pol gives /home/u/Polars.pol~; empty when no file name is set.
    return polarFileName.isEmpty() ? QString() : polarFileName + QLatin1Char('~');
}

bool Curvista::isTransferring() const
{
    return m_transferring;
}

bool Curvista::openPolarFile(const QString &path, bool report)
{
    // Logs the refusal, once with the reason when it differs from the log line. Records it in
    // m_openFailure. Clears the name only when no file is left open, so an open file keeps its
    // name. Shows a box only when report is set.
    const auto refuse = [&](const char *logLine, const QString &reason) {
        if (reason == QLatin1String(logLine))
            qDebug().noquote() << logLine << path;
        else
            qDebug().noquote() << logLine << path << reason;
        m_openFailure = path + QStringLiteral(": ") + reason;
        if (!database.isOpen())
            polarFileName.clear();
        if (report)
            showOpenFailure(path, reason);
        return false;
    };
    // False for a folder as well as for a missing path.
    if (!QFileInfo(path).isFile())
        return refuse("file not found", QStringLiteral("file not found"));
    // SQLite opens any file: a file that is no polar file must not replace the open one.
    QString reason;
    if (!checkPolarFile(path, &reason))
        return refuse("file invalid", reason);

    // The previous name counts only when its connection is really open, so that it can be reopened
    // on failure.
    const QString previous = database.isOpen() ? polarFileName : QString();
    // Taken before m_hasRestoreCopy is overwritten below, so that the old file's copy can still be
    // removed.
    const bool previousHadCopy = m_hasRestoreCopy;
    closeDatabase();
    const QString backup = path + QLatin1Char('~');
    QString copyFailure;
    // Made before SQLite opens the file, so the copy is the file as it was at open.
    const bool copied = makeRestoreCopy(path, backup, &copyFailure);
    if (!copied)
        qWarning().noquote() << "Curvista: no backup copy of" << path << "at" << backup << copyFailure;

    database.setDatabaseName(path);
    // On failure the fresh copy goes and the previous file, closed above, is opened again, so the
    // window keeps the file it had.
    if (!database.open()) {
        const QString error = database.lastError().text();
        if (copied)
            QFile::remove(backup);
        if (!previous.isEmpty()) {
            polarFileName = previous;
            reopenCurrent();
        }
        return refuse("file invalid", error);
    }
    // Removed only after the new file is open, and only if this window made it. When the same file
    // is reopened, its copy was just rewritten under that very name, so it is kept.
    if (previousHadCopy && !previous.isEmpty() && !FtpClient::sameFile(previous, path))
        QFile::remove(previous + QLatin1Char('~'));
    m_hasRestoreCopy = copied;
    m_restoreCopyFailure = copyFailure;
    polarFileName = path;
    // loadSails fills the combo with its signals blocked, so changeSail is called explicitly once
    // the model is set up.
    loadSails();
    setupModel();
    changeSail(form->sailComboBox->currentIndex());
    form->actionRestore->setEnabled(false);
    setWindowTitle(baseTitle + QStringLiteral(" (") + path + QLatin1Char(')'));
    updateTransferActions();
    form->actionRestore->setToolTip(copied ? QString()
                                           : QStringLiteral("No restore copy of this file: %1").arg(copyFailure));
    // With report off (start-up) the warning goes to the status bar; with report on, a box is
    // shown.
    if (!copied)
        tellNoRestoreCopy(path, copyFailure, report);
    return true;
}

bool Curvista::makeRestoreCopy(const QString &path, const QString &backup, QString *failure)
{
    // Whatever holds the copy's name goes, as a copy of an earlier open
    // would; what cannot go (a folder) is left as it is.
    const QFileInfo existing(backup);
    // A folder can neither be removed nor replaced here, so the copy is given up.
    if (existing.isDir()) {
        *failure = QStringLiteral("a folder named %1 is in the way").arg(QDir::toNativeSeparators(backup));
        return false;
    }
    QFile old(backup);
    // QFile::copy does not overwrite, so whatever has the name is removed first. A dangling link
    // reports exists() as false yet still blocks the copy, hence isSymLink.
    if ((existing.exists() || existing.isSymLink()) && !old.remove()) {
        *failure = QStringLiteral("%1 can not be replaced: %2").arg(QDir::toNativeSeparators(backup), old.errorString());
        return false;
    }
    QFile source(path);
    if (!source.copy(backup)) {
        *failure = QStringLiteral("%1 can not be written: %2").arg(QDir::toNativeSeparators(backup), source.errorString());
        return false;
    }
    return true;
}

void Curvista::tellNoRestoreCopy(const QString &path, const QString &reason, bool box)
{
    const QString consequence = QStringLiteral("Every change is stored in the file at once, and \"Restore Original\" "
                                               "can not bring back the file as it was opened.");
    if (!box) {
        showStatus(QStringLiteral("No restore copy of %1 (%2). %3")
                       .arg(QDir::toNativeSeparators(path), reason, consequence));
        return;
    }
    showBox(this, QMessageBox::Warning, QStringLiteral("Open Polar File"),
            QStringLiteral("The polar file\n%1\nis open, but no restore copy of it could be made: %2.")
                .arg(QDir::toNativeSeparators(path), reason),
            consequence);
}

void Curvista::closeDatabase()
{
    // The model drops its query before the connection closes.
    model->clear();
    database.close();
}

bool Curvista::reopenCurrent()
{
    // The Restore state from before the close is carried over, since the reopened file is the same
    // one.
    const bool restorable = form->actionRestore->isEnabled();
    database.setDatabaseName(polarFileName);
    // On failure the window falls back to having no file: no name, plain title, empty views,
    // transfer actions updated. m_hasRestoreCopy is left as it was.
    if (polarFileName.isEmpty() || !database.open()) {
        qWarning().noquote() << "Curvista: could not open" << polarFileName << "again:" << database.lastError().text();
        polarFileName.clear();
        setWindowTitle(baseTitle);
        updatePlot();
        changeSelection();
        updateTransferActions();
        return false;
    }
    loadSails();
    setupModel();
    changeSail(form->sailComboBox->currentIndex());
    form->actionRestore->setEnabled(restorable);
    return true;
}

void Curvista::showOpenFailure(const QString &path, const QString &reason)
{
    showBox(this, QMessageBox::Warning, QStringLiteral("Open Polar File"),
            QStringLiteral("The polar file\n%1\ncan not be opened: %2.").arg(QDir::toNativeSeparators(path), reason),
            database.isOpen() ? QStringLiteral("The open file stays open.") : QString());
}

// Reads the sails sorted by name and selects the active one. Example: with sails A and B both
// active, activeCount is 2, A gets active = 1, and index 0 (A) is selected.
void Curvista::loadSails()
{
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT sailId,name,active FROM Sail ORDER BY name;"))) {
        qDebug().noquote() << "query failed" << query.lastError().text();
        return;
    }
    struct Sail
    {
        int id;
        QString name;
        bool active;
    };
    QVector<Sail> sails;
    while (query.next())
        sails.append({query.value(0).toInt(), query.value(1).toString(), query.value(2).toInt() == 1});
    query.finish();

    const int activeCount = int(std::count_if(sails.cbegin(), sails.cend(), [](const Sail &s) { return s.active; }));
    int current = 0;
    if (activeCount == 1) {
        current = int(std::find_if(sails.cbegin(), sails.cend(), [](const Sail &s) { return s.active; })
                      - sails.cbegin());
    } else if (!sails.isEmpty()) {
        // Exactly one set is active: the first by name when none or several are.
        qInfo() << "Fixing number of active sails";
        QSqlQuery fix(database);
        fix.prepare(QStringLiteral("UPDATE Sail SET active = 1 WHERE sailId = :sailId;"));
        fix.bindValue(QStringLiteral(":sailId"), sails.first().id);
        if (!fix.exec())
            qDebug().noquote() << "query failed" << fix.lastError().text();
    }

    // Blocked so that refilling the combo does not run changeSail for every item; callers run it
    // once afterwards.
    const QSignalBlocker blocker(form->sailComboBox);
    form->sailComboBox->clear();
    for (const Sail &sail : qAsConst(sails))
        form->sailComboBox->addItem(sail.name, sail.id);
    // -1 with no sails, which changeSail turns into sail id 0.
    form->sailComboBox->setCurrentIndex(sails.isEmpty() ? -1 : current);
}

void Curvista::setupModel()
{
    model->setTable(QStringLiteral("PolarData"));
    // Every edited cell is written to the file at once. deleteSelection switches this off for a
    // moment to batch its removals.
    model->setEditStrategy(QSqlTableModel::OnFieldChange);
    model->setSort(model->fieldIndex(QStringLiteral("tws")), Qt::AscendingOrder);
    model->select();
    const std::pair<const char *, const char *> titles[] = {
        {"tws", "TWS"}, {"twa", "TWA"}, {"boatspeed", "Boatspeed"}, {"heeling", "Heel"},
        {"reef", "Reef"}, {"flat", "Flat"}, {"note", "Comment"},
    };
    for (const auto &title : titles)
        model->setHeaderData(model->fieldIndex(QLatin1String(title.first)), Qt::Horizontal,
                             QLatin1String(title.second), Qt::EditRole);
    // Columns exist only after select, so the stored header layout can be applied now.
    applyHeaderLayout();
}

void Curvista::setupTableView()
{
    auto *selection = new QItemSelectionModel(model, this);
    form->tableView->setModel(model);
    form->tableView->setSelectionModel(selection);
    form->tableView->setItemDelegate(new PolarTableDelegate(form->tableView));
    // Kept until a table has columns. At this point no file is open, so applyHeaderLayout returns
    // without doing anything.
    m_headerState = QSettings().value(QStringLiteral("MainWindow/tableView")).toByteArray();
    applyHeaderLayout();
    form->tableView->setAlternatingRowColors(true);
    form->tableView->horizontalHeader()->setStretchLastSection(true);
    form->tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(selection, &QItemSelectionModel::selectionChanged, this, &Curvista::changeSelection);
}

void Curvista::applyHeaderLayout()
{
    // The header's sections come with the table: its stored state is
    // restored once there are some, and the two ids stay hidden.
    if (model->columnCount() == 0)
        return;
    QHeaderView *header = form->tableView->horizontalHeader();
    // The stored state is applied once per window, so later opens keep the layout the user has
    // now.
    if (!m_headerRestored && !m_headerState.isEmpty())
        header->restoreState(m_headerState);
    m_headerRestored = true;
    form->tableView->hideColumn(0);
    form->tableView->hideColumn(1);
}

void Curvista::createViews()
{
    // Replaces whatever placeholder widget the form put in the dock.
    delete form->dockWidget_Edit->widget();
    m_editView = new PolarEditView(model, form->dockWidget_Edit);
    form->dockWidget_Edit->setWidget(m_editView);
    form->dockWidget_Edit->setWindowTitle(QStringLiteral("Insert Polar Point"));

    delete form->dockWidget_3D->widget();
    m_plotView = new Polar3DView(interpolator.get(), form->dockWidget_3D);
    form->dockWidget_3D->setWidget(m_plotView);
    form->dockWidget_3D->setWindowTitle(QStringLiteral("3D Boatspeed Plot"));
}

void Curvista::setIcons()
{
    QStyle *s = style();
    form->deleteButton->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    form->actionNew_File->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    form->actionOpen->setIcon(s->standardIcon(QStyle::SP_DirOpenIcon));
    form->actionRestore->setIcon(s->standardIcon(QStyle::SP_DialogResetButton));
    form->actionExit->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
    form->actionDownload->setIcon(s->standardIcon(QStyle::SP_ComputerIcon));
    form->actionUpload->setIcon(s->standardIcon(QStyle::SP_DriveNetIcon));
    for (QAction *action : {form->actionImport_ORC, form->actionImport_Text, form->actionExport_Seatrack})
        action->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));

    form->openEditButton->setDefaultAction(form->actionInsert);
    form->open3DButton->setDefaultAction(form->action3D_Plot);
    form->actionNewButton->setDefaultAction(form->actionNew_File);
    form->actionOpenButton->setDefaultAction(form->actionOpen);
    form->actionRestoreButton->setDefaultAction(form->actionRestore);
    form->actionUploadButton->setDefaultAction(form->actionUpload);
    form->actionDownloadButton->setDefaultAction(form->actionDownload);
    form->actionImportButton_ORC->setDefaultAction(form->actionImport_ORC);
    form->actionImportButton_Text->setDefaultAction(form->actionImport_Text);
}

void Curvista::restoreWindowSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("MainWindow"));
    restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    restoreState(settings.value(QStringLiteral("windowState")).toByteArray(), 0);
    if (settings.value(QStringLiteral("maximized"), false).toBool())
        setWindowState(windowState() | Qt::WindowMaximized);
    // Each dock is hidden unless the settings say it was shown, and the matching action follows
    // it.
    const bool insertView = settings.value(QStringLiteral("show_InsertView"), false).toBool();
    form->actionInsert->setChecked(insertView);
    form->dockWidget_Edit->setVisible(insertView);
    const bool plotView = settings.value(QStringLiteral("show_3DView"), false).toBool();
    form->action3D_Plot->setChecked(plotView);
    form->dockWidget_3D->setVisible(plotView);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("Polar"));
    tws = settings.value(QStringLiteral("tws"), 5.0).toDouble();
    polarFileName = settings.value(QStringLiteral("filename")).toString();
    settings.endGroup();
}

void Curvista::saveWindowSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("MainWindow"));
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("windowState"), saveState(0));
    settings.setValue(QStringLiteral("maximized"), isMaximized());
    // Without an open file the table has no columns: the stored layout stays.
    if (model->columnCount() > 0)
        settings.setValue(QStringLiteral("tableView"), form->tableView->horizontalHeader()->saveState());
    settings.setValue(QStringLiteral("show_InsertView"), form->actionInsert->isChecked());
    settings.setValue(QStringLiteral("show_3DView"), form->action3D_Plot->isChecked());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("Polar"));
    settings.setValue(QStringLiteral("tws"), tws);
    settings.setValue(QStringLiteral("filename"), polarFileName);
    settings.endGroup();
}

void Curvista::changeSource(int index)
{
    // One source so far: its combo box is disabled.
    Q_UNUSED(index)
}

void Curvista::changeSail(int index)
{
    // Example: the item with data 5 gives the filter "sailId=5". An index of -1 or an item without
    // data gives sail 0.
    const QVariant data = index >= 0 ? form->sailComboBox->itemData(index) : QVariant();
    const int sailId = data.isValid() ? data.toInt() : 0;
    pointReader->setSailId(sailId);
    m_editView->setSailId(sailId);
    model->setFilter(QStringLiteral("sailId=") + QString::number(sailId));
    updatePlot();
}

void Curvista::changeTWS(double value)
{
    tws = value;
}

void Curvista::updatePlot()
{
    qDebug() << "updating plots";
    // Without an open file the points are empty, so the plot is cleared instead of showing stale
    // data.
    if (database.isOpen())
        pointReader->reload();
    interpolator->setPoints(database.isOpen() ? pointReader->points() : PointMap());
    interpolator->interpolate();
    m_plotView->replot();
    m_editView->replot();
    // Offered only when there is a copy to restore from.
    form->actionRestore->setEnabled(m_hasRestoreCopy && !polarFileName.isEmpty());
}

void Curvista::deleteSelection()
{
    QList<int> rows;
    // One index per selected cell, so a row appears once for each of its selected cells.
    const QModelIndexList selected = form->tableView->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : selected)
        rows << index.row();
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end());

    const QSqlTableModel::EditStrategy strategy = model->editStrategy();
    // Manual submit keeps the removals in the model until submitAll writes them together.
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    int handled = -1;
    // Rows are removed from the bottom up, so a removal does not shift rows still to go. Repeats
    // are skipped: rows {2,2,5,5} remove 5, then 2.
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        if (*row == handled)
            continue;
        model->removeRows(*row, 1);
        handled = *row;
    }
    // All of them or none.
    const bool begun = database.transaction();
    // When no transaction can be begun, submitAll still runs without one.
    if (model->submitAll() && (!begun || database.commit())) {
        model->setEditStrategy(strategy);
        return;
    }
    // The model's error is preferred, then the connection's. The model's removals are reverted and
    // reselected, so the table again matches the file.
    const QString reason = model->lastError().isValid() ? model->lastError().databaseText()
                                                        : database.lastError().databaseText();
    if (begun)
        database.rollback();
    model->revertAll();
    model->setEditStrategy(strategy);
    model->select();
    showStatus(QStringLiteral("The points were not deleted: ") + reason);
}

void Curvista::changeSelection()
{
    // Rows with any cell selected: what a press of "Delete point(s)" removes.
    QSet<int> rows;
    if (QItemSelectionModel *selection = form->tableView->selectionModel()) {
        const QModelIndexList indexes = selection->selectedIndexes();
        for (const QModelIndex &index : indexes)
            rows.insert(index.row());
    }
    const int selected = rows.size();
    // rowCount is the filtered model's, so it counts only the current sail's points.
    form->polarStatusLabel->setText(QString::number(model->rowCount())
                                    + QStringLiteral(" points for the current sail. ") + QString::number(selected)
                                    + QStringLiteral(" selected."));
}

void Curvista::updateSails()
{
    loadSails();
    changeSail(form->sailComboBox->currentIndex());
}

QString Curvista::runFileDialog(const QString &caption, const QString &key, QFileDialog::AcceptMode acceptMode,
                                QFileDialog::FileMode fileMode, const QString &defaultSuffix)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Dialogs"));
    QFileDialog dialog(this, caption);
    dialog.setNameFilter(polarFilter);
    dialog.setAcceptMode(acceptMode);
    dialog.setFileMode(fileMode);
    if (!defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(defaultSuffix);
    // An empty directory means the current one. If the restored state leaves the dialog there
    // (nothing stored), dialogFolder is used instead.
    dialog.setDirectory(QString());
    dialog.restoreState(settings.value(key).toByteArray());
    if (dialog.directory().absolutePath() == QDir(QString()).absolutePath())
        dialog.setDirectory(dialogFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // State is stored only on accept. The key "create" is shared by Create and Download.
    settings.setValue(key, dialog.saveState());
    return dialog.selectedFiles().first();
}

void Curvista::createFile()
{
    const QString path = runFileDialog(QStringLiteral("Create Polar File"), QStringLiteral("create"),
                                       QFileDialog::AcceptSave, QFileDialog::AnyFile, QStringLiteral("pol"));
    if (path.isEmpty())
        return;
    // A name without room for the journal beside it would give a file that
    // can never be edited: refused before the open file is touched.
    const bool nameFits = sqliteNameFits(path);
    // The open file is replaced only with its connection closed.
    const bool replacesOpen = nameFits && database.isOpen() && FtpClient::sameFile(path, polarFileName);
    // Closed only when the file to be written is the open one. It is reopened if creation fails.
    if (replacesOpen)
        closeDatabase();
    if (!nameFits || !createPolarFile(path)) {
        if (replacesOpen)
            reopenCurrent();
        QStringList details;
        if (!nameFits)
            details << QStringLiteral("Its name is too long: a polar file's name may have at most %1 bytes, "
                                      "so that its journal fits beside it.")
                           .arg(maxSqliteNameLength);
        if (database.isOpen())
            details << QStringLiteral("The open file stays open.");
        showBox(this, QMessageBox::Warning, QStringLiteral("Create Polar File"),
                QStringLiteral("The polar file\n%1\ncan not be created.").arg(QDir::toNativeSeparators(path)),
                details.join(QLatin1Char('\n')));
        return;
    }
    // Opened with a box on failure, which also makes a new restore copy of the new file.
    openPolarFile(path);
}

void Curvista::restoreFile()
{
    const QString backup = backupFile();
    if (backup.isEmpty())
        return;
    // Refused without asking when no copy was made at open or the copy has been removed since.
    if (!m_hasRestoreCopy || !QFileInfo(backup).isFile()) {
        const QString reason = !m_hasRestoreCopy
            ? QStringLiteral("no restore copy could be made when it was opened (%1)").arg(m_restoreCopyFailure)
            : QStringLiteral("its restore copy %1 is gone").arg(QDir::toNativeSeparators(backup));
        qWarning().noquote() << "Curvista: could not restore" << polarFileName << reason;
        showBox(this, QMessageBox::Warning, restoreTitle,
                QStringLiteral("The original file can not be restored: %1.").arg(reason),
                QStringLiteral("The file stays as it is."));
        return;
    }
    if (QMessageBox::warning(this, restoreTitle,
                             QStringLiteral("Restoring the original file will revert all changes you have done.\n"
                                            "Do you really want to continue?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;

    const auto refuse = [this](const QString &reason) {
        qWarning().noquote() << "Curvista: could not restore" << polarFileName << reason;
        showBox(this, QMessageBox::Warning, restoreTitle,
                QStringLiteral("The original file can not be restored: %1.").arg(reason),
                database.isOpen() ? QStringLiteral("The file stays as it is.") : QString());
    };
    QString reason;
    // The copy is checked and opened for reading before the database closes, so these failures
    // leave the file open.
    if (!checkPolarFile(backup, &reason)) {
        refuse(QStringLiteral("the copy is no polar file (%1)").arg(reason));
        return;
    }
    QFile source(backup);
    if (!source.open(QIODevice::ReadOnly)) {
        refuse(source.errorString());
        return;
    }
    // The copy takes the file's place in one rename, with the file closed.
    closeDatabase();
    // QSaveFile writes to a temporary file and only commit puts it in place, so a failed write
    // leaves the original file whole.
    QSaveFile target(polarFileName);
    bool written = target.open(QIODevice::WriteOnly);
    while (written && !source.atEnd()) {
        // Chunks of 64 KiB. An empty read while not at the end counts as a failed read.
        const QByteArray chunk = source.read(1 << 16);
        written = !chunk.isEmpty() && target.write(chunk) == chunk.size();
    }
    if (!written || !target.commit()) {
        reason = target.errorString().isEmpty() ? source.errorString() : target.errorString();
        target.cancelWriting();
        // The original is still in place, so it is opened again.
        reopenCurrent();
        refuse(reason);
        return;
    }
    // Reopened through openPolarFile. Since the file is the same, the copy is rewritten and kept.
    openPolarFile(polarFileName);
}

void Curvista::openFile()
{
    const QString path = runFileDialog(QStringLiteral("Open Polar File"), QStringLiteral("open"),
                                       QFileDialog::AcceptOpen, QFileDialog::ExistingFile, QString());
    if (!path.isEmpty())
        openPolarFile(path);
}

void Curvista::importORC()
{
    importOrcDialog(model, QStringLiteral("ORC Speed Guide"), QStringLiteral("*.slk"), this);
    // The import may add sails, so the combo and filter are reloaded.
    updateSails();
}

void Curvista::importText()
{
    importTextDialog(model, form->sailComboBox, QStringLiteral("Polar Text File"), QStringLiteral("*.Pol *.d *.txt"),
                     this);
}

void Curvista::exportSeatrack()
{
    // Format 0 is Seatrack here and 1 Expedition, with the interpolated grid as data.
    exportPolarFile(interpolator.get(), 0, QStringLiteral("Seatrack Polar"), QStringLiteral("*.Pol"), this);
}

void Curvista::exportExpedition()
{
    exportPolarFile(interpolator.get(), 1, QStringLiteral("Expedition Polar"), QStringLiteral("*.txt"), this);
}

void Curvista::startUpload()
{
    if (m_transferring || polarFileName.isEmpty() || !database.isOpen()) {
        showStatus(m_transferring ? QStringLiteral("A transfer is running.") : QStringLiteral("No polar file is open."));
        return;
    }
    // Set before the transfer starts, so that updateTransferActions switches both transfer actions
    // off until it ends.
    m_transferring = true;
    updateTransferActions();
    uploadFile(polarFileName);
}

void Curvista::uploadFile(const QString &path)
{
    // Reset per transfer, so an error from an earlier transfer does not mark this one failed.
    transferError = QNetworkReply::NoError;
    ftp->uploadFile(path, serverPolarPath());
}

void Curvista::uploadError(QNetworkReply::NetworkError error)
{
    noteTransferError("upload error:", error);
}

void Curvista::noteTransferError(const char *logLine, QNetworkReply::NetworkError error)
{
    // NoError never overwrites a noted error, so the last real error is the one reported.
    if (error == QNetworkReply::NoError)
        return;
    qDebug().noquote() << logLine << FtpClient::errorName(error);
    transferError = error;
}

bool Curvista::endedByClosing()
{
    // After a close aborted the transfer, the finished handlers show nothing and only reset the
    // flags.
    if (!m_closing)
        return false;
    m_closing = false;
    m_transferring = false;
    return true;
}

void Curvista::uploadFinished()
{
    if (endedByClosing())
        return;
    // Pushed only when the server confirmed the whole file.
    if (transferError != QNetworkReply::NoError) {
        showBox(this, QMessageBox::Critical, uploadFailedTitle,
                QStringLiteral("Can not upload to system.\nTry again when Q9 is available."), ftp->errorText());
    } else {
        showBox(this, QMessageBox::Information, QStringLiteral("Polar data upload complete!"),
                QStringLiteral("Data points are now available for velocity prediction.\n"
                               "You can change the current sail using Marovex."));
    }
    m_transferring = false;
    updateTransferActions();
}

void Curvista::startDownload()
{
    if (m_transferring) {
        showStatus(QStringLiteral("A transfer is running."));
        return;
    }
    // No file needs to be open; the downloaded file is opened afterwards.
    const QString target = runFileDialog(QStringLiteral("Download Polar File"), QStringLiteral("create"),
                                         QFileDialog::AcceptSave, QFileDialog::AnyFile, QStringLiteral("pol"));
    if (target.isEmpty())
        return;
    m_transferring = true;
    updateTransferActions();
    downloadFile(target);
}

void Curvista::downloadFile(const QString &targetPath)
{
    transferError = QNetworkReply::NoError;
    // Kept for downloadFinished, which opens it on success.
    m_downloadTarget = targetPath;
    // Into targetPath + ".part"; the whole file is checked before it takes the name.
    ftp->downloadFile(serverPolarPath(), targetPath);
}

void Curvista::downloadReadyRead()
{
    // The shared client writes what arrives into the part file.
}

void Curvista::downloadError(QNetworkReply::NetworkError error)
{
    noteTransferError("download error:", error);
}

void Curvista::downloadFinished()
{
    qDebug() << "download finished";
    if (endedByClosing())
        return;
    // A missing server file gets its own box: the system has no polar data yet.
    if (transferError == QNetworkReply::ContentNotFoundError) {
        showBox(this, QMessageBox::Warning, downloadFailedTitle,
                QStringLiteral("Can not download from system.\nThe system does not have any polar data yet."));
    } else if (transferError != QNetworkReply::NoError) {
        showBox(this, QMessageBox::Critical, downloadFailedTitle,
                QStringLiteral("Can not download from system.\nTry again when Q9 is available."), ftp->errorText());
    } else {
        showBox(this, QMessageBox::Information, QStringLiteral("Polar data download complete!"),
                QStringLiteral("Download from system complete.\nOpening the file now."));
        // Opened with report on, so a file that does not open is shown in a box.
        openPolarFile(m_downloadTarget);
    }
    m_transferring = false;
    updateTransferActions();
}

void Curvista::trackServer()
{
    // Runs from the constructor and on every heartbeat list update.
    const QHostAddress server = heartbeat->serverAddress();
    // Without a server the actions are off; the client keeps its last host.
    if (!server.isNull())
        ftp->setHost(server.toString());
    updateTransferActions();
}

void Curvista::updateTransferActions()
{
    // Download needs a server and no running transfer; Upload also needs an open file.
    const bool ready = !heartbeat->serverAddress().isNull() && !m_transferring;
    form->actionDownload->setEnabled(ready);
    form->actionUpload->setEnabled(ready && database.isOpen() && !polarFileName.isEmpty());
}

void Curvista::manage_polars()
{
    // Works on the same connection. The window deletes itself on close, and its destroyed signal
    // reloads the sails it may have changed.
    auto *manager = new PolarManager(&database);
    manager->setWindowModality(Qt::ApplicationModal);
    manager->setAttribute(Qt::WA_DeleteOnClose);
    connect(manager, &QObject::destroyed, this, &Curvista::updateSails);
    m_manager = manager;
    manager->show();
}

void Curvista::closeEvent(QCloseEvent *event)
{
    // m_closing makes the finished handler that follows the abort show no box.
    if (ftp->isBusy()) {
        // Closing ends the transfer: an unfinished download leaves no part file.
        m_closing = true;
        ftp->abort();
    }
    // Closing the manager deletes it, and its destroyed signal runs updateSails.
    if (m_manager)
        m_manager->close();
    // Saved before the copy goes, including the file name for the next start.
    saveWindowSettings();
    // Only the copy this window made goes.
    if (!polarFileName.isEmpty() && m_hasRestoreCopy)
        QFile::remove(backupFile());
    event->accept();
}

void Curvista::showStatus(const QString &text)
{
    // Logged as well as shown, since the status bar keeps only the last message.
    qDebug().noquote() << "Curvista:" << text;
    statusBar()->showMessage(text);
}
