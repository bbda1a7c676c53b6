#pragma once

#include "widgets/gridcolumn.h"

namespace varnel {

// The columns of the stock list, in order, as the window is designed.
GridColumns stockListColumns();

} // namespace varnel
