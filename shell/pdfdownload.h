#pragma once

#include "core/workstation.h"
#include "server/methodcall.h"
#include "shell/pageload.h"

#include <QString>

#include <cstdint>
#include <functional>

class QDate;
class QIODevice;
class QWidget;

namespace varnel {

class ServerCalls;
class TServerMethods1Client;
struct TSonucBilgisi;

// The names the server's PDFs are kept under in the documents folder, made from numbers only so
// that nothing the server sends becomes part of a path.
QString receiptFileName(std::int32_t serial);                       // sanalposodeme<serial>.pdf
QString reportFileName(std::int32_t report, std::int32_t customer); // rapor<report + customer>.pdf

// Copies `source` into `target` in blocks of 1024 bytes until the source ends (a read gives
// nothing) or has given more than `announced` bytes; a short read mid-stream is not its end.
// Returns the number of bytes copied, or -1 when `target` refused a write.
qint64 copyAnnounced(QIODevice &source, QIODevice &target, qint64 announced);

enum class PdfOutcome {
    Saved,
    Ready,          // the target is free: no older file of that name is left
    NoFolder,       // the documents folder is not known
    FolderUnusable, // it is missing and cannot be made
    BadName,        // not a plain name of letters and digits ending in .pdf
    StaleKept,      // an older file of that name could not be removed
    Empty,          // the server announced no bytes
    Incomplete,     // the bytes do not match the announced count
    NotPdf,         // the bytes are not a PDF document
    WriteFailed,
};

// Makes `fileName` in `folder` free for a new download: checks the folder setting and the name,
// makes a missing folder, deletes an older file so that a failed download never leaves a stale
// one to be opened. Ready (with the path in `path`) or why not.
PdfOutcome preparePdfTarget(const QString &folder, const QString &fileName, QString *path);

// Writes `stream` to `path` through QSaveFile, owner-only, only when it holds exactly `announced`
// bytes of a PDF; otherwise nothing is written. Saved or why not.
PdfOutcome writePdf(const QString &path, QIODevice &stream, qint64 announced);

// What the user is told when a download ends with `outcome`.
QString pdfOutcomeMessage(PdfOutcome outcome, const QString &path);

// A server method that answers a PDF's bytes and their announced count.
using PdfCall = std::function<Bytes(TServerMethods1Client &client, std::int64_t &announced)>;

// Afterwards: true when the file was saved and handed to the viewer.
using PdfDone = std::function<void(bool saved)>;

// The one download of a server PDF: the target made free, `call` in the background on a copy of
// the connection while `parts` show the busy image and keep the input that started it off, the
// bytes checked and saved as `fileName` in `folder`, and the file opened with the desktop's PDF
// viewer; then `done`. Every failure is told in a message. `owner` may be closed meanwhile:
// its answer is then dropped, nothing is saved and `done` is not called.
void downloadPdf(const ServerCalls &calls, QWidget *owner, PageLoadParts parts,
                 const QString &folder, const QString &fileName, PdfCall call, PdfDone done = {});

} // namespace varnel
