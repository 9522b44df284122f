#pragma once

#include "background.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

class QTimer;

// Follows the backlight of one display position of the boat: polls the
// server's runtime data "Backlight_<position>" (or a local file of the same
// form) every 800 ms and switches between the Night and Day schemes with a
// hysteresis (Day above 7500, Night below 7300; a level of 65535 is "not
// available" and changes nothing).
class backlightclient : public QObject
{
    Q_OBJECT
public:
    // source 0 reads the server, any other value the file.
    explicit backlightclient(int source, QObject *parent = nullptr,
                             const QString &fileName = QStringLiteral("/tmp/Backlight.json"),
                             int pollIntervalMs = 800);

    double lux() const { return m_lux; }
    int level() const { return m_level; }
    int target() const { return m_target; }
    int background() const { return m_background; }
    int position() const { return m_position; }

    static constexpr int NotAvailable = 65535;
    static constexpr int DayAbove = 7500;
    static constexpr int NightBelow = 7300;

signals:
    void changeBackground(Background background);
    void updateLevels();

public slots:
    void setPosition(int position);
    void setBacklightGroup(int group);

private slots:
    void triggerUpdate();

private:
    QVariantMap readFile() const;
    void parseLevels(const QVariantMap &levels);
    void updateScheme();

    int m_source;
    QString m_fileName;
    int m_background = Night;
    double m_lux = 0.0;
    int m_target = 0;
    int m_level = 0;
    int m_position = 0;
    QTimer *m_pollTimer;
};
