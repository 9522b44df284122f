/*
 * Builds the context page from a single getContextConfig read. Each context with a positive
 * preset, other than Default and MOB, becomes a row with an Enabled/Disabled choice. The Upwind
 * and Downwind rows also get their true wind angle limit editor. Rows are kept in a map keyed by
 * preset, so they are laid out in ascending preset order. Each change of a choice or a limit is
 * sent straight back through writeContextConfig, one setting per call.
 */
#include "contextcalibration.h"

#include "configcombobox2.h"
#include "serverinterface.h"

#include <QDebug>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>

namespace {

const QString Upwind = QStringLiteral("Upwind");
const QString Downwind = QStringLiteral("Downwind");

// Writes one named setting of one context in one server call; the name is taken as Latin-1 text.
void sendSetting(const QString &context, const char *name, const QVariant &value)
{
    ServerInterface::callServer("writeContextConfig",
                                {{QStringLiteral("context"), context},
                                 {QStringLiteral("name"), QString::fromLatin1(name)},
                                 {QStringLiteral("value"), value}});
}

// Sets up a limit editor in whole degrees with steps of 5. It shows the stored Limit when present
// and not null, else the fallback, and QDoubleSpinBox clamps that value into the range.
void setUpLimit(QDoubleSpinBox *editor, double minimum, double maximum, const QVariantMap &settings,
                double fallback)
{
    editor->setRange(minimum, maximum);
    editor->setSingleStep(5);
    editor->setDecimals(0);
    editor->setSuffix(QStringLiteral("°"));
    // One write when the typing ends, not one per keystroke.
    editor->setKeyboardTracking(false);
    const QVariant limit = settings.value(QStringLiteral("Limit"));
    editor->setValue(limit.isValid() && !limit.isNull() ? limit.toDouble() : fallback);
}

} // namespace

ContextCalibration::ContextCalibration(QWidget *parent)
    : QWidget(parent)
    , m_upwind(new QDoubleSpinBox(this))
    , m_downwind(new QDoubleSpinBox(this))
{
    auto *help = new QLabel(
        QStringLiteral(
            "Veltora switches automatically between presets depending on current sailing "
            "context.<br />You can enable context switching for each display separately.<br />Enable "
            "the presets which should be used below."),
        this);
    help->setWordWrap(true);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(30);
    grid->addWidget(help, 0, 0, 1, 4);
    // Both limit editors exist from the start but stay hidden unless a listed row takes them.
    m_upwind->hide();
    m_downwind->hide();

    const QVariantMap contexts = ServerInterface::callServer("getContextConfig", {}).toMap();
    for (auto it = contexts.cbegin(); it != contexts.cend(); ++it) {
        const QString &name = it.key();
        if (name == QLatin1String("Default") || name == QLatin1String("MOB"))
            continue;
        const QVariantMap settings = it.value().toMap();
        const int preset = settings.value(QStringLiteral("Preset")).toInt();
        // A missing Preset reads as 0, so such a context is skipped too.
        if (preset <= 0)
            continue;

        Row row;
        row.name = name;
        row.nameLabel = new QLabel(name, this);
        row.nameLabel->setTextFormat(Qt::PlainText);
        row.nameLabel->setStyleSheet(QStringLiteral("QLabel{font: 24px;}"));
        row.choice = new ConfigComboBox2(name, this);
        row.choice->addItems({QStringLiteral("Enabled"), QStringLiteral("Disabled")});
        // Index 0 means enabled; changeSetting depends on that order.
        row.choice->setCurrentIndex(settings.value(QStringLiteral("Enabled")).toBool() ? 0 : 1);
        connect(row.choice, &ConfigComboBox2::valueChangedIndex, this, &ContextCalibration::changeSetting);
        if (name == Upwind || name == Downwind) {
            row.limit = name == Upwind ? m_upwind : m_downwind;
            if (name == Upwind)
                setUpLimit(m_upwind, 40, 85, settings, 70);
            else
                setUpLimit(m_downwind, 95, 140, settings, 120);
            row.limitLabel = new QLabel(QStringLiteral("TWA limit for switching"), this);
        }
        // A later context with the same preset replaces the row, widgets and all.
        const auto replaced = m_rows.constFind(preset);
        if (replaced != m_rows.cend()) {
            qDebug().noquote() << "ContextCalibration:" << name << "replaces" << replaced->name << "of preset"
                               << preset;
            // The limit editor is not deleted: it is the shared member, hidden until the loop
            // below shows it for a kept row.
            delete replaced->nameLabel;
            delete replaced->choice;
            delete replaced->limitLabel;
        }
        m_rows.insert(preset, row);
    }

    int gridRow = 1;
    // QMap iterates in ascending key order, so presets 3, 1, 2 from the server become grid rows 1,
    // 2, 3 for presets 1, 2, 3.
    for (const Row &row : qAsConst(m_rows)) {
        grid->addWidget(row.nameLabel, gridRow, 0);
        grid->addWidget(row.choice, gridRow, 1);
        if (row.limitLabel)
            grid->addWidget(row.limitLabel, gridRow, 2, Qt::AlignRight);
        if (row.limit) {
            grid->addWidget(row.limit, gridRow, 3);
            row.limit->show();
        }
        ++gridRow;
    }
    // Connected only after setUpLimit has shown the read values, so loading writes nothing back.
    connect(m_upwind, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ContextCalibration::updateUpwind);
    connect(m_downwind, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ContextCalibration::updateDownwind);
    grid->setColumnMinimumWidth(3, 160);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), gridRow, 4);
}

void ContextCalibration::changeSetting(QString val, int index)
{
    qDebug().noquote() << "ContextCalibration:" << val << (index == 0 ? "true" : "false");
    sendSetting(val, "Enabled", index == 0);
}

void ContextCalibration::updateUpwind(double value)
{
    sendSetting(Upwind, "Limit", value);
}

void ContextCalibration::updateDownwind(double value)
{
    sendSetting(Downwind, "Limit", value);
}
