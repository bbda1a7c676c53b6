#include "handovers.h"

#include "shell/messagedialog.h"

#include <QDesktopServices>
#include <QUrl>
#include <QUrlQuery>

namespace varnel {

bool CariSec(QWidget *, ServerConnection &, TSonucBilgisi &) {
    // Until the customer selection exists a salesperson signs in acting for no customer.
    return true;
}

void GuncellemeIndir(QWidget *parent, int version, ServerConnection &) {
    MesajGoster(QStringLiteral("Sunucu programın %1 sürümünü bekliyor; bu program sürüm 2.")
                    .arg(version),
                MesajTuru::Bilgi, Dugme::Tamam, Odak::Tamam, parent);
}

void IstekFormuAc(const QString &address, const QString &computerId) {
    QUrl url(address + QStringLiteral("formmailgonder.aspx"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("carino"), QStringLiteral("0"));
    query.addQueryItem(QStringLiteral("kullanici"), QStringLiteral(" "));
    query.addQueryItem(QStringLiteral("id"), computerId);
    url.setQuery(query);
    QDesktopServices::openUrl(url);
}

} // namespace varnel
