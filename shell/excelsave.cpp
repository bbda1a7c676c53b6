#include "excelsave.h"

#include "messagedialog.h"

#include "core/workstation.h"
#include "widgets/gridexport.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <stdexcept>

namespace varnel {

void saveGridToChosenFile(const DataGrid &grid, const QString &suggestedName, QWidget *owner) {
    // A folder that is not there would be offered as the file's name.
    QString folder = documentsFolder();
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString chosen = QFileDialog::getSaveFileName(owner, QStringLiteral("Excel Kaydet"),
                                                        folder + QLatin1Char('/') + suggestedName,
                                                        QStringLiteral("Excel (*.xls*)"));
    if (chosen.isEmpty())
        return;
    // The dialog asked about the name as typed; a workbook the final name would replace is
    // asked about here.
    const QString target = xlsxFileName(chosen);
    if (target != chosen && QFileInfo::exists(target) &&
        showMessage(QStringLiteral("%1 dosyası zaten var. Üzerine yazılsın mı?")
                        .arg(QDir::toNativeSeparators(target)),
                    MessageKind::Question, MessageButton::Yes | MessageButton::No, MessageFocus::No,
                    owner) != kAnswerYes)
        return;
    try {
        saveGridAsXlsx(grid, target);
    } catch (const std::exception &error) {
        showMessage(QString::fromStdString(error.what()), MessageKind::Error, MessageButton::Ok,
                    MessageFocus::Ok, owner);
    }
}

} // namespace varnel
