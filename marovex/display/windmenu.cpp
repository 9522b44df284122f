/*
 * Builds a two-tab settings menu for a wind instrument element. The first tab holds on/off
 * switches driven by the showSwitches table, each written to the element's own configuration
 * through writeElement. The second tab holds one checkbox and one Select Value button per entry of
 * the local sources table. Everything there is written to the server's "WindInstrument" globals
 * through writeGlobal, so it affects every wind instrument. Each write emits SettingChanged. A
 * picked value reaches writeGlobal either through the dialog's own connection or through
 * selectValue, which uses the row remembered in m_pendingSource.
 */
#include "windmenu.h"

#include "configcombobox2.h"
#include "menuparts.h"
#include "serverinterface.h"
#include "valueselection.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {

// One switch row: its grid row, its label text, and the element setting key it reads and writes.
struct ShowSwitch
{
    int row;
    const char *label;
    const char *key;
};

// Rows 3, 7 and 11 stay empty as gaps between the pointer, history and text groups, and row 13
// takes the spacer.
const ShowSwitch showSwitches[] = {
    {0, "Show AWA Pointer", "AWA"},          {1, "Show TWA Pointer", "TWA"},
    {2, "Show Opt TWA Pointer", "OPT_TWA"},  {4, "Show AWA History", "Hist_AWA"},
    {5, "Show TWA History", "Hist_TWA"},     {6, "Show Opt TWA History", "Hist_OPT_TWA"},
    {8, "Show AWA Text", "Text_AW"},         {9, "Show TWA Text", "Text_TW"},
    {10, "Show Opt TWA Text", "Text_OPT"},   {12, "Show Windex", "Windex"},
};

// One source row: the checkbox writes its global key through change, and the button opens the
// value dialog for idKey through pick.
struct Source
{
    int row;
    const char *text;
    const char *key;
    const char *idKey;
    void (WindMenu::*change)(bool);
    void (WindMenu::*pick)();
};

// Indexed by m_pendingSource minus one, so 1 is TWA, 2 AWA, 3 TWS, 4 AWS, 5 optimal TWA and 6 raw
// AWA; the openValueSelection slots set the matching numbers.
const char *const sourceIdKeys[] = {"overwrite_twa_id", "overwrite_awa_id",     "overwrite_tws_id",
                                    "overwrite_aws_id", "overwrite_opttwa_id", "overwrite_awaraw_id"};

// Reads a switch's current state; a missing key reads as false.
bool showFlag(const QVariantMap &settings, const char *key)
{
    const QString name = QLatin1String(key);
    // Older servers keep the optimal wind angle pointer under "OPTTWA".
    if (name == QLatin1String("OPT_TWA") && !settings.contains(name))
        return settings.value(QStringLiteral("OPTTWA")).toBool();
    return settings.value(name).toBool();
}

} // namespace

WindMenu::WindMenu(int monitorNr, int presetNr, int elementNr, const QVariantMap &settings, QWidget *parent)
    : QWidget(parent)
    , m_showPage(new QGroupBox(QString()))
    , m_sourcePage(new QGroupBox(QString()))
    , m_tabs(new QTabWidget(this))
    , m_monitorNr(monitorNr)
    , m_presetNr(presetNr)
    , m_elementNr(elementNr)
{
    auto *showGrid = new QGridLayout(m_showPage);
    showGrid->setContentsMargins(10, 20, 10, 20);
    for (const ShowSwitch &entry : showSwitches) {
        // The toggle starts from the current flag, which for the optimal pointer falls back to
        // "OPTTWA".
        auto *toggle = MenuParts::toggle(QLatin1String(entry.key), QStringLiteral("on"), true, QStringLiteral("off"),
                                         false, showFlag(settings, entry.key), m_showPage);
        showGrid->addWidget(MenuParts::label(QLatin1String(entry.label), m_showPage), entry.row, 0);
        showGrid->addWidget(toggle, entry.row, 1);
        connect(toggle, &ConfigComboBox2::valueChanged, this, &WindMenu::writeElement);
    }
    for (int row : {3, 7, 11})
        showGrid->setRowMinimumHeight(row, 20);
    showGrid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 13, 0, 1, 2);

    // Rows 0 to 4 hold the wind value sources. Row 5 is a gap, row 6 the Windex heading and row 7
    // the raw AWA source below it. Row 8 takes the spacer.
    const Source sources[] = {
        {0, "Overwrite TWA", "overwrite_twa", "overwrite_twa_id", &WindMenu::changeOVTWA,
         &WindMenu::openValueSelectionTWA},
        {1, "Overwrite TWS", "overwrite_tws", "overwrite_tws_id", &WindMenu::changeOVTWS,
         &WindMenu::openValueSelectionTWS},
        {2, "Overwrite AWA", "overwrite_awa", "overwrite_awa_id", &WindMenu::changeOVAWA,
         &WindMenu::openValueSelectionAWA},
        {3, "Overwrite AWS", "overwrite_aws", "overwrite_aws_id", &WindMenu::changeOVAWS,
         &WindMenu::openValueSelectionAWS},
        {4, "Overwrite OPT TWA ", "overwrite_opttwa", "overwrite_opttwa_id", &WindMenu::changeOVOPTTWA,
         &WindMenu::openValueSelectionOPT_TWA},
        {7, "Overwrite Raw AWA", "overwrite_awaraw", "overwrite_awaraw_id", &WindMenu::changeOVAWARAW,
         &WindMenu::openValueSelectionAWA_RAW},
    };
    auto *sourceGrid = new QGridLayout(m_sourcePage);
    sourceGrid->setContentsMargins(10, 20, 10, 20);
    for (const Source &source : sources) {
        auto *check = new QCheckBox(QLatin1String(source.text), m_sourcePage);
        check->setObjectName(QLatin1String(source.key));
        QFont font = check->font();
        font.setPixelSize(20);
        check->setFont(font);
        // A checkbox starts from the settings map passed to the constructor, while its changes are
        // written as globals.
        check->setChecked(settings.value(QLatin1String(source.key)).toBool());
        // Each checkbox's toggled signal reaches a fixed change slot, so the key written is set by
        // that slot, not by the object name.
        connect(check, &QCheckBox::toggled, this, source.change);
        auto *select = new QPushButton(QStringLiteral("Select Value"), m_sourcePage);
        select->setObjectName(QLatin1String(source.idKey));
        connect(select, &QPushButton::clicked, this, source.pick);
        sourceGrid->addWidget(check, source.row, 0);
        sourceGrid->addWidget(select, source.row, 1);
    }
    sourceGrid->setRowMinimumHeight(5, 20);
    sourceGrid->addWidget(MenuParts::label(QStringLiteral("Windex Settings"), m_sourcePage), 6, 0);
    sourceGrid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 8, 0, 1, 2);

    m_tabs->addTab(m_showPage, QStringLiteral("Wind Settings"));
    m_tabs->addTab(m_sourcePage, QStringLiteral("Sources"));
    m_tabs->setStyleSheet(QStringLiteral("QTabWidget{font:22px;}"));
}

void WindMenu::writeElement(QString name, QVariant value)
{
    MenuParts::writeElementConfig(m_monitorNr, m_presetNr, m_elementNr, name, value);
    emit SettingChanged();
}

// Writes a setting shared by all wind instruments with the server's writeElementGlobal call, then
// reports the change.
void WindMenu::writeGlobal(const QString &name, const QVariant &value)
{
    ServerInterface::callServer("writeElementGlobal", {{QStringLiteral("element"), QStringLiteral("WindInstrument")},
                                                       {QStringLiteral("name"), name},
                                                       {QStringLiteral("value"), value}});
    emit SettingChanged();
}

void WindMenu::changeOVTWA(bool on) { writeGlobal(QStringLiteral("overwrite_twa"), on); }
void WindMenu::changeOVTWS(bool on) { writeGlobal(QStringLiteral("overwrite_tws"), on); }
void WindMenu::changeOVAWA(bool on) { writeGlobal(QStringLiteral("overwrite_awa"), on); }
void WindMenu::changeOVAWS(bool on) { writeGlobal(QStringLiteral("overwrite_aws"), on); }
void WindMenu::changeOVOPTTWA(bool on) { writeGlobal(QStringLiteral("overwrite_opttwa"), on); }
void WindMenu::changeOVAWARAW(bool on) { writeGlobal(QStringLiteral("overwrite_awaraw"), on); }

// Each of these slots opens the dialog for its id key and remembers the row number for
// selectValue. For example, TWS sets 3, which maps to "overwrite_tws_id".
void WindMenu::openValueSelectionTWA()
{
    openValueSelection(QStringLiteral("overwrite_twa_id"));
    m_pendingSource = 1;
}

void WindMenu::openValueSelectionTWS()
{
    openValueSelection(QStringLiteral("overwrite_tws_id"));
    m_pendingSource = 3;
}

void WindMenu::openValueSelectionAWA()
{
    openValueSelection(QStringLiteral("overwrite_awa_id"));
    m_pendingSource = 2;
}

void WindMenu::openValueSelectionAWS()
{
    openValueSelection(QStringLiteral("overwrite_aws_id"));
    m_pendingSource = 4;
}

void WindMenu::openValueSelectionOPT_TWA()
{
    openValueSelection(QStringLiteral("overwrite_opttwa_id"));
    m_pendingSource = 5;
}

void WindMenu::openValueSelectionAWA_RAW()
{
    openValueSelection(QStringLiteral("overwrite_awaraw_id"));
    m_pendingSource = 6;
}

// The dialog starts at the id currently stored in the globals, and a missing key gives 0. The
// dialog deletes itself when closed.
void WindMenu::openValueSelection(QString name)
{
    const QVariantMap globals = ServerInterface::callServer(
                                    "getElementGlobal", {{QStringLiteral("element"), QStringLiteral("WindInstrument")}})
                                    .toMap();
    auto *dialog = new ValueSelection(globals.value(name).toInt(), true, false, height(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    // The pick is written under the key of the row that opened this dialog.
    connect(dialog, qOverload<int>(&ValueSelection::valueChanged), this,
            [this, name](int id) { writeGlobal(name, id); });
}

// Uses the row of the last opened dialog. Before any dialog has opened, m_pendingSource is 0 and
// nothing is written.
void WindMenu::selectValue(int DataID)
{
    if (m_pendingSource < 1 || m_pendingSource > 6)
        return;
    writeGlobal(QLatin1String(sourceIdKeys[m_pendingSource - 1]), DataID);
}

// The tab widget is not in a layout, so it is sized to the menu by hand.
void WindMenu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_tabs->resize(size());
}
