#pragma once

#include "server/transferobjects.h"

namespace varnel {

class DataGrid;

// A page's grid keeps the signed-in user's column changes in "kolonlar.ini" of the settings
// folder, under the user's number and the grid's object name.
void rememberGridLayout(DataGrid &grid, const TSonucBilgisi &session);

} // namespace varnel
