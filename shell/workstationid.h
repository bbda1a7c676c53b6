#pragma once

#include <QString>

namespace varnel {

// This workstation's computer ID with the build's alias table applied.
QString workstationId();

} // namespace varnel
