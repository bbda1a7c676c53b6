#pragma once

#include <QString>

class QWidget;

namespace varnel {

class ServerConnection;
struct TSonucBilgisi;

// The places where the sign-in hands over to other windows. Each is one function so that the
// window that takes over replaces it here.

// A salesperson chooses the customer to act for; false ends the program.
bool CariSec(QWidget *parent, ServerConnection &bagim, TSonucBilgisi &bilgim);
// The server expects another program version.
void GuncellemeIndir(QWidget *parent, int version, ServerConnection &bagim);
// An unregistered workstation: the request page for `address` (the web site root).
void IstekFormuAc(const QString &address, const QString &computerId);

} // namespace varnel
