// Varnel B2B: the program entry. No command-line arguments are read.

#include "mainwindow.h"

#include "server/allocator.h"
#include "shell/appcontext.h"
#include "shell/translations.h"
#include "shell/visualstyle.h"

#include <QApplication>

int main(int argc, char **argv) {
    // Runs first, before QApplication is created.
    varnel::keepLargeBlocksInHeap();
    QApplication app(argc, argv);
    varnel::applyVisualStyle(app);
    varnel::loadQtTurkish(app);
    const varnel::AppContext context = varnel::AppContext::forThisMachine();
    varnel::MainWindow window(context);
    // A sign-in that is cancelled or fails ends the program with 0 before the window is ever
    // shown.
    if (!window.start())
        return 0;
    window.showMaximized();
    return app.exec();
}
