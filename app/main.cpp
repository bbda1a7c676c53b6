// Varnel B2B: the program entry. No command-line arguments are read.

#include "mainwindow.h"
#include "shell/visualstyle.h"

#include "server/allocator.h"

#include <QApplication>

int main(int argc, char **argv) {
    varnel::keepLargeBlocksInHeap();
    QApplication app(argc, argv);
    varnel::applyVisualStyle(app);
    varnel::TForm1 window;
    if (!window.FormCreate())
        return 0;
    window.showMaximized();
    return app.exec();
}
