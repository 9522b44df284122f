#pragma once

#include "serversession.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickWidget>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <QVector>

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
//
// Pages and menus close when the program says so, also while their own code
// waits in a modal box (another server found, the lock coming on at a
// reconnect: both arrive from the network, inside the box's event loop).
// Such code holds a ModalGuard around its box: while one is held, closed
// pages and menus leave the screen at once but are deleted only once the
// last guard is released, and the guard then tells the code that its page
// has gone. A blocking server call (its wait runs the event loop as well)
// holds back the deletes in the same way until it has returned, and so does
// a step the user began on a page (a QML request and the answers it waits
// for): the page the user left goes from view at once and is deleted once
// its steps have ended.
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

    // Held by the code of a page, menu, element menu or wizard around a modal
    // box it opens (QDialog::exec, the QMessageBox, QColorDialog and
    // QInputDialog helpers): nothing the menu manager closes meanwhile is
    // deleted under it. The owner is the widget whose code asks; its page is
    // the page it lies on, or, for a window of its own, the page shown when
    // the box opened.
    class ModalGuard
    {
    public:
        explicit ModalGuard(QWidget *owner);
        ~ModalGuard();
        ModalGuard(const ModalGuard &) = delete;
        ModalGuard &operator=(const ModalGuard &) = delete;

        // True when the owner or its page was closed while the guard was
        // held: the code leaves them alone and does not carry on with what
        // the box asked (the page, and what it showed, is gone).
        bool pageClosed() const;
        // pageClosed(), and when it is, an answer that asked for the step
        // (asked) is told as not carried out, with what closed the page.
        bool closedUnder(bool asked, const QString &step) const;

    private:
        QPointer<QWidget> m_owner;
        QPointer<QWidget> m_page;
        bool m_hadOwner = false;
        bool m_onPage = false;
    };

    // Deletes a page, menu or element menu that was taken off the screen:
    // later, after the current event, and not while any ModalGuard is held
    // (then once the last one is released) nor while a step the user began
    // on it runs. It is closed for the cause: PageClosed when the user left
    // it, the lock or another box when the program closes it.
    void discard(QWidget *widget, ServerSession::Cause cause = ServerSession::Cause::PageClosed);
    // A step the user began on the page (PageOwners::rootOf) waits for an
    // answer: the page, once closed, is deleted only after the step ended.
    void stepBegun(QObject *page);
    void stepEnded(QObject *page);
    // Guards held now; for tests.
    int modalGuards() const { return m_modalGuards; }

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
    void removeCurrentPage(ServerSession::Cause cause = ServerSession::Cause::PageClosed);

    // Back to the state of a fresh instance: names, engine, stack, checker
    // and base URL (the table's registrations stay). For tests.
    void reset();

    // Another server box was found: the pages and the menu close.
    void closeForAnotherServer();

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
    // Shows the page over the current one, which closes.
    void showPage(QWidget *page, const QString &name);
    // Closes the pages and the menu levels, for the cause.
    void closePages(ServerSession::Cause cause);
    // Shows the menu level on top; a level it replaces closes for the cause.
    void showMenu(ServerSession::Cause cause);
    // False (and logged) when the row's page cannot be built now.
    bool canBuild(const PageRow &row) const;
    // When the settings lock comes on: closes the pages and menu levels that
    // only the unlocked program reaches, so that the next step goes through
    // the lock. Other pages and levels stay.
    void closeLockedPages();
    // The page area (the page stack's child) that holds the widget; for a
    // widget outside the page stack (a window of its own), the page shown;
    // null for the dashboard.
    QWidget *pageAreaOf(QWidget *widget) const;
    void releaseModalGuard();
    // A step the user began on the page has not ended.
    bool hasSteps(const QObject *page) const { return m_steps.value(page) > 0; }
    // Deletes what was closed while guards were held or blocking calls ran,
    // once none is left.
    void deleteHeld();

    std::vector<PageRow> m_pageTable;
    QString m_baseUrl;
    QStringList m_pageNames;
    QStringList m_menuNames;
    QQmlEngine *m_engine = nullptr;
    UpdateChecker *m_updateChecker = nullptr;
    QPointer<QQuickWidget> m_menu;
    QPointer<QQuickWidget> m_popUp;
    QPointer<QStackedWidget> m_pageStack;
    int m_modalGuards = 0;
    // How often the pages were all closed, and closed for the lock: a page
    // built meanwhile is not shown.
    int m_closedAll = 0;
    int m_locked = 0;
    QVector<QPointer<QWidget>> m_held; // closed while a guard was held or a user's step ran
    QHash<const QObject *, int> m_steps; // the user's steps under way, by page
};
