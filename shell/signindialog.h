#pragma once

#include <QDialog>

#include <atomic>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace varnel {

class BusyIndicator;
class ServerConnection;
struct TSonucBilgisi;

// The sign-in, bound to the workstation: the server is asked which account is registered for
// this computer ID, then the typed name and password are proved to the server, which answers
// the session and its token; the password itself never comes back.
class Tgirisform : public QDialog {
    Q_OBJECT
public:
    Tgirisform(ServerConnection &bagim, TSonucBilgisi &bilgim, QWidget *parent = nullptr);
    ~Tgirisform() override;

    QLineEdit *adi() const { return m_adi; }
    QLineEdit *sifre() const { return m_sifre; }
    QCheckBox *benihatirla() const { return m_benihatirla; }
    QPushButton *girisButton() const { return m_giris; }
    QPushButton *vazgecButton() const { return m_vazgec; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void FormCreate();
    void Button1Click();
    void Devamet(const QString &ip);
    void OturumAc(const QString &kullanici, const QString &sifre);
    void baglantiKurulamadi(const QString &hataMesaji);
    void hataliGiris();
    void tekrarDene();
    void bitir();
    void AyarKaydet(const QString &kullanici, const QString &sifre);
    bool bosMu(QLineEdit *box, const QString &warning);
    bool adiEnter();
    bool sifreEnter();

    ServerConnection &m_bagim;
    TSonucBilgisi &m_bilgim;
    QString m_idsi;
    // Shared with the background lookups, which stop as soon as it is set.
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
    bool m_running = false; // one attempt (and one lookup) at a time

    QLineEdit *m_adi;
    QLineEdit *m_sifre;
    QCheckBox *m_benihatirla;
    QPushButton *m_giris;
    QPushButton *m_vazgec;
    BusyIndicator *m_busy;
};

} // namespace varnel
