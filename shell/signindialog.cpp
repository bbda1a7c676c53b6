#include "signindialog.h"

#include "core/settingsfile.h"
#include "core/userkind.h"
#include "core/workstation.h"
#include "shell/async.h"
#include "shell/configuration.h"
#include "shell/externalip.h"
#include "shell/handovers.h"
#include "shell/messagedialog.h"
#include "shell/servercall.h"
#include "shell/termination.h"
#include "shell/uppercasevalidator.h"
#include "widgets/busyindicator.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace varnel {

namespace {

QLabel *redLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("girisEtiket"));
    return label;
}

// What the sign-in's second call hands to its UI part.
struct ProvedUser {
    std::optional<TSonucBilgisi> session; // null: the name or the password was refused
    std::string token;
};

// An active session without a well-formed token would fail at its first call, so it fails here,
// where the user can try again.
void checkToken(const ProvedUser &proved) {
    const std::string &token = proved.token;
    const bool hex = std::all_of(token.begin(), token.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    if (!token.empty() && (token.size() != 64 || !hex))
        throw ProtocolError("OturumAc: the session token is malformed");
    if (proved.session && proved.session->FAKTIF == 1 && token.empty())
        throw ProtocolError("OturumAc: the server opened a session without a token");
}

// What the user is told of a failed sign-in call before "Bağlantı Kurulamadı !": the server's
// own message, the program's text for an answer that was lost or unreadable (its detail goes to
// the failure log), nothing for a server that could not be reached.
template <class T>
QString failureText(const CallResult<T> &result) {
    return result.error() ? ServerCalls::userMessageOf(result.error()) : QString();
}

} // namespace

SignInDialog::SignInDialog(const ServerCalls &calls, ServerConnection &connection,
                           TSonucBilgisi &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog), m_calls(calls), m_app(calls.app()), m_connection(connection),
      m_session(session) {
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
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("adi"));
    m_name->setValidator(new UpperCaseValidator(m_name));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("sifre"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setValidator(new UpperCaseValidator(m_password));
    grid->addWidget(redLabel(QStringLiteral(" Kullanıcı Adı:"), this), 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(redLabel(QStringLiteral(" Şifre:"), this), 1, 0);
    grid->addWidget(m_password, 1, 1);
    m_remember = new QCheckBox(QStringLiteral("Beni hatırla"), this);
    m_remember->setChecked(true);
    grid->addWidget(m_remember, 2, 1);
    layout->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    m_busy = new BusyIndicator(QSize(28, 28), this);
    m_signIn = new QPushButton(QStringLiteral("Giriş"), this);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    m_cancel = new QPushButton(QStringLiteral("Vazgeç"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_signIn->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_busy);
    buttons->addStretch();
    buttons->addWidget(m_signIn);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    layout->addStretch();

    connect(m_signIn, &QPushButton::clicked, this, &SignInDialog::onSignIn);
    connect(m_cancel, &QPushButton::clicked, this, &SignInDialog::reject);
    m_name->installEventFilter(this);
    m_password->installEventFilter(this);

    fillRemembered();
    m_name->setFocus();
}

SignInDialog::~SignInDialog() { *m_cancelled = true; }

void SignInDialog::fillRemembered() {
    std::optional<RememberedSignIn> remembered;
    try {
        remembered = readRememberedSignIn(settingsFolder());
    } catch (const std::exception &) {
        // An unreadable file counts as none: the boxes stay empty, the box stays ticked.
    }
    if (!remembered)
        return;
    m_remember->setChecked(remembered->remember);
    if (remembered->remember) {
        m_name->setText(remembered->name);
        m_password->setText(remembered->password);
    }
}

bool SignInDialog::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_name)
                return onNameEnter();
            if (watched == m_password)
                return onPasswordEnter();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// An empty box swallows Enter: error beep, warning, the box selected again.
bool SignInDialog::refuseEmpty(QLineEdit *box, const QString &warning) {
    if (!box->text().trimmed().isEmpty())
        return false;
    QApplication::beep();
    showMessage(warning, MessageKind::Warning, MessageButton::Ok, MessageFocus::Ok, this);
    box->selectAll();
    box->setFocus();
    return true;
}

bool SignInDialog::onNameEnter() {
    if (refuseEmpty(m_name, QStringLiteral("Lütfen kullanıcı adını giriniz !")))
        return true;
    m_password->selectAll();
    m_password->setFocus();
    return true;
}

bool SignInDialog::onPasswordEnter() {
    if (refuseEmpty(m_password, QStringLiteral("Lütfen kullanıcı şifresini giriniz !")))
        return true;
    if (m_signIn->isEnabled())
        onSignIn();
    return true;
}

void SignInDialog::reject() {
    // "Vazgeç" or closing the window ends the program; lookups still running stop with it.
    *m_cancelled = true;
    QDialog::reject();
    endProgram();
}

void SignInDialog::onSignIn() {
    if (m_running)
        return;
    m_running = true;
    m_signIn->setText(QStringLiteral("Bağlanıyor..."));
    setSigningIn(true);

    auto ip = std::make_shared<QString>();
    onWorker([ip, echoPage = m_app.configuration.echoPage, cancelled = m_cancelled] {
        *ip = externalIp(echoPage, *cancelled);
    }).then(this, [this, ip] {
        m_signIn->setText(QStringLiteral("Giriş!"));
        if (*m_cancelled)
            return;
        lookUpWorkstation(*ip);
    }, m_app.showError);
}

void SignInDialog::lookUpWorkstation(const QString &ip) {
    if (ip.trimmed().isEmpty()) {
        setSigningIn(false);
        showMessage(QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyiniz !"),
                    MessageKind::Error, MessageButton::Ok, MessageFocus::Ok, this);
        m_running = false;
        return;
    }
    m_session.FDisip = ip.toStdString();
    pointAtServer(m_connection, m_app.configuration);

    // The background part works on a copy; the session object is written in the UI part.
    m_calls.inBackground(
        this,
        [id = m_app.workstation.computerId.toStdString(), echoPage = m_app.configuration.echoPage,
         cancelled = m_cancelled](TServerMethods1Client &client) {
            std::optional<TSonucBilgisi> account = client.BuyukGetir(id);
            if (!account)
                throw ProtocolError("BuyukGetir: the server sent no account");
            account->FDisip = externalIp(echoPage, *cancelled).toStdString();
            return *account;
        },
        [this](CallResult<TSonucBilgisi> account) {
            if (*m_cancelled)
                return;
            if (!account)
                return cannotConnect(failureText(account));
            const WorkstationIdentity &workstation = m_app.workstation;
            account->FBilgiSayarAdi = workstation.computerName.toStdString();
            account->FBilgisayarKullanici = workstation.userName.toStdString();
            account->FIcip = workstation.internalIp.toStdString();
            account->FBILGISAYARID = workstation.computerId.toStdString();
            m_session.Kopyala(*account);
            if (m_session.FVersion != 2) {
                setSigningIn(false);
                downloadUpdate(this, m_session.FVersion, m_calls);
            }
            if (!m_session.FVarmi) {
                openRequestForm(m_app.configuration.webRoot, workstation.computerId);
                return endProgramHere();
            }
            setSigningIn(true);
            proveUser(m_name->text(), m_password->text());
        });
}

// The typed name and password are proved to the server; what was sent is what gets remembered,
// whatever the boxes hold by the time the answer arrives.
void SignInDialog::proveUser(const QString &name, const QString &password) {
    m_calls.inBackground(
        this,
        [id = m_app.workstation.computerId.toStdString(), user = name.toStdString(),
         secret = password.toStdString()](TServerMethods1Client &client) {
            ProvedUser proved;
            proved.session = client.OturumAc(id, user, secret, proved.token);
            checkToken(proved);
            return proved;
        },
        [this, name, password](CallResult<ProvedUser> proved) {
            if (*m_cancelled)
                return;
            if (!proved)
                return cannotConnect(failureText(proved));
            if (!proved->session)
                return wrongUser();
            // The workstation's own fields stay as the first answer left them.
            TSonucBilgisi session = *proved->session;
            session.FBilgiSayarAdi = m_session.FBilgiSayarAdi;
            session.FBilgisayarKullanici = m_session.FBilgisayarKullanici;
            session.FIcip = m_session.FIcip;
            session.FBILGISAYARID = m_session.FBILGISAYARID;
            session.FDisip = m_session.FDisip;
            m_session.Kopyala(session);
            m_connection.setToken(proved->token);
            remember(name, password);
            if (m_session.FAKTIF != 1)
                return wrongUser();
            if (UserKind::of(m_session).isSalesperson()) {
                setSigningIn(false);
                if (!chooseCustomer(this, m_calls, m_session))
                    return endProgramHere();
            }
            m_running = false;
            accept();
        });
}

void SignInDialog::cannotConnect(const QString &errorText) {
    setSigningIn(false);
    if (!errorText.isEmpty())
        showMessage(errorText, MessageKind::Error, MessageButton::Ok, MessageFocus::Ok, this);
    showMessage(QStringLiteral("Bağlantı Kurulamadı !"), MessageKind::Error, MessageButton::Ok,
                MessageFocus::Ok, this);
    tryAgain();
}

void SignInDialog::wrongUser() {
    setSigningIn(false);
    showMessage(QStringLiteral("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"),
                MessageKind::Warning, MessageButton::Ok, MessageFocus::Ok, this);
    tryAgain();
}

// While an attempt runs the boxes and "Giriş" take no input and the busy image and cursor say
// why; "Vazgeç" stays, to end the program at any time.
void SignInDialog::setSigningIn(bool on) {
    const std::initializer_list<QWidget *> inputs{m_name, m_password, m_remember, m_signIn};
    for (QWidget *input : inputs)
        input->setEnabled(!on);
    if (on) {
        m_busy->start();
        setCursor(Qt::BusyCursor);
    } else {
        m_busy->stop();
        unsetCursor();
    }
}

void SignInDialog::tryAgain() {
    m_running = false;
    setSigningIn(false);
    m_name->selectAll();
    m_name->setFocus();
}

// The program ends here (request form, cancelled customer selection).
void SignInDialog::endProgramHere() {
    *m_cancelled = true;
    endProgram();
    QDialog::reject();
}

void SignInDialog::remember(const QString &name, const QString &password) {
    try {
        saveRememberedSignIn(settingsFolder(), {name, password, m_remember->isChecked()});
    } catch (const std::exception &e) {
        // The sign-in goes on; the user only loses the remembered name.
        showMessage(QString::fromUtf8(e.what()), MessageKind::Warning, MessageButton::Ok,
                    MessageFocus::Ok, this);
    }
}

} // namespace varnel
