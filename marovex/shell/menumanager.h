#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWidget>
#include <QStackedWidget>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QQmlEngine;
class QWidget;
class UpdateChecker;

// Marovex's navigator: the menu (one QML document per level at the right edge
// of the page area), the pop-up (one QML document centred over it) and the
// pages (one widget or QML page stacked over the dashboard). A page name
// selects a widget page of the page table, or else the QML document of that
// name below the base URL. When the settings lock comes on, what the lock
// guards closes.
class MenuManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasPage READ hasPage NOTIFY pageChanged)
    Q_PROPERTY(bool hasMenu READ hasMenu NOTIFY hasMenuChanged)
public:
    // Builds a widget page with the page stack as its parent.
    using PageFactory = std::function<QWidget *(QWidget *pageStack)>;
    struct PageRow
    {
        QString name;
        PageFactory factory; // empty until the page's code registers it
    };

    static MenuManager *instance();

    // The page table, in the order names are matched. Every row is reserved
    // for its widget page, also before the page is registered.
    const std::vector<PageRow> &pageTable() const { return m_pageTable; }
    // Fills the row of a table name; false for a name outside the table.
    bool registerPage(const QString &name, PageFactory factory);

    void setEngine(QQmlEngine *engine) { m_engine = engine; }
    QQmlEngine *engine() const { return m_engine; }
    void setUpdateChecker(UpdateChecker *checker) { m_updateChecker = checker; }
    UpdateChecker *updateChecker() const { return m_updateChecker; }
    void setPageStack(QStackedWidget *stack);
    QStackedWidget *pageStack() const;

    // "qrc:/" unless set (tests serve their own documents).
    QString baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const QString &url) { m_baseUrl = url; }

    QStringList pageNames() const { return m_pageNames; }
    QStringList menuNames() const { return m_menuNames; }
    QQuickWidget *menuWidget() const { return m_menu; }
    QQuickWidget *popUpWidget() const { return m_popUp; }

    bool hasPage() const { return !m_pageNames.isEmpty(); }
    bool hasMenu() const;

    QQuickWidget *createQmlPage(const QString &name);
    void removeCurrentPage();

    // Back to the state of a fresh instance: names, engine, stack, checker
    // and base URL (the table's registrations stay). For tests.
    void reset();

signals:
    void pageChanged();
    void hasMenuChanged();

public slots:
    void pushMenu(const QString &menu);
    void popMenu();
    void openMenu();
    void closeMenu();
    void openPopUp(const QString &name);
    void closePopUp();
    void pushPage(QWidget *page, const QString &name = QString());
    void pushPage(const QString &page);
    void popPage();
    void closeAll();

private:
    MenuManager();
    const PageRow *tableRow(const QString &name) const;
    // False (and logged) when the row's page cannot be built now.
    bool canBuild(const PageRow &row) const;
    // When the settings lock comes on: closes the pages and menu levels that
    // only the unlocked program reaches, so that the next step goes through
    // the lock. Other pages and levels stay.
    void closeLockedPages();

    std::vector<PageRow> m_pageTable;
    QString m_baseUrl;
    QStringList m_pageNames;
    QStringList m_menuNames;
    QQmlEngine *m_engine = nullptr;
    UpdateChecker *m_updateChecker = nullptr;
    QPointer<QQuickWidget> m_menu;
    QPointer<QQuickWidget> m_popUp;
    QPointer<QStackedWidget> m_pageStack;
};
