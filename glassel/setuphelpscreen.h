#pragma once

#include <QString>
#include <QWidget>

class AutoSizedLabel;
class QLabel;

// The overlay shown while the server is in setup mode: the screen's position
// number in the upper half, its location below it, its serial in green at the
// bottom and the program version in the corner, so that an installer tells
// the screens apart at a glance.
class SetupHelpScreen : public QWidget
{
    Q_OBJECT
public:
    SetupHelpScreen(const QString &serial, QWidget *parent);

    // Reads position and location again from the server.
    void refresh();

    QString serial() const { return m_serial; }
    QLabel *frame() const { return m_frame; }
    QLabel *versionLabel() const { return m_versionLabel; }
    AutoSizedLabel *positionLabel() const { return m_positionLabel; }
    AutoSizedLabel *locationLabel() const { return m_locationLabel; }
    AutoSizedLabel *serialLabel() const { return m_serialLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_serial;
    QLabel *m_frame;
    QLabel *m_versionLabel;
    AutoSizedLabel *m_positionLabel;
    AutoSizedLabel *m_locationLabel;
    AutoSizedLabel *m_serialLabel;
};
