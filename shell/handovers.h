#pragma once

#include <QString>

class QWidget;

namespace varnel {

class ServerCalls;
struct TSonucBilgisi;

// The places where the sign-in hands over to other windows. Each is one function so that the
// window that takes over replaces it here.

// A salesperson chooses the customer to act for; false ends the program.
bool chooseCustomer(QWidget *parent, const ServerCalls &calls, TSonucBilgisi &session);
// The server expects another program version.
void downloadUpdate(QWidget *parent, int version, const ServerCalls &calls);
// An unregistered workstation: the request page for `address` (the web site root).
void openRequestForm(const QString &address, const QString &computerId);

} // namespace varnel
