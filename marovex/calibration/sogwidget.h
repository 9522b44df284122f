#pragma once

#include <QVariantMap>
#include <QWidget>

class QCheckBox;

// The installation panel "Use GPS Speed over Ground as Boatspeed": whether
// GPS SOG is corrected with the predicted current.
class SOGWidget : public QWidget
{
    Q_OBJECT
public:
    SOGWidget(const QVariantMap &config, QWidget *parent);

    QCheckBox *currentBox() const { return m_current; }

public slots:
    void toggleCurrent(bool enabled);

private:
    QCheckBox *m_current;
};
