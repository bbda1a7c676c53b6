/*
 * Downloads a server PDF into the documents folder. The name is checked and an older file is
 * deleted before anything is fetched. The bytes and their announced length come back from a
 * background call. They are written through a QSaveFile only when the length and the "%PDF-"
 * header both match, and the file is then opened in the desktop viewer. Each failure becomes a
 * PdfOutcome, and each outcome has one Turkish message.
 */
#include "pdfdownload.h"

#include "server/transferobjects.h"
#include "shell/datedialog.h"
#include "shell/messagedialog.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace varnel {

namespace {

constexpr qint64 kBlock = 1024;

// Rewinds the stream and reads until it has five bytes, looping because one read may return fewer
// than asked. A stream that cannot seek or is shorter than five bytes is not a PDF.
bool startsAsPdf(QIODevice &stream) {
    if (!stream.seek(0))
        return false;
    QByteArray head;
    while (head.size() < 5) {
        const QByteArray more = stream.read(5 - head.size());
        if (more.isEmpty())
            break;
        head += more;
    }
    return head == "%PDF-";
}

} // namespace

QString receiptFileName(std::int32_t serial) {
    return QStringLiteral("sanalposodeme%1.pdf").arg(serial);
}

QString reportFileName(std::int32_t report, std::int32_t customer) {
    // Summed in 64 bits: two large 32-bit numbers would overflow.
    return QStringLiteral("rapor%1.pdf").arg(std::int64_t(report) + std::int64_t(customer));
}

qint64 copyAnnounced(QIODevice &source, QIODevice &target, qint64 announced) {
    char block[kBlock];
    qint64 copied = 0;
    // Reads on while the count has not passed `announced`. With 2000 announced, a 2000-byte source
    // gives 1024, then 976, then an empty read: 2000. A longer source gives 1024, then 1024: 2048,
    // which stops the loop and counts as Incomplete.
    while (copied <= announced) {
        const qint64 got = source.read(block, kBlock);
        if (got <= 0)
            break;
        // A partial write counts as a refusal.
        if (target.write(block, got) != got)
            return -1;
        copied += got;
    }
    return copied;
}

PdfOutcome preparePdfTarget(const QString &folder, const QString &fileName, QString *path) {
    if (folder.trimmed().isEmpty())
        return PdfOutcome::NoFolder;
    // Allows lowercase letters, an optional hyphen, digits and ".pdf", for example "rapor123.pdf"
    // or "sanalposodeme-5.pdf" from a negative number. Separators and dots cannot get into the
    // path.
    static const QRegularExpression plainName(QStringLiteral("^[a-z]+-?[0-9]+\\.pdf$"));
    if (!plainName.match(fileName).hasMatch())
        return PdfOutcome::BadName;
    const QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(dir.absolutePath()))
        return PdfOutcome::FolderUnusable;
    *path = dir.absoluteFilePath(fileName);
    const QFileInfo existing(*path);
    // Also checks isSymLink, because exists() follows links and reports false for a dangling one
    // that would still block the name.
    if (existing.exists() || existing.isSymLink()) {
        // A directory of that name cannot be removed and is reported as StaleKept.
        if (existing.isDir() || !QFile::remove(*path))
            return PdfOutcome::StaleKept;
    }
    return PdfOutcome::Ready;
}

PdfOutcome writePdf(const QString &path, QIODevice &stream, qint64 announced) {
    // Zero or a negative count returns before any file is opened.
    if (announced <= 0)
        return PdfOutcome::Empty;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return PdfOutcome::WriteFailed;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const qint64 copied = copyAnnounced(stream, file, announced);
    if (copied < 0) {
        file.cancelWriting();
        return PdfOutcome::WriteFailed;
    }
    if (copied != announced) {
        file.cancelWriting();
        return PdfOutcome::Incomplete;
    }
    // Only a PDF goes to the viewer: an error page of the right length is not one.
    if (!startsAsPdf(stream)) {
        file.cancelWriting();
        return PdfOutcome::NotPdf;
    }
    // The file appears at `path` only on commit; every earlier return leaves nothing there.
    return file.commit() ? PdfOutcome::Saved : PdfOutcome::WriteFailed;
}

QString pdfOutcomeMessage(PdfOutcome outcome, const QString &path) {
    // Shown with the platform's separators.
    const QString shown = QDir::toNativeSeparators(path);
    switch (outcome) {
    case PdfOutcome::Saved:
    case PdfOutcome::Ready:
        return {};
    case PdfOutcome::NoFolder:
        return QStringLiteral("Belgeler klasörü bulunamadı, belge indirilemedi.");
    case PdfOutcome::FolderUnusable:
        return QStringLiteral("Belgeler klasörü oluşturulamadı, belge indirilemedi.");
    case PdfOutcome::BadName:
        return QStringLiteral("Belgenin dosya adı geçersiz, belge indirilemedi.");
    case PdfOutcome::StaleKept:
        return QStringLiteral("Eski belge silinemedi: %1").arg(shown);
    case PdfOutcome::Empty:
        return QStringLiteral("Sunucuda bu belge bulunamadı.");
    case PdfOutcome::Incomplete:
        return QStringLiteral("Belge eksik geldi ve kaydedilmedi, lütfen tekrar deneyiniz.");
    case PdfOutcome::NotPdf:
        return QStringLiteral("Sunucudan gelen belge bir PDF dosyası değil.");
    case PdfOutcome::WriteFailed:
        return QStringLiteral("Belge kaydedilemedi: %1").arg(shown);
    }
    // Reached only by a value outside the listed outcomes.
    return {};
}

void downloadPdf(const ServerCalls &calls, QWidget *owner, PageLoadParts parts,
                 const QString &folder, const QString &fileName, PdfCall call, PdfDone done) {
    // Every failure is shown as an Error message with a single Ok.
    auto tell = [owner](PdfOutcome outcome, const QString &path) {
        showMessage(pdfOutcomeMessage(outcome, path), MessageKind::Error, MessageButton::Ok,
                    MessageFocus::Ok, owner);
    };
    auto finish = [done](bool saved) {
        if (done)
            done(saved);
    };
    QString path;
    if (const PdfOutcome prepared = preparePdfTarget(folder, fileName, &path);
        prepared != PdfOutcome::Ready) {
        // `path` is not set when preparation fails, so the message shows the path that was
        // intended.
        tell(prepared, QDir(folder).filePath(fileName));
        return finish(false);
    }
    // A failed call is shown by the helper: the connection text, or the server's own message.
    runPageLoad(
        calls, owner, std::move(parts),
        [call = std::move(call)](TServerMethods1Client &client) {
            // The call fills `announced` through its reference, and it travels with the bytes as a
            // pair.
            std::int64_t announced = 0;
            Bytes bytes = call(client, announced);
            return std::pair{std::move(bytes), announced};
        },
        [tell, finish, path](const CallResult<std::pair<Bytes, std::int64_t>> &answer) {
            // runPageLoad has already reported the failed call, so only `done(false)` remains.
            if (!answer)
                return finish(false);
            const Bytes &bytes = answer->first;
            // fromRawData does not copy: `bytes` must outlive `data` and `stream`, which both end
            // in this lambda.
            QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes.data()),
                                                      qsizetype(bytes.size()));
            QBuffer stream(&data);
            stream.open(QIODevice::ReadOnly);
            const PdfOutcome written = writePdf(path, stream, answer->second);
            if (written != PdfOutcome::Saved) {
                tell(written, path);
                return finish(false);
            }
            // Opened only after the commit succeeded.
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
            finish(true);
        });
}

} // namespace varnel
