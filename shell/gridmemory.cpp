/*
 * Gives a grid a file in the settings folder and a key made of the user's number and the grid's
 * object name. Without a folder or an object name the grid remembers nothing.
 */
#include "shell/gridmemory.h"

#include "core/workstation.h"
#include "widgets/datagrid.h"

namespace varnel {

void rememberGridLayout(DataGrid &grid, const TSonucBilgisi &session) {
    const QString folder = settingsFolder();
    if (folder.isEmpty() || grid.objectName().isEmpty())
        return;
    grid.rememberLayout(folder + QStringLiteral("/kolonlar.ini"),
                        QStringLiteral("kullanici%1/%2").arg(session.FSirano).arg(grid.objectName()));
}

} // namespace varnel
