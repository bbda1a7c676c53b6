/*
 * Fills the handovers for now: choosing a customer always succeeds, a needed update is only
 * announced, and an unregistered workstation's request page opens in the desktop browser with the
 * computer id in the query.
 */
#include "handovers.h"

#include "shell/messagedialog.h"

#include <QDesktopServices>
#include <QUrl>
#include <QUrlQuery>

namespace varnel {

bool chooseCustomer(QWidget *, const ServerCalls &, TSonucBilgisi &) {
    // Until the customer selection exists a salesperson signs in acting for no customer.
    return true;
}

void downloadUpdate(QWidget *parent, int version, const ServerCalls &) {
    showMessage(QStringLiteral("Sunucu programın %1 sürümünü bekliyor; bu program sürüm 2.")
                    .arg(version),
                MessageKind::Information, MessageButton::Ok, MessageFocus::Ok, parent);
}

void openRequestForm(const QString &address, const QString &computerId) {
    // The page name is appended directly, so `address` must already end with a slash.
    QUrl url(address + QStringLiteral("formmailgonder.aspx"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("carino"), QStringLiteral("0"));
    query.addQueryItem(QStringLiteral("kullanici"), QStringLiteral(" "));
    query.addQueryItem(QStringLiteral("id"), computerId);
    url.setQuery(query);
    QDesktopServices::openUrl(url);
}

} // namespace varnel
