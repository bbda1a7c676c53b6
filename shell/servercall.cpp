#include "servercall.h"

#include "shell/messagedialog.h"

namespace varnel::detail {

void showCannotConnect() {
    showMessage(kCannotConnect, MessageKind::Error, MessageButton::Ok, MessageFocus::Ok);
}

} // namespace varnel::detail
