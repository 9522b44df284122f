#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class FileLoader;
class QTimer;

// The display menu's model and actions, created by the menu document for its
// lifetime: the displays that have a position, a layout and a location, in
// position order, refreshed every 3000 ms; the configuration window of one
// display and a full-window preview of its screen, each opened as a page; and
// the instrument font the server box holds, for the windows opened later.
class DisplaySetup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant displayList READ displayList WRITE setDisplayList NOTIFY displayListChanged)
public:
    static constexpr int RefreshMs = 3000;

    explicit DisplaySetup(QObject *parent = nullptr);
    ~DisplaySetup() override;

    // Registers the QML type DisplaySetup 1.0 of the module "DisplaySetup".
    static void registerQmlType();

    QVariant displayList() const { return m_displayList; }
    void setDisplayList(const QVariant &list);
    // While false (its menu is hidden) the list is not refreshed; becoming
    // true reads it at once and refreshes it again every period.
    bool isActive() const { return m_active; }
    QString fontFamily() const { return m_fontFamily; }
    // The id of the user font in the application's fonts; -1 while none was
    // added. One font at a time, for the whole program.
    static int userFontId();

signals:
    void displayListChanged();

public slots:
    void renewList();
    void monitorSelected(const QString &serial);
    void monitorTapped(const QString &serial);
    void loadFont();
    void applyFont();

private:
    void followMenu();
    void setActive(bool active);

    QVariantMap m_instruments;
    QVariant m_displayList;
    QString m_fontFamily;
    QPointer<FileLoader> m_loader;
    QTimer *m_refresh = nullptr;
    bool m_published = false;
    bool m_active = true;
};
