#pragma once

#include <QIcon>
#include <QString>

namespace varnel {

// Stock status codes 0 to 6 (and an unknown/empty status) as icons, with the description a
// grid shows where it shows values as text.
QIcon stockStatusIcon(int code, bool known = true);
QString stockStatusDescription(int code);

} // namespace varnel
