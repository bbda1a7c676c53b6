#include "mainwindow.h"

#include "app/pagetable.h"
#include "shell/appcontext.h"
#include "shell/async.h"
#include "shell/configuration.h"
#include "shell/messagedialog.h"
#include "shell/page.h"
#include "shell/pagehost.h"
#include "shell/signindialog.h"
#include "shell/termination.h"
#include "widgets/buttonkeys.h"
#include "widgets/pagetabs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>

namespace varnel {

MainWindow::MainWindow(const AppContext &app, QWidget *parent) : QMainWindow(parent), m_app(app) {
    setObjectName(QStringLiteral("mainWindow"));
    new ButtonKeys(this); // in every window and dialog the program opens, the sign-in first
    buildLayout();
}

Page *MainWindow::page(const QString &name) const {
    for (Page *p : m_pageList)
        if (p->objectName() == name)
            return p;
    return nullptr;
}

BusyIndicator *MainWindow::busyImage(const QString &name) const {
    const auto found = m_busyImages.find(name);
    return found == m_busyImages.end() ? nullptr : found->second;
}

bool MainWindow::start() {
    setWindowTitle(QStringLiteral("Varnel B2B Programı"));

    const WorkstationIdentity &workstation = m_app.workstation;
    m_session.FBilgiSayarAdi = workstation.computerName.toStdString();
    m_session.FBilgisayarKullanici = workstation.userName.toStdString();
    m_session.FIcip = workstation.internalIp.toStdString();
    m_session.FBILGISAYARID = workstation.computerId.toStdString();

    pointAtServer(m_connection, m_app.configuration);
    m_webSite->setText(m_app.configuration.webRoot);

    if (!signIn())
        return false;
    startupLoads();
    return true;
}

bool MainWindow::signIn() {
    SignInDialog dialog(m_calls, m_connection, m_session);
    if (dialog.exec() != QDialog::Accepted)
        return false; // the dialog has ended the program already
    if (QString::fromStdString(m_session.FDisip).trimmed().isEmpty()) {
        endProgram();
        return false;
    }
    applyUserKind(UserKind::of(m_session));
    return true;
}

void MainWindow::applyUserKind(UserKind kind) {
    // Kinds 1 and 2 are salespeople: they choose customers and see reports. Kinds outside 1 to
    // 4 keep the window as designed.
    if (kind.isSalesperson()) {
        m_otherCustomer->setVisible(true);
        m_reports->setVisible(true);
    } else if (kind.isDealer()) {
        m_reports->setVisible(false);
    }
    const auto rows = pageTable();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        m_pageList[i]->applyUserKind(kind);
        if (rows[i].hiddenFromKind != 0 && rows[i].hiddenFromKind == kind.code())
            m_pages->setTabVisible(int(i), false);
    }
}

void MainWindow::startupLoads() {
    // The background step hands the labels to the UI thread and does not wait for it, so that
    // a window closed meanwhile cannot leave the task waiting; queued calls keep their order.
    onWorker([window = QPointer<MainWindow>(this), s = m_session] {
        QMetaObject::invokeMethod(
            qApp,
            [window, s] {
                if (!window)
                    return;
                window->m_userLabel->setText(QString::fromStdString(s.FADI));
                window->m_customerLabel->setText(QString::fromStdString(s.FCariAdi));
                window->m_salespersonLabel->setText(
                    QString::fromStdString(s.FSaticiAdi) + QStringLiteral(" Telefonu: ") +
                    QString::fromStdString(s.FSaticiTelefon) + QStringLiteral(" email: ") +
                    QString::fromStdString(s.FSaticiMail));
            },
            Qt::QueuedConnection);
    }).then(this, [this] {
        if (isMinimized())
            showMaximized();
    }, m_app.showError);
}

// Down or Page Down in the search box walks into the list of the page in sight.
bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_searchBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        QWidget *page = m_pages->currentWidget();
        if ((key == Qt::Key_Down || key == Qt::Key_PageDown) && page && page->focusProxy()) {
            page->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    for (Page *p : m_pageList)
        p->windowWidthChanged(width());
}

void MainWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // The search box has the focus when the window opens.
    if (!event->spontaneous())
        m_searchBox->setFocus();
}

void MainWindow::closeEvent(QCloseEvent *event) {
    const int answer =
        showMessage(QStringLiteral("Programdan Çıkmak İstiyor musunuz ?"), MessageKind::Question,
                    MessageButton::Yes | MessageButton::No, MessageFocus::Yes, this);
    if (answer == kAnswerYes) {
        event->accept();
        endProgram();
    } else {
        event->ignore();
    }
}

} // namespace varnel
