/*
 * Builds the plot settings tab and writes each change to the element at once. Autoscale, time span
 * and value selection all end in writeElement, which converts the text to the stored type,
 * refreshes both limit ranges and emits SettingChanged. Manual limits take a longer path: an arrow
 * step is written as soon as it is reported, but a typed limit waits until limitEditFinished
 * checks it. m_typing and m_typedInvalid carry that state between the two. The destructor cuts the
 * field connections before the children go.
 */
#include "plotmenu.h"

#include "configcombobox2.h"
#include "configdoublespinbox2.h"
#include "menuparts.h"
#include "unit.h"
#include "valueselection.h"

#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cmath>

using MenuParts::label;

const QStringList &PlotMenu::timespanLabels()
{
    // Index for index with timespanMillis: "5 min" at index 3 pairs with "300000".
    static const QStringList labels {QStringLiteral("30 sec"), QStringLiteral("1 min"),  QStringLiteral("2 min"),
                                     QStringLiteral("5 min"),  QStringLiteral("10 min"), QStringLiteral("30 min"),
                                     QStringLiteral("1 hour"), QStringLiteral("2 hour"), QStringLiteral("3 hour"),
                                     QStringLiteral("6 hour")};
    return labels;
}

const QStringList &PlotMenu::timespanMillis()
{
    static const QStringList millis {QStringLiteral("30000"),   QStringLiteral("60000"),   QStringLiteral("120000"),
                                     QStringLiteral("300000"),  QStringLiteral("600000"),  QStringLiteral("1800000"),
                                     QStringLiteral("3600000"), QStringLiteral("7200000"), QStringLiteral("10800000"),
                                     QStringLiteral("21600000")};
    return millis;
}

PlotMenu::PlotMenu(int monitorNr, int presetNr, int elementNr, const QVariantMap &settings, QWidget *parent)
    : QWidget(parent)
    , m_monitorNr(monitorNr)
    , m_presetNr(presetNr)
    , m_elementNr(elementNr)
    , m_autoscale(settings.value(QStringLiteral("Autoscale")).toBool())
    , m_timespan(settings.value(QStringLiteral("Timespan")).toInt())
    , m_valueId(settings.value(QStringLiteral("ValueID")).toInt())
    , m_unit(settings.value(QStringLiteral("Unit")).toInt())
    , m_manualMin(settings.value(QStringLiteral("manualMin")).toDouble())
    , m_manualMax(settings.value(QStringLiteral("manualMax")).toDouble())
    , m_tabs(new QTabWidget(this))
{
    auto *box = new QGroupBox(QString(), m_tabs);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(20, 20, 20, 20);

    auto *autoscale = MenuParts::toggle(QStringLiteral("Autoscale"), QStringLiteral("on"), true,
                                        QStringLiteral("off"), false, m_autoscale, box);

    const QString unit = QString::fromLatin1(Unit(m_unit).name());
    m_minEditor = new ConfigDoubleSpinBox2(QStringLiteral("manualMin"), box);
    m_maxEditor = new ConfigDoubleSpinBox2(QStringLiteral("manualMax"), box);
    m_minEditor->setObjectName(QStringLiteral("manualMin"));
    m_maxEditor->setObjectName(QStringLiteral("manualMax"));
    // Each editor's range ends at the other's stored value, so neither limit can be stepped past
    // the other.
    m_minEditor->setRange(-1000, m_manualMax);
    m_maxEditor->setRange(m_manualMin, 1000);
    for (ConfigDoubleSpinBox2 *editor : {m_minEditor, m_maxEditor}) {
        editor->setValue(editor == m_minEditor ? m_manualMin : m_manualMax);
        editor->setUnit(unit);
        // The limits can be edited only while autoscale is off.
        editor->setEnabled(!m_autoscale);
    }

    auto *timespan = new ConfigComboBox2(QStringLiteral("Timespan"), box);
    timespan->setObjectName(QStringLiteral("Timespan"));
    timespan->addItems(timespanLabels());
    // Picks the last span no longer than the stored one. A stored 450000 selects "5 min" (300000).
    // A stored value under 30000 matches no row and leaves the current index as it was.
    for (int i = 0; i < timespanMillis().size(); ++i) {
        if (timespanMillis().at(i).toInt() <= m_timespan)
            timespan->setCurrentIndex(i);
    }

    auto *select = new QPushButton(QStringLiteral("Select Value"), box);
    select->setObjectName(QStringLiteral("Select Value"));
    auto *name = label(settings.value(QStringLiteral("Name")).toString(), box, true);
    name->setObjectName(QStringLiteral("Name"));
    name->setWordWrap(true);

    grid->addWidget(label(QStringLiteral("Autoscale"), box), 0, 0);
    grid->addWidget(autoscale, 0, 1);
    grid->setRowMinimumHeight(1, 20);
    grid->addWidget(label(QStringLiteral("Manual Minimum"), box), 2, 0);
    grid->addWidget(m_minEditor, 3, 0, 1, 2);
    grid->addWidget(label(QStringLiteral("Manual Maximum"), box), 4, 0);
    grid->addWidget(m_maxEditor, 5, 0, 1, 2);
    grid->setRowMinimumHeight(6, 20);
    grid->addWidget(label(QStringLiteral("Plot Time"), box), 8, 0);
    grid->addWidget(timespan, 8, 1);
    grid->setRowMinimumHeight(9, 20);
    grid->addWidget(name, 10, 0, 1, 2);
    grid->setRowMinimumHeight(10, 50);
    grid->addWidget(select, 11, 0);
    // Takes up the spare space, so the rows above stay packed at the top.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 12, 0, 1, 2);

    m_tabs->addTab(box, QStringLiteral("Plot Settings"));
    m_tabs->setStyleSheet(QStringLiteral("QTabWidget{font:22px;}"));

    // valueChangedName passes the item text, so writeElement receives "on" or "off" and turns it
    // into a bool.
    connect(autoscale, &ConfigComboBox2::valueChangedName, this, &PlotMenu::writeElement);
    for (ConfigDoubleSpinBox2 *editor : {m_minEditor, m_maxEditor}) {
        connect(editor, &ConfigDoubleSpinBox2::valueChangedName, this,
                [this, editor](const QString &value, const QString &key) { limitReported(editor, value, key); });
        if (auto *field = editor->findChild<QLineEdit *>()) {
            // After the editor's own handlers: whether the typed text is a limit.
            connect(field, &QLineEdit::textChanged, this, [this, editor] {
                if (editor->hasInvalidText())
                    m_typedInvalid = true;
            });
            // The end of an edit is where a typed limit is finally checked and written.
            connect(field, &QLineEdit::editingFinished, this, [this, editor] { limitEditFinished(editor); });
        }
    }
    // The box reports its row, and writeTimespan maps the row to milliseconds.
    connect(timespan, &ConfigComboBox2::valueChangedIndex, this, &PlotMenu::writeTimespan);
    connect(select, &QPushButton::clicked, this, &PlotMenu::openValueSelection);
}

PlotMenu::~PlotMenu()
{
    // A limit field that has the focus ends its editing while the children
    // are deleted, after this object is gone: nothing may reach it then.
    for (ConfigDoubleSpinBox2 *editor : {m_minEditor, m_maxEditor}) {
        if (QLineEdit *field = editor->findChild<QLineEdit *>())
            field->disconnect(this);
    }
}

void PlotMenu::limitReported(ConfigDoubleSpinBox2 *editor, const QString &value, const QString &key)
{
    const QLineEdit *field = editor->findChild<QLineEdit *>();
    if (field && field->isModified()) {
        // Typed: "1" on the way to "12" is no limit yet.
        m_typing = editor;
        m_typedInvalid = false;
        return;
    }
    // The editor reports the stored limit again when a typed edit is undone:
    // nothing changed, nothing to write.
    const double stored = editor == m_minEditor ? m_manualMin : m_manualMax;
    // The tolerance absorbs rounding through text, so "2.50" against a stored 2.5 counts as
    // unchanged.
    if (std::abs(value.toDouble() - stored) < 1e-9)
        return;
    writeElement(value, key);
}

void PlotMenu::limitEditFinished(ConfigDoubleSpinBox2 *editor)
{
    // The edit counts as typed when this editor was waiting, or when the text was invalid before
    // any value was reported.
    const bool typed = m_typing == editor || m_typedInvalid;
    const bool invalid = m_typedInvalid;
    // Both flags are cleared before any return, so the next edit starts fresh.
    m_typing = nullptr;
    m_typedInvalid = false;
    if (QLineEdit *field = editor->findChild<QLineEdit *>())
        field->setModified(false);
    if (!typed)
        return;
    // A typed minimum above the maximum, or text that is no limit at all, is refused. The last
    // written limit is then shown again.
    if (invalid || m_minEditor->value() > m_maxEditor->value()) {
        // The edit ended on text that is no limit (out of range, a minimum
        // above the maximum): the stored limit comes back.
        qWarning().noquote() << "Plot menu: limit not written:" << editor->key();
        editor->setValue(editor == m_minEditor ? m_manualMin : m_manualMax);
        return;
    }
    // Written with two decimals: 3.14159 goes out as "3.14".
    writeElement(QString::number(editor->value(), 'f', 2), editor->key());
}

void PlotMenu::writeElement(QString value, QString key)
{
    // Both ranges are refreshed from the editors' current values on every write, whichever key
    // changed.
    m_minEditor->setRange(-1000, m_maxEditor->value());
    m_maxEditor->setRange(m_minEditor->value(), 1000);

    QVariant data = value;
    // The switches report "on" and "off" as text, but they are stored as booleans.
    if (value == QLatin1String("on"))
        data = true;
    else if (value == QLatin1String("off"))
        data = false;

    if (key == QLatin1String("Autoscale")) {
        const bool manual = value == QLatin1String("off");
        m_minEditor->setEnabled(manual);
        m_maxEditor->setEnabled(manual);
    } else if (key == QLatin1String("manualMin") || key == QLatin1String("manualMax")) {
        if (m_minEditor->value() > m_maxEditor->value())
            return; // never a minimum above the maximum
        data = value.toDouble();
        (key == QLatin1String("manualMin") ? m_manualMin : m_manualMax) = data.toDouble();
    } else if (key == QLatin1String("ValueID") || key == QLatin1String("Timespan")) {
        // IDs and spans go out as integers: "300000" becomes 300000.
        data = value.toInt();
    }

    MenuParts::writeElementConfig(m_monitorNr, m_presetNr, m_elementNr, key, data);
    emit SettingChanged();
}

void PlotMenu::writeTimespan(QString key, int index)
{
    // An index outside the table, such as -1 from a cleared box, writes nothing.
    if (index < 0 || index >= timespanMillis().size())
        return;
    qDebug() << "Timespan: " << key << index << m_monitorNr << m_presetNr;
    writeElement(timespanMillis().at(index), QStringLiteral("Timespan"));
}

void PlotMenu::selectValue(int valueid)
{
    // The ID travels as text to share writeElement's path, which turns it back into an integer.
    writeElement(QString::number(valueid), QStringLiteral("ValueID"));
}

void PlotMenu::openValueSelection()
{
    // The dialog deletes itself when closed. Until then, each value it reports is written through
    // selectValue.
    auto *dialog = new ValueSelection(m_valueId, true, false, height(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    connect(dialog, qOverload<int>(&ValueSelection::valueChanged), this, &PlotMenu::selectValue);
}

void PlotMenu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout holds the tab widget, so it follows the menu's size by hand.
    m_tabs->resize(size());
}
