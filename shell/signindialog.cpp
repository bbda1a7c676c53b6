#include "signindialog.h"

#include "core/settingsfile.h"
#include "core/workstation.h"
#include "shell/workstationid.h"
#include "shell/async.h"
#include "shell/configuration.h"
#include "shell/externalip.h"
#include "shell/handovers.h"
#include "shell/messagedialog.h"
#include "shell/termination.h"
#include "shell/uppercasevalidator.h"
#include "widgets/busyindicator.h"

#include "server/servermethods1client.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>

namespace varnel {

namespace {

QLabel *redLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("girisEtiket"));
    return label;
}

// What a background sign-in call hands to its UI part.
struct GirisSonucu {
    bool dogrusonuc = false;            // the server answered
    QString hataMesaji;                 // the error's own text, when the call raised one
    std::optional<TSonucBilgisi> bilgi; // null: OturumAc refused the name or password
    std::string anahtar;                // the session token OturumAc granted
};

// Opens `baglanti` (quietly, as every sign-in call does) and runs `call` with a server-method
// client on it. False when the server cannot be reached or the call raised.
bool SunucuyaSor(ServerConnection &baglanti, GirisSonucu &sonuc,
                 const std::function<void(TServerMethods1Client &)> &call) {
    if (!BaglantiAc(baglanti, 0))
        return false;
    try {
        TServerMethods1Client client(baglanti);
        call(client);
    } catch (const std::exception &e) {
        sonuc.hataMesaji = QString::fromUtf8(e.what());
        return false;
    }
    baglanti.close();
    return true;
}

// An active session without a well-formed token would fail at its first call, so it fails here,
// where the user can try again.
void AnahtarDenetle(const std::optional<TSonucBilgisi> &bilgi, const std::string &anahtar) {
    const bool hex = std::all_of(anahtar.begin(), anahtar.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    if (!anahtar.empty() && (anahtar.size() != 64 || !hex))
        throw ProtocolError("OturumAc: the session token is malformed");
    if (bilgi && bilgi->FAKTIF == 1 && anahtar.empty())
        throw ProtocolError("OturumAc: the server opened a session without a token");
}

} // namespace

Tgirisform::Tgirisform(ServerConnection &bagim, TSonucBilgisi &bilgim, QWidget *parent)
    : QDialog(parent, Qt::Dialog), m_bagim(bagim), m_bilgim(bilgim) {
    setObjectName(QStringLiteral("girisform"));
    setWindowTitle(QStringLiteral("Giriş"));
    setFixedSize(368, 550);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Varnel B2B"), this);
    title->setObjectName(QStringLiteral("girisBaslik"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *info = new QLabel(QStringLiteral("Yedek parça siparişleriniz için bayi girişi.\n"
                                           "Bu bilgisayar kayıtlı değilse istek formu açılır."),
                            this);
    info->setWordWrap(true);
    info->setAlignment(Qt::AlignCenter);
    layout->addWidget(info);
    layout->addStretch();

    auto *grid = new QGridLayout;
    m_adi = new QLineEdit(this);
    m_adi->setObjectName(QStringLiteral("adi"));
    m_adi->setValidator(new UpperCaseValidator(m_adi));
    m_sifre = new QLineEdit(this);
    m_sifre->setObjectName(QStringLiteral("sifre"));
    m_sifre->setEchoMode(QLineEdit::Password);
    m_sifre->setValidator(new UpperCaseValidator(m_sifre));
    grid->addWidget(redLabel(QStringLiteral(" Kullanıcı Adı:"), this), 0, 0);
    grid->addWidget(m_adi, 0, 1);
    grid->addWidget(redLabel(QStringLiteral(" Şifre:"), this), 1, 0);
    grid->addWidget(m_sifre, 1, 1);
    m_benihatirla = new QCheckBox(QStringLiteral("Beni hatırla"), this);
    m_benihatirla->setChecked(true);
    grid->addWidget(m_benihatirla, 2, 1);
    layout->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    m_busy = new BusyIndicator(QSize(28, 28), this);
    m_giris = new QPushButton(QStringLiteral("Giriş"), this);
    m_giris->setObjectName(QStringLiteral("Button1"));
    m_vazgec = new QPushButton(QStringLiteral("Vazgeç"), this);
    m_vazgec->setObjectName(QStringLiteral("Button2"));
    m_giris->setAutoDefault(false);
    m_vazgec->setAutoDefault(false);
    buttons->addWidget(m_busy);
    buttons->addStretch();
    buttons->addWidget(m_giris);
    buttons->addWidget(m_vazgec);
    layout->addLayout(buttons);
    layout->addStretch();

    connect(m_giris, &QPushButton::clicked, this, &Tgirisform::Button1Click);
    connect(m_vazgec, &QPushButton::clicked, this, &Tgirisform::reject);
    m_adi->installEventFilter(this);
    m_sifre->installEventFilter(this);

    FormCreate();
    m_adi->setFocus();
}

Tgirisform::~Tgirisform() { *m_cancelled = true; }

void Tgirisform::FormCreate() {
    m_idsi = workstationId();
    std::optional<HatirlananGiris> remembered;
    try {
        remembered = AyarOku(AyarKlasoru());
    } catch (const std::exception &) {
        // An unreadable file counts as none: the boxes stay empty, the box stays ticked.
    }
    if (!remembered)
        return;
    m_benihatirla->setChecked(remembered->hatirla);
    if (remembered->hatirla) {
        m_adi->setText(remembered->isim);
        m_sifre->setText(remembered->sifre);
    }
}

bool Tgirisform::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_adi)
                return adiEnter();
            if (watched == m_sifre)
                return sifreEnter();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// An empty box swallows Enter: error beep, warning, the box selected again.
bool Tgirisform::bosMu(QLineEdit *box, const QString &warning) {
    if (!box->text().trimmed().isEmpty())
        return false;
    QApplication::beep();
    MesajGoster(warning, MesajTuru::Uyari, Dugme::Tamam, Odak::Tamam, this);
    box->selectAll();
    box->setFocus();
    return true;
}

bool Tgirisform::adiEnter() {
    if (bosMu(m_adi, QStringLiteral("Lütfen kullanıcı adını giriniz !")))
        return true;
    m_sifre->selectAll();
    m_sifre->setFocus();
    return true;
}

bool Tgirisform::sifreEnter() {
    if (bosMu(m_sifre, QStringLiteral("Lütfen kullanıcı şifresini giriniz !")))
        return true;
    if (m_giris->isEnabled())
        Button1Click();
    return true;
}

void Tgirisform::reject() {
    // "Vazgeç" or closing the window ends the program; lookups still running stop with it.
    *m_cancelled = true;
    QDialog::reject();
    ProgramiSonlandir();
}

void Tgirisform::Button1Click() {
    if (m_running)
        return;
    m_running = true;
    m_giris->setText(QStringLiteral("Bağlanıyor..."));
    m_giris->setEnabled(false);
    m_busy->start();

    auto ip = std::make_shared<QString>();
    Async([ip, cancelled = m_cancelled] { *ip = DisIpAl(*cancelled); })
        .Await(this, [this, ip] {
            m_giris->setText(QStringLiteral("Giriş!"));
            m_busy->stop();
            if (*m_cancelled)
                return;
            Devamet(*ip);
        });
}

void Tgirisform::Devamet(const QString &ip) {
    if (ip.trimmed().isEmpty()) {
        MesajGoster(QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyiniz !"),
                    MesajTuru::Hata, Dugme::Tamam, Odak::Tamam, this);
        m_giris->setEnabled(true);
        m_running = false;
        return;
    }
    m_bilgim.FDisip = ip.toStdString();
    m_bagim.setParam("HostName", configuration().serverHost.toStdString());

    // The background part works on copies; the session object is written in the UI part.
    auto sonuc = std::make_shared<GirisSonucu>();
    auto baglanti = std::shared_ptr<ServerConnection>(m_bagim.copy());
    Async([sonuc, baglanti, idsi = m_idsi.toStdString(), cancelled = m_cancelled] {
        sonuc->dogrusonuc = SunucuyaSor(*baglanti, *sonuc, [&](TServerMethods1Client &client) {
            sonuc->bilgi = client.BuyukGetir(idsi);
            if (!sonuc->bilgi)
                throw ProtocolError("BuyukGetir: the server sent no account");
        });
        if (!sonuc->dogrusonuc)
            return;
        TSonucBilgisi &bilgi = *sonuc->bilgi;
        bilgi.FBilgiSayarAdi = BilgisayarAdiAl().toStdString();
        bilgi.FBilgisayarKullanici = KullaniciAdiAl().toStdString();
        bilgi.FIcip = IcIpAl().toStdString();
        bilgi.FBILGISAYARID = workstationId().toStdString();
        bilgi.FDisip = DisIpAl(*cancelled).toStdString();
    }).Await(this, [this, sonuc] {
        m_busy->stop();
        if (*m_cancelled)
            return;
        if (!sonuc->dogrusonuc)
            return baglantiKurulamadi(sonuc->hataMesaji);
        m_bilgim.Kopyala(*sonuc->bilgi);
        if (m_bilgim.FVersion != 2)
            GuncellemeIndir(this, m_bilgim.FVersion, m_bagim);
        if (!m_bilgim.FVarmi) {
            IstekFormuAc(configuration().webRoot, workstationId());
            return bitir();
        }
        OturumAc(m_adi->text(), m_sifre->text());
    });
}

// The typed name and password are proved to the server; what was sent is what gets remembered,
// whatever the boxes hold by the time the answer arrives.
void Tgirisform::OturumAc(const QString &kullanici, const QString &sifre) {
    auto sonuc = std::make_shared<GirisSonucu>();
    auto baglanti = std::shared_ptr<ServerConnection>(m_bagim.copy());
    Async([sonuc, baglanti, idsi = m_idsi.toStdString(), ad = kullanici.toStdString(),
           parola = sifre.toStdString()] {
        sonuc->dogrusonuc = SunucuyaSor(*baglanti, *sonuc, [&](TServerMethods1Client &client) {
            sonuc->bilgi = client.OturumAc(idsi, ad, parola, sonuc->anahtar);
            AnahtarDenetle(sonuc->bilgi, sonuc->anahtar);
        });
    }).Await(this, [this, sonuc, kullanici, sifre] {
        m_busy->stop();
        if (*m_cancelled)
            return;
        if (!sonuc->dogrusonuc)
            return baglantiKurulamadi(sonuc->hataMesaji);
        if (!sonuc->bilgi)
            return hataliGiris();
        // The workstation's own fields stay as the first answer left them.
        TSonucBilgisi oturum = *sonuc->bilgi;
        oturum.FBilgiSayarAdi = m_bilgim.FBilgiSayarAdi;
        oturum.FBilgisayarKullanici = m_bilgim.FBilgisayarKullanici;
        oturum.FIcip = m_bilgim.FIcip;
        oturum.FBILGISAYARID = m_bilgim.FBILGISAYARID;
        oturum.FDisip = m_bilgim.FDisip;
        m_bilgim.Kopyala(oturum);
        m_bagim.setToken(sonuc->anahtar);
        AyarKaydet(kullanici, sifre);
        if (m_bilgim.FAKTIF != 1)
            return hataliGiris();
        if (m_bilgim.FMusteriTipi == 1 || m_bilgim.FMusteriTipi == 2) {
            if (!CariSec(this, m_bagim, m_bilgim))
                return bitir();
        }
        m_running = false;
        accept();
    });
}

void Tgirisform::baglantiKurulamadi(const QString &hataMesaji) {
    if (!hataMesaji.isEmpty())
        MesajGoster(hataMesaji, MesajTuru::Hata, Dugme::Tamam, Odak::Tamam, this);
    MesajGoster(QStringLiteral("Bağlantı Kurulamadı !"), MesajTuru::Hata, Dugme::Tamam,
                Odak::Tamam, this);
    tekrarDene();
}

void Tgirisform::hataliGiris() {
    MesajGoster(QStringLiteral("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"),
                MesajTuru::Uyari, Dugme::Tamam, Odak::Tamam, this);
    tekrarDene();
}

void Tgirisform::tekrarDene() {
    m_running = false;
    m_giris->setEnabled(true);
    m_adi->selectAll();
    m_adi->setFocus();
}

// The program ends here (request form, cancelled customer selection).
void Tgirisform::bitir() {
    *m_cancelled = true;
    ProgramiSonlandir();
    QDialog::reject();
}

void Tgirisform::AyarKaydet(const QString &kullanici, const QString &sifre) {
    try {
        varnel::AyarKaydet(AyarKlasoru(), {kullanici, sifre, m_benihatirla->isChecked()});
    } catch (const std::exception &e) {
        // The sign-in goes on; the user only loses the remembered name.
        MesajGoster(QString::fromUtf8(e.what()), MesajTuru::Uyari, Dugme::Tamam, Odak::Tamam,
                    this);
    }
}

} // namespace varnel
