/*
 * Builds the workstation id with BilgisayarIdAl from the three aliases read from the
 * configuration.
 */
#include "workstationid.h"

#include "app/core/workstation.h"
#include "configuration.h"

namespace varnel {

QString workstationId() {
    const Configuration &c = configuration();
    return BilgisayarIdAl(IdAliases{c.aliasSerial1, c.aliasSerial2, c.aliasReplacement});
}

} // namespace varnel
