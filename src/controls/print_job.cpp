#include "controls/print_job.h"

#include "foundation/checked_file.h"
#include "foundation/prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPainter>
#include <QPrinter>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace qv {

Q_LOGGING_CATEGORY(lcPrintJob, "qv.print")

namespace {

// The settings a printer that writes PDF takes from the printer the dialogs set up.
void TakePdfSettings(QPrinter& job, const QPrinter& from) {
    job.setOutputFormat(QPrinter::PdfFormat);
    job.setResolution(from.resolution());
    job.setFullPage(from.fullPage());
    job.setPageLayout(from.pageLayout());
    job.setColorMode(from.colorMode());
    job.setDocName(from.docName());
    job.setCreator(from.creator());
    job.setPdfVersion(from.pdfVersion());
    job.setFontEmbeddingEnabled(from.fontEmbeddingEnabled());
    job.setPrintRange(from.printRange());
    job.setFromTo(from.fromPage(), from.toPage());
}

// Why the printed PDF file is not whole; empty when it is stored and ends with its trailer, and
// the cross-reference table stands where the trailer says.
QString PdfNotWhole(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return file.errorString();
    // Some file systems report a full disk only when the data is stored.
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        return WriteErrorReason(errno, file);
    const qint64 size = file.size();
    const qint64 tailSize = qMin<qint64>(size, 1024);
    if (!file.seek(size - tailSize)) return ShortFileReason(fileName);
    const QByteArray tail = file.read(tailSize).trimmed();
    const qsizetype start = tail.lastIndexOf("startxref");
    if (start < 0 || !tail.endsWith("%%EOF")) return ShortFileReason(fileName);
    bool number = false;
    const qint64 xref = tail.mid(start + 9, tail.size() - 5 - start - 9).trimmed().toLongLong(&number);
    if (!number || xref < 0 || xref >= size || !file.seek(xref) || file.read(4) != "xref")
        return ShortFileReason(fileName);
    return {};
}

// Puts the printed file in the target's place; why not, empty when it is there. A target that
// was there lends the new file its permissions.
QString PutInPlace(const QString& printed, const QString& target) {
    struct stat old {};
    const QByteArray to = QFile::encodeName(target);
    if (::stat(to.constData(), &old) == 0 && S_ISREG(old.st_mode) &&
        ::chmod(QFile::encodeName(printed).constData(), old.st_mode & 07777) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (::rename(QFile::encodeName(printed).constData(), to.constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

// Why the pages did not go to the printer or file, in the program's language.
QString NotStartedText(const QPrinter& printer) {
    return printer.outputFileName().isEmpty()
               ? PromptText(QStringLiteral("REPORT_PRINTER_NOT_OPENED"), {PrintTargetName(printer)})
               : PromptText(QStringLiteral("REPORT_PRINT_FILE_NOT_WRITTEN"), {PrintTargetName(printer)});
}

} // namespace

QString PrintTargetName(const QPrinter& printer) {
    if (printer.outputFileName().isEmpty()) return printer.printerName();
    return QDir::toNativeSeparators(printer.outputFileName());
}

QString RunPrintJob(QPrinter& printer, const std::function<TPrintRun(QPrinter&)>& pages) {
    const QString target = printer.outputFileName();
    if (target.isEmpty()) {
        switch (pages(printer)) {
        case TPrintRun::Printed:
            return {};
        case TPrintRun::NotStarted:
            if (printer.printerState() == QPrinter::Active)
                qCWarning(lcPrintJob) << "the printer stayed active after a failed start";
            return NotStartedText(printer);
        case TPrintRun::NotFinished:
            break;
        }
        return PromptText(QStringLiteral("REPORT_PRINT_NOT_FINISHED"), {PrintTargetName(printer)});
    }
    const bool existed = QFileInfo::exists(target);
    // The file is printed under a name of its own beside the target; ".pdf" keeps the printer
    // writing PDF.
    const QString printing = FreeNameBeside(target, QStringLiteral(".pdf"));
    QString reason;
    {
        QPrinter job(QPrinter::HighResolution);
        TakePdfSettings(job, printer);
        job.setOutputFileName(printing);
        if (pages(job) == TPrintRun::NotStarted) {
            QFile::remove(printing);
            return NotStartedText(printer);
        }
    }
    reason = PdfNotWhole(printing);
    if (reason.isEmpty()) reason = PutInPlace(printing, target);
    if (reason.isEmpty()) return {};
    QFile::remove(printing);
    qCWarning(lcPrintJob) << "the printed file was not stored whole:" << reason;
    return PromptText(existed ? QStringLiteral("PRINT_FILE_KEPT") : QStringLiteral("PRINT_FILE_NOT_MADE"),
                      {QDir::toNativeSeparators(target), reason});
}

QString RunPaintedPrintJob(QPrinter& printer, const std::function<void(QPrinter&, QPainter&)>& paint) {
    return RunPrintJob(printer, [&paint](QPrinter& job) {
        QPainter painter;
        if (!painter.begin(&job)) return TPrintRun::NotStarted;
        paint(job, painter);
        return painter.end() ? TPrintRun::Printed : TPrintRun::NotFinished;
    });
}

} // namespace qv
