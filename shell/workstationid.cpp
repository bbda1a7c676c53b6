/*
 * Passes the configuration's three alias fields to BilgisayarIdAl and returns the ID it computes.
 */
#include "workstationid.h"

#include "core/workstation.h"
#include "shell/configuration.h"

namespace varnel {

QString workstationId() {
    const Configuration &c = configuration();
    return BilgisayarIdAl(IdAliases{c.aliasSerial1, c.aliasSerial2, c.aliasReplacement});
}

} // namespace varnel
