#pragma once

#include <QDialog>

#include <atomic>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace varnel {

class BusyIndicator;
class ServerCalls;
class ServerConnection;
struct AppContext;
struct TSonucBilgisi;

// The sign-in, bound to the workstation: the server is asked which account is registered for
// this computer ID, then the typed name and password are proved to the server, which answers
// the session and its token; the password itself never comes back.
class SignInDialog : public QDialog {
    Q_OBJECT
public:
    // Writes the session into `session` and the token into `connection`.
    SignInDialog(const ServerCalls &calls, ServerConnection &connection, TSonucBilgisi &session,
                 QWidget *parent = nullptr);
    ~SignInDialog() override;

    QLineEdit *nameBox() const { return m_name; }
    QLineEdit *passwordBox() const { return m_password; }
    QCheckBox *rememberBox() const { return m_remember; }
    QPushButton *signInButton() const { return m_signIn; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void fillRemembered();
    void onSignIn();
    void lookUpWorkstation(const QString &ip);
    void proveUser(const QString &name, const QString &password);
    void setSigningIn(bool on);
    void cannotConnect(const QString &errorText);
    void wrongUser();
    void tryAgain();
    void endProgramHere();
    void remember(const QString &name, const QString &password);
    bool refuseEmpty(QLineEdit *box, const QString &warning);
    bool onNameEnter();
    bool onPasswordEnter();

    const ServerCalls &m_calls;
    const AppContext &m_app;
    ServerConnection &m_connection;
    TSonucBilgisi &m_session;
    // Shared with the background lookups, which stop as soon as it is set.
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
    bool m_running = false; // one attempt (and one lookup) at a time

    QLineEdit *m_name;
    QLineEdit *m_password;
    QCheckBox *m_remember;
    QPushButton *m_signIn;
    QPushButton *m_cancel;
    BusyIndicator *m_busy;
};

} // namespace varnel
