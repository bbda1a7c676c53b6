#pragma once

#include "widgets/gridcolumn.h"

namespace varnel {

// The basket grid's columns in their order, as a user of kind 3 or 4 first sees them.
GridColumns basketColumns();

} // namespace varnel
