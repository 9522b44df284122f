/*
 * Shows a rich-text explanation and one checkbox whose starting state comes from the sog_current
 * key of the given configuration, unchecked when the key is absent. Every toggle is written
 * straight to the boatspeed settings configuration on the server, and there is no separate apply
 * step.
 */
#include "sogwidget.h"

#include "boatspeedsettings.h"
#include "serverinterface.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

SOGWidget::SOGWidget(const QVariantMap &config, QWidget *parent)
    : QWidget(parent)
{
    auto *text = new QLabel(QStringLiteral("Use GPS SOG as Boatspeed.<br />This is useful with high speed hulls "
                                           "and sensors coming out of water during high boatspeed."),
                            this);
    text->setTextFormat(Qt::RichText);
    m_current = new QCheckBox(QStringLiteral("Enable correction with Predicted Current"), this);
    m_current->setObjectName(QStringLiteral("sogCurrent"));
    m_current->setChecked(config.value(QStringLiteral("sog_current"), false).toBool());
    // Connected after setChecked so that loading the stored state does not write it back to the
    // server.
    connect(m_current, &QCheckBox::toggled, this, &SOGWidget::toggleCurrent);

    auto *grid = new QGridLayout(this);
    grid->addWidget(text, 0, 0);
    grid->addWidget(m_current, 1, 0);
    grid->setRowMinimumHeight(2, 20);
}

void SOGWidget::toggleCurrent(bool enabled)
{
    ServerInterface::writeConfigSetting(BoatspeedSettings::ConfigId, "sog_current", enabled);
}
