#include "mainwindow.h"

#include "core/workstation.h"
#include "shell/workstationid.h"
#include "shell/async.h"
#include "shell/configuration.h"
#include "shell/signindialog.h"
#include "shell/messagedialog.h"
#include "shell/termination.h"
#include "catalogue/stocklistpage.h"
#include "ordering/basketpage.h"
#include "widgets/datagrid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QShowEvent>
#include <QPointer>
#include <QDesktopServices>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>

namespace varnel {

TForm1::TForm1(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    buildLayout();
}

QWidget *TForm1::tab(const QString &name) const {
    return m_pages->findChild<QWidget *>(name);
}

bool TForm1::FormCreate() {
    _acilisadet = 0;
    _acilisgoruldu = false;
    const QString title = QStringLiteral("Varnel B2B Programı");
    setWindowTitle(title);

    m_sbilgi.FBilgiSayarAdi = BilgisayarAdiAl().toStdString();
    m_sbilgi.FBilgisayarKullanici = KullaniciAdiAl().toStdString();
    m_sbilgi.FIcip = IcIpAl().toStdString();
    m_sbilgi.FBILGISAYARID = workstationId().toStdString();

    m_bagc.setParam("HostName", configuration().serverHost.toStdString());
    m_bagc.setParam("Port", configuration().serverPort.toStdString());
    m_bagc.setFailureMessage([] {
        MesajGoster(kBaglantiHatasi, MesajTuru::Hata, Dugme::Tamam, Odak::Tamam);
    });
    m_webSite->setText(configuration().webRoot);

    if (!GirisYap())
        return false;
    startupLoads();
    return true;
}

bool TForm1::GirisYap() {
    Tgirisform giris(m_bagc, m_sbilgi);
    if (giris.exec() != QDialog::Accepted)
        return false; // the dialog has ended the program already
    if (QString::fromStdString(m_sbilgi.FDisip).trimmed().isEmpty()) {
        ProgramiSonlandir();
        return false;
    }
    adaptToUserKind(m_sbilgi.FMusteriTipi);
    return true;
}

void TForm1::adaptToUserKind(int kind) {
    switch (kind) {
    case 1:
    case 2:
        m_musteritus->setVisible(true);
        m_raporlar->setVisible(true);
        for (const char *field : {"KALAN", "ALINANSIPARIS", "VERILENSIPARIS"})
            m_stockPage->setColumnShown(QString::fromLatin1(field), true);
        m_basketPage->setColumnShown(QStringLiteral("KALAN"), true);
        break;
    case 3:
        m_basketPage->setColumnShown(QStringLiteral("DURUM"), false);
        m_raporlar->setVisible(false);
        break;
    case 4:
        m_pages->setTabVisible(m_pages->indexOf(tab(QStringLiteral("skampanyali"))), false);
        m_stockPage->hideCampaignColumns();
        m_raporlar->setVisible(false);
        break;
    default:
        break; // other kinds keep the window as designed
    }
}

void TForm1::startupLoads() {
    // The background part gets a guard made here, never the window itself: the window may be
    // closed while the task runs.
    Async([window = QPointer<TForm1>(this), session = m_sbilgi] { AnaBilgiAl(window, session); })
        .Await(this, [this] {
        if (isMinimized())
            showMaximized();
    });
}

// Runs on the background task. The labels are written on the UI thread; the task does not wait
// for it, so that a window closed meanwhile cannot leave the task waiting forever. Queued
// calls keep their order, so later steps still come after the labels.
void TForm1::AnaBilgiAl(const QPointer<TForm1> &window, const TSonucBilgisi &s) {
    QMetaObject::invokeMethod(
        qApp,
        [window, s] {
            if (!window)
                return;
            window->m_kullanicilbl->setText(QString::fromStdString(s.FADI));
            window->m_cariadilbl->setText(QString::fromStdString(s.FCariAdi));
            window->m_saticilbl->setText(QString::fromStdString(s.FSaticiAdi) +
                                         QStringLiteral(" Telefonu: ") +
                                         QString::fromStdString(s.FSaticiTelefon) +
                                         QStringLiteral(" email: ") +
                                         QString::fromStdString(s.FSaticiMail));
        },
        Qt::QueuedConnection);
}

const GridColumns &TForm1::stockColumns() const { return m_stockPage->grid()->columns(); }

void TForm1::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    if (m_stockPage)
        m_stockPage->StokKolonDuzenle(width());
}

void TForm1::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // The search box has the focus when the window opens.
    if (!event->spontaneous())
        m_araedit->setFocus();
}

void TForm1::closeEvent(QCloseEvent *event) {
    const int answer = MesajGoster(QStringLiteral("Programdan Çıkmak İstiyor musunuz ?"),
                                   MesajTuru::Soru, Dugme::Evet | Dugme::Hayir, Odak::Evet, this);
    if (answer == mrYes) {
        event->accept();
        ProgramiSonlandir();
    } else {
        event->ignore();
    }
}

} // namespace varnel
