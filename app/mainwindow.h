#pragma once

#include "core/userkind.h"
#include "server/connection.h"
#include "server/transferobjects.h"
#include "shell/servercall.h"

#include <QMainWindow>

#include <map>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace varnel {

class PageTabs;

class BusyIndicator;
class Page;
class PageHost;
struct AppContext;

// The main window: header, search row, the tabs of the page table, the status legend and the
// ticker. It owns the server connection and the session object that every page shares, and
// knows its pages only through the page interface.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const AppContext &app, QWidget *parent = nullptr);

    // Signs in and adapts the window to the user; false when the program is to end.
    bool start();

    ServerConnection &connection() { return m_connection; }
    const TSonucBilgisi &session() const { return m_session; }

    PageTabs *pages() const { return m_pages; }
    QMenu *generalMenu() const { return m_menu; }
    QAction *reportsAction() const { return m_reports; }
    QPushButton *otherCustomerButton() const { return m_otherCustomer; }
    QLineEdit *searchBox() const { return m_searchBox; }
    BusyIndicator *busyImage(const QString &name) const;
    // The page of the tab named `name` in the page table.
    Page *page(const QString &name) const;
    template <class P>
    P *page() const {
        return findChild<P *>();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildLayout();
    QWidget *buildHeader();
    QWidget *buildSearchRow();
    QWidget *buildLegendRow();
    void buildPages();
    void buildMenu();
    bool signIn();
    void applyUserKind(UserKind kind);
    void startupLoads();

    const AppContext &m_app;
    ServerConnection m_connection;
    TSonucBilgisi m_session;
    ServerCalls m_calls{m_connection, m_app};
    PageHost *m_host = nullptr;
    std::vector<Page *> m_pageList;
    std::map<QString, BusyIndicator *> m_busyImages;

    QLabel *m_userLabel = nullptr;
    QLabel *m_customerLabel = nullptr;
    QLabel *m_salespersonLabel = nullptr;
    QLineEdit *m_searchBox = nullptr;
    QPushButton *m_otherCustomer = nullptr;
    PageTabs *m_pages = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_reports = nullptr;
    QAction *m_webSite = nullptr;
};

} // namespace varnel
