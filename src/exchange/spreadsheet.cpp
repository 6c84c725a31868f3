/*
 * Turns a sheet of an Excel workbook into rows of text cells that are all the same width. The file
 * suffix picks the way in: an .xls file is handed to a separate reader process whose binary reply
 * is decoded here, and any other file is opened as a zip archive of XML parts. Either way the
 * sheet names are loaded on opening, and a sheet's rows are fetched by name only when asked for.
 * The .xlsx side also loads its shared strings and cell styles first, because cells refer to both
 * by position. A failure yields false or a null pointer together with a localized reason.
 */
#include "exchange/spreadsheet.h"

#include "foundation/localization.h"
#include "foundation/logger.h"

#include "eventdata/data_services.h"
#include "eventdata/import_progress.h"
#include "exchange/xls_book.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTimer>
#include <QXmlStreamReader>

#include <optional>

#include <zip.h>


namespace qv {

namespace {

QString SheetError(const char* key, const char* def, const QVariantList& args) {
    // The arguments are filled in after the lookup, so a translated text has to suit the same args
    // as def.
    return FormatText(LocalizeString(QStringLiteral("UI_LABELS"), QLatin1String(key), QLatin1String(def)),
                      args);
}

// ---- shared helpers ------------------------------------------------------------------------

// Evens the rows out to the widest.
void PadRows(QList<QStringList>& rows) {
    // The width has to be known before any row grows, hence two passes. With rows of 3 and 5 cells
    // the first gains two empty strings; a list without rows stays as it is.
    qsizetype width = 0;
    for (const QStringList& row : rows) width = std::max(width, row.size());
    for (QStringList& row : rows)
        while (row.size() < width) row.append(QString());
}

// ---- .xlsx ---------------------------------------------------------------------------------

// Column index of a cell reference ("C7" → 2); -1 when it has no letters.
int ColumnOfReference(QStringView ref) {
    // The letters are read as a number in base 26 whose digits run from 1 to 26, with no zero. For
    // "AA7" the first A gives 1, the second 1 * 26 + 1 = 27, and the result is index 26. Reading
    // ends at the first character that is no letter, so the row number plays no part.
    int col = 0;
    int letters = 0;
    for (const QChar c : ref) {
        if (c >= u'A' && c <= u'Z') col = col * 26 + (c.unicode() - u'A' + 1);
        else if (c >= u'a' && c <= u'z') col = col * 26 + (c.unicode() - u'a' + 1);
        else break;
        // Three letters reach at most 18278 ("ZZZ"), so col cannot overflow however long the
        // reference is. ReadSheet takes the -1 as "no usable reference" and puts the cell after
        // the last one of its row.
        if (++letters > 3) return -1;
    }
    return letters == 0 ? -1 : col - 1;
}

// Open has to succeed before ReadSheet is called: it opens the archive and fills the sheet list,
// the shared strings and the date styles. The archive stays open for the life of the object, since
// a sheet's part is unpacked only when that sheet is read.
class TXlsxWorkbook : public TSpreadsheet {
public:
    ~TXlsxWorkbook() override {
        // zip_discard closes the archive without writing anything back. FZip is still null when
        // Open was never called or could not open the file.
        if (FZip != nullptr) zip_discard(FZip);
    }

    bool Open(const QString& filename, QString& errormsg) {
        int error = 0;
        FZip = zip_open(QFile::encodeName(filename).constData(), ZIP_RDONLY, &error);
        if (FZip == nullptr) {
            errormsg = SheetError("SPREADSHEET_NOT_A_WORKBOOK", "%s is no Excel workbook",
                                  {QFileInfo(filename).fileName()});
            return false;
        }
        FName = QFileInfo(filename).fileName();
        QByteArray workbook, rels;
        if (!ReadPart("xl/workbook.xml", workbook, errormsg, true) ||
            !ReadPart("xl/_rels/workbook.xml.rels", rels, errormsg, true))
            return false;
        // The workbook part gives each sheet a name and a relationship id; the part that holds its
        // cells is found only through the relationships. This table therefore has to be complete
        // before the sheets are walked.
        QHash<QString, QString> targets;
        QXmlStreamReader relsReader(rels);
        while (!relsReader.atEnd()) {
            relsReader.readNext();
            if (relsReader.isStartElement() && relsReader.name() == QLatin1String("Relationship"))
                targets.insert(relsReader.attributes().value(QLatin1String("Id")).toString(),
                               relsReader.attributes().value(QLatin1String("Target")).toString());
        }
        QXmlStreamReader wb(workbook);
        while (!wb.atEnd()) {
            wb.readNext();
            if (!wb.isStartElement()) continue;
            if (wb.name() == QLatin1String("workbookPr"))
                F1904 = wb.attributes().value(QLatin1String("date1904")) == QLatin1String("1") ||
                        wb.attributes().value(QLatin1String("date1904")) == QLatin1String("true");
            if (wb.name() != QLatin1String("sheet")) continue;
            QString rid;
            // The name is compared without its namespace prefix, so "r:id" is found whatever
            // prefix the file binds; "sheetId" is a different name and does not match.
            for (const QXmlStreamAttribute& a : wb.attributes())
                if (a.name() == QLatin1String("id")) rid = a.value().toString();
            QString target = targets.value(rid);
            // A sheet whose id leads to no part is left out of the list. When none remains, the
            // workbook is reported as damaged below.
            if (target.isEmpty()) continue;
            // A target is relative to the xl folder unless it starts with a slash.
            // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", while
            // "/xl/worksheets/sheet1.xml" only loses the slash, as names inside the archive have
            // none in front.
            target = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
            FSheets.append({wb.attributes().value(QLatin1String("name")).toString(), target});
        }
        if (wb.hasError() || FSheets.isEmpty()) {
            errormsg = SheetError("SPREADSHEET_DAMAGED", "%s is damaged: %s",
                                  {FName, wb.hasError() ? wb.errorString() : QStringLiteral("no sheets")});
            return false;
        }
        QByteArray shared;
        // Shared strings and styles are optional parts: when one is missing, ReadPart succeeds
        // with empty data and the matching list stays empty. ReadSheet checks every index against
        // these lists, so it copes with that.
        if (!ReadPart("xl/sharedStrings.xml", shared, errormsg, false)) return false;
        ReadSharedStrings(shared);
        QByteArray styles;
        if (!ReadPart("xl/styles.xml", styles, errormsg, false)) return false;
        ReadStyles(styles);
        return true;
    }

    QStringList SheetNames() const override {
        QStringList names;
        for (const auto& s : FSheets) names.append(s.first);
        return names;
    }

    bool ReadSheet(const QString& name, QList<QStringList>& rows, QString& errormsg) override {
        rows.clear();
        QString part;
        for (const auto& s : FSheets)
            if (s.first == name) part = s.second;
        if (part.isEmpty()) {
            errormsg = SheetError("SPREADSHEET_NO_SHEET", "%s has no sheet %s", {FName, name});
            return false;
        }
        QByteArray xml;
        // The UTF-8 copy of the name lives until the call returns, so the pointer stays valid
        // throughout ReadPart.
        if (!ReadPart(part.toUtf8().constData(), xml, errormsg, true)) return false;
        QXmlStreamReader r(xml);
        qint64 cells = 0;
        QStringList* row = nullptr;
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement()) continue;
            // Rows carry a number counted from 1. When two rows are held and the next has r="5",
            // want is 4, two empty rows are added and the row itself lands at index 4. A row
            // without a usable number simply follows the last one.
            if (r.name() == QLatin1String("row")) {
                bool ok = false;
                const int number = r.attributes().value(QLatin1String("r")).toInt(&ok);
                // Empty rows are left out of the file; they stay empty rows of the table.
                const qsizetype want = ok && number > 0 ? number - 1 : rows.size();
                // The gap is checked before it is filled, so a single row with a huge number
                // cannot make the loop below append empty rows without bound.
                if (want > kMaxSpreadsheetCells || cells + (want - rows.size()) > kMaxSpreadsheetCells)
                    return TooLarge(rows, errormsg);
                while (rows.size() < want) rows.append(QStringList());
                rows.append(QStringList());
                // Appending to rows may move its elements, which would leave this pointer
                // dangling. Rows are appended only at the start of a row element, and the pointer
                // is taken anew right after that.
                row = &rows.last();
                continue;
            }
            // Cells are ignored until a first row has been seen, because there is nowhere to put
            // them.
            if (r.name() != QLatin1String("c") || row == nullptr) continue;
            // The attributes are copied now because reading the children below moves the reader
            // off this start element.
            const QXmlStreamAttributes attrs = r.attributes();
            int col = ColumnOfReference(attrs.value(QLatin1String("r")));
            if (col < 0) col = int(row->size());
            // Excel's own bounds: 16,384 columns.
            if (++cells > kMaxSpreadsheetCells || col > 16383) return TooLarge(rows, errormsg);
            const QString type = attrs.value(QLatin1String("t")).toString();
            // A cell without a style attribute gets 0 here and so takes the first entry of
            // FDateStyles.
            const int style = attrs.value(QLatin1String("s")).toInt();
            QString value;
            QString inlineText;
            // The loop ends at the end tag of the cell, which works only if each branch consumes
            // its child whole. All three leave the reader on the child's own end tag.
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("v")) value = r.readElementText();
                else if (r.name() == QLatin1String("is")) inlineText = ReadRichText(r);
                else r.skipCurrentElement();
            }
            while (row->size() < col) row->append(QString());
            QString text;
            // The type decides what the value means. For "s" it is a position in the shared
            // strings, so a value of 3 stands for FShared.at(3); a position outside the list gives
            // an empty cell and does not fail the sheet.
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = value.toInt(&ok);
                text = ok && index >= 0 && index < FShared.size() ? FShared.at(index) : QString();
            } else if (type == QLatin1String("inlineStr")) {
                text = inlineText;
            } else if (type == QLatin1String("b")) {
                text = value == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                // Text results of formulas and error values such as "#N/A" are taken over as they
                // are written.
                text = value;
            } else if (!value.isEmpty()) {
                bool ok = false;
                const double number = value.toDouble(&ok);
                // What remains is a number, or text when it does not parse as one. Only the style
                // tells a date from a plain number. A 1904 workbook counts its days from 1 January
                // 1904, which is day 1462 of the 1900 count, so a stored 0 is converted as 1462.
                if (!ok) text = value;
                else if (style >= 0 && style < FDateStyles.size() && FDateStyles.at(style))
                    text = SpreadsheetDateText(F1904 ? number + 1462 : number);
                else text = SpreadsheetNumberText(number);
            }
            // After the padding above the row is at least col cells long. When C comes before A,
            // the row already has three cells and A replaces the empty one at index 0; a repeated
            // reference replaces the earlier text in the same way.
            if (row->size() == col) row->append(text);
            else (*row)[col] = text;
        }
        if (r.hasError()) {
            // The rows read before the XML broke off are dropped, so the caller gets a whole sheet
            // or none.
            rows.clear();
            errormsg = SheetError("SPREADSHEET_DAMAGED", "%s is damaged: %s", {FName, r.errorString()});
            return false;
        }
        // Cells far apart would make a table of mostly empty cells: counted as cells too.
        qsizetype width = 0;
        for (const QStringList& each : rows) width = std::max(width, each.size());
        // This has to come before PadRows, which would create those cells. A thousand rows with a
        // single cell in column 5000 hold only a thousand cells in the file but five million once
        // padded.
        if (qint64(width) * rows.size() > kMaxSpreadsheetCells) return TooLarge(rows, errormsg);
        PadRows(rows);
        return true;
    }

private:
    // Returns false so that ReadSheet can clear the rows, set the reason and leave in one
    // statement.
    bool TooLarge(QList<QStringList>& rows, QString& errormsg) const {
        rows.clear();
        errormsg = SheetError("SPREADSHEET_TOO_LARGE", "%s holds more than %d cells in one sheet",
                              {FName, kMaxSpreadsheetCells});
        return false;
    }

    // Reads one part of the archive, at most kMaxWorkbookPartSize bytes whatever its header
    // claims. A missing optional part gives empty data.
    bool ReadPart(const char* name, QByteArray& data, QString& errormsg, bool required) {
        data.clear();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(FZip, name, 0, &st) != 0) {
            // An optional part that cannot be found counts as success with data left empty; only a
            // required one makes the workbook damaged.
            if (!required) return true;
            errormsg = SheetError("SPREADSHEET_DAMAGED", "%s is damaged: %s",
                                  {FName, QStringLiteral("%1 is missing").arg(QLatin1String(name))});
            return false;
        }
        // A stated size over the limit is refused before anything is unpacked. The shift by 20
        // turns bytes into megabytes for the message.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > quint64(kMaxWorkbookPartSize)) {
            errormsg = SheetError("SPREADSHEET_PART_TOO_LARGE", "%s: the part %s unpacks to more than %d MB",
                                  {FName, QLatin1String(name), int(kMaxWorkbookPartSize >> 20)});
            return false;
        }
        zip_file_t* file = zip_fopen(FZip, name, 0);
        if (file == nullptr) {
            errormsg = SheetError("SPREADSHEET_DAMAGED", "%s is damaged: %s",
                                  {FName, QString::fromUtf8(zip_strerror(FZip))});
            return false;
        }
        char buffer[65536];
        zip_int64_t n = 0;
        bool ok = true;
        // A part that unpacks to more than its header states is refused at once, not after
        // the whole limit has been inflated.
        const bool stated = (st.valid & ZIP_STAT_SIZE) != 0;
        // Both checks run before the piece is appended, so data never grows past the stated size
        // or the limit. The second one matters when the archive states no size.
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) {
            if (stated && quint64(data.size() + n) > st.size) {
                errormsg = SheetError("SPREADSHEET_PART_LARGER", "%s is damaged: the part %s unpacks to more than the %d bytes it states",
                                      {FName, QLatin1String(name), qint64(st.size)});
                ok = false;
                break;
            }
            if (data.size() + n > kMaxWorkbookPartSize) {
                errormsg = SheetError("SPREADSHEET_PART_TOO_LARGE", "%s: the part %s unpacks to more than %d MB",
                                      {FName, QLatin1String(name), int(kMaxWorkbookPartSize >> 20)});
                ok = false;
                break;
            }
            data.append(buffer, qsizetype(n));
        }
        // A negative count is a read error. It is looked at only while ok holds, so that the
        // reason set inside the loop is not replaced, and before zip_fclose, because the error
        // text belongs to the open file.
        if (ok && n < 0) {
            errormsg = SheetError("SPREADSHEET_DAMAGED", "%s is damaged: %s",
                                  {FName, QString::fromUtf8(zip_file_strerror(file))});
            ok = false;
        }
        zip_fclose(file);
        // A part that failed midway is not handed on in pieces.
        if (!ok) data.clear();
        return ok;
    }

    // The text of an "si" or "is" element: its "t" and the "t" of its runs; phonetic runs
    // are left out.
    static QString ReadRichText(QXmlStreamReader& r) {
        QString text;
        // Starts at 1 for the element the caller has already entered. Reading a "t" or skipping an
        // "rPh" consumes the end tag too, so only other elements, such as a run, change the depth.
        // Two runs with "Ab" and "cd" give "Abcd", and the reader stops on the end tag of the
        // outer element, where ReadSheet expects it. The atEnd test ends the loop on broken XML.
        int depth = 1;
        while (depth > 0 && !r.atEnd()) {
            r.readNext();
            if (r.isStartElement()) {
                if (r.name() == QLatin1String("t")) text += r.readElementText();
                else if (r.name() == QLatin1String("rPh")) r.skipCurrentElement();
                else ++depth;
            } else if (r.isEndElement()) {
                --depth;
            }
        }
        return text;
    }

    void ReadSharedStrings(const QByteArray& xml) {
        QXmlStreamReader r(xml);
        while (!r.atEnd()) {
            r.readNext();
            // An item without text still adds an empty entry, since cells refer to the strings by
            // position and a skipped one would shift all that follow.
            if (r.isStartElement() && r.name() == QLatin1String("si")) FShared.append(ReadRichText(r));
        }
    }

    void ReadStyles(const QByteArray& xml) {
        // Holds, for each number format the workbook defines itself, whether it shows a date. The
        // formats stand before cellXfs in the styles part, so the table is filled by the time the
        // cell styles need it.
        QHash<int, bool> customDates;
        QXmlStreamReader r(xml);
        // "xf" elements also occur in the cellStyleXfs list, which cells do not index. Counting
        // those would shift every position in FDateStyles.
        bool inCellXfs = false;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement()) {
                if (r.name() == QLatin1String("numFmt"))
                    customDates.insert(r.attributes().value(QLatin1String("numFmtId")).toInt(),
                                       SpreadsheetFormatShowsDate(r.attributes().value(QLatin1String("formatCode")).toString()));
                else if (r.name() == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (inCellXfs && r.name() == QLatin1String("xf")) {
                    const int id = r.attributes().value(QLatin1String("numFmtId")).toInt();
                    // A format defined in the workbook goes before the built-in meaning of the
                    // same id. One entry is added for each xf, so a cell with s="2" is judged by
                    // the third.
                    FDateStyles.append(customDates.contains(id) ? customDates.value(id) : SpreadsheetBuiltinFormatShowsDate(id));
                }
            } else if (r.isEndElement() && r.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
    }

    zip_t* FZip = nullptr;
    QString FName;
    // Sheet name and archive path of its part, in the order of the workbook.
    QList<std::pair<QString, QString>> FSheets;
    QStringList FShared;
    QList<bool> FDateStyles;
    bool F1904 = false;
};

// ---- .xls ----------------------------------------------------------------------------------

// The import progress window while the reader works, saying which workbook is read; its Stop and
// Abort end the reader. Inside an import that is already running, that import's window stays.
class TXlsReaderProgress {
public:
    // Whether an import is running is asked once, before this object starts one of its own, and
    // kept in FOwn. The destructor then ends only what the constructor began.
    explicit TXlsReaderProgress(const QString& name) : FOwn(!ProgramImportProgress().IsRunning()) {
        if (!FOwn) return;
        const QString text = LocalizeText(QStringLiteral("UI_LABELS"), QStringLiteral("XLS_READER_WAIT"),
                                          QStringLiteral("Reading %s...\nStop or Abort ends the reading at once."));
        ProgramImportProgress().Start(0, FormatText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), {name}));
        if (IQVDataServices* services = GetDataServices()) services->ShowImportProgress(true);
    }
    ~TXlsReaderProgress() {
        if (!FOwn) return;
        ProgramImportProgress().Finish();
        if (IQVDataServices* services = GetDataServices()) services->ShowImportProgress(false);
    }
    // A copy would finish the progress and hide the window a second time.
    TXlsReaderProgress(const TXlsReaderProgress&) = delete;
    TXlsReaderProgress& operator=(const TXlsReaderProgress&) = delete;

private:
    bool FOwn;
};

// Finished says only that the process is no longer running, be it after a proper answer or a
// crash; Ask tells these apart.
enum class TXlsWait { Finished, TimedOut, Stopped };

// A reader that answers at once shows no window.
constexpr int kXlsProgressDelayMs = 300;

// Waits for the reader with the event loop turning, so that the windows keep painting, until the
// reader ends, the seconds are up or the planner stops the import in the progress window.
TXlsWait WaitForXlsReader(QProcess& reader, int seconds, const QString& name) {
    // Empty until the delay has passed. As a local object it closes the window on every way out of
    // this function.
    std::optional<TXlsReaderProgress> window;
    // Stop and Abort count from the moment the window shows: before, they are a past import's.
    const auto stopped = [&window] {
        const TImportProgress& progress = ProgramImportProgress();
        return window && (progress.StopRequested() || progress.AbortRequested());
    };
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QTimer show;
    show.setSingleShot(true);
    QTimer poll;
    // Stop and Abort are flags on the progress object, so they are looked up every 50 ms while the
    // loop turns.
    poll.setInterval(50);
    bool late = false;
    QObject::connect(&reader, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&loop, &late] {
        late = true;
        loop.quit();
    });
    QObject::connect(&show, &QTimer::timeout, &loop, [&window, &name] { window.emplace(name); });
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, stopped] {
        if (stopped()) loop.quit();
    });
    deadline.start(seconds * 1000);
    show.start(kXlsProgressDelayMs);
    poll.start();
    // If the reader has already ended, its finished signal will not come again and the loop would
    // turn until the deadline.
    if (reader.state() != QProcess::NotRunning) loop.exec();
    // The state of the process is asked first, so a reader that ends just as the deadline or a
    // stop arrives still counts as finished.
    if (reader.state() == QProcess::NotRunning) return TXlsWait::Finished;
    return late ? TXlsWait::TimedOut : TXlsWait::Stopped;
}

// An .xls workbook read by the reader process (exchange/xls_book.h): each answer is asked for
// anew, under the reader's limits, and whatever stops the reader is told as the reason.
class TXlsWorkbook : public TSpreadsheet {
public:
    TXlsWorkbook(const QString& filename, const QString& reader, int seconds)
        : FFile(filename), FName(QFileInfo(filename).fileName()), FReader(reader), FSeconds(seconds) {}

    bool Open(QString& errormsg) {
        QByteArray payload;
        // Without an extra argument the reader is asked for the sheet names; ReadSheet passes a
        // position to get the rows of one sheet.
        if (!Ask({}, payload, errormsg)) return false;
        QDataStream in(payload);
        // A fixed stream version keeps the decoding independent of the default of the Qt release
        // in use.
        in.setVersion(QDataStream::Qt_6_0);
        in >> FSheets;
        return Intact(in, errormsg);
    }

    QStringList SheetNames() const override { return FSheets; }

    bool ReadSheet(const QString& name, QList<QStringList>& rows, QString& errormsg) override {
        rows.clear();
        // The reader is given the position of the sheet, not its name, so FSheets has to keep the
        // order in which the reader listed them. The name goes along only for the error message.
        const qsizetype index = FSheets.indexOf(name);
        if (index < 0) {
            errormsg = SheetError("SPREADSHEET_NO_SHEET", "%s has no sheet %s", {FName, name});
            return false;
        }
        QByteArray payload;
        if (!Ask({QString::number(index)}, payload, errormsg, name)) return false;
        QDataStream in(payload);
        in.setVersion(QDataStream::Qt_6_0);
        in >> rows;
        if (!Intact(in, errormsg)) {
            // A stream that breaks off may leave some rows behind; they are dropped.
            rows.clear();
            return false;
        }
        PadRows(rows);
        return true;
    }

private:
    bool Intact(const QDataStream& in, QString& errormsg) const {
        // The stream leaves the Ok status when the payload is cut short or does not decode, so
        // this has to be asked after the values were taken out.
        if (in.status() == QDataStream::Ok) return true;
        errormsg = SheetError("XLS_READER_STOPPED",
                              "%s was given up: the workbook made the reader of .xls files stop (%s)",
                              {FName, SheetError("XLS_READER_BAD_ANSWER", "unreadable answer", {})});
        return false;
    }

    // Runs the reader and checks its answer; the payload after the status on success.
    bool Ask(const QStringList& extra, QByteArray& payload, QString& errormsg, const QString& sheet = QString()) {
        if (!QFileInfo(FReader).isExecutable()) {
            errormsg = SheetError("XLS_READER_MISSING",
                                  "%s cannot be read: the reader of .xls files is missing (%s)",
                                  {FName, QDir::toNativeSeparators(FReader)});
            return false;
        }
        QProcess reader;
        reader.setProcessChannelMode(QProcess::SeparateChannels);
        // The reader finds its standard input at an end at once and cannot sit waiting for it.
        reader.setStandardInputFile(QProcess::nullDevice());
        reader.start(FReader, QStringList{FFile} + extra, QIODevice::ReadOnly);
        // Starting and reading each get the full FSeconds; this first wait does not turn the event
        // loop.
        if (!reader.waitForStarted(FSeconds * 1000)) {
            errormsg = SheetError("XLS_READER_MISSING",
                                  "%s cannot be read: the reader of .xls files is missing (%s)",
                                  {FName, reader.errorString()});
            return false;
        }
        if (const TXlsWait wait = WaitForXlsReader(reader, FSeconds, FName); wait != TXlsWait::Finished) {
            // Both the timeout and a stop leave the process running. It is killed and given up to
            // five seconds to end, so that it is gone before the QProcess object is destroyed.
            reader.kill();
            reader.waitForFinished(5000);
            errormsg = wait == TXlsWait::Stopped
                           ? SheetError("XLS_READER_CANCELLED", "The import was stopped before %s was read.", {FName})
                           : SheetError("XLS_READER_TIMEOUT", "%s was given up: reading it took longer than %d seconds",
                                        {FName, FSeconds});
            return false;
        }
        // Whatever the reader wrote to its error channel is logged even when it succeeded, cut to
        // 4000 bytes so that a talkative one does not flood the log.
        const QByteArray diagnostics = reader.readAllStandardError();
        if (!diagnostics.isEmpty())
            TQVLogger::Log(QStringLiteral("The reader of .xls files said on %1: %2")
                               .arg(FName, QString::fromLocal8Bit(diagnostics.left(4000))));
        const QByteArray reply = reader.readAllStandardOutput();
        QDataStream in(reply);
        in.setVersion(QDataStream::Qt_6_0);
        quint32 magic = 0;
        qint32 status = -1;
        in >> magic >> status;
        // The reply is believed only if the process did not crash, both leading numbers could be
        // read and the first is the expected mark. The exit code is not tested; it only serves the
        // message.
        if (reader.exitStatus() != QProcess::NormalExit || in.status() != QDataStream::Ok || magic != kXlsReplyMagic) {
            const QString why = reader.exitStatus() != QProcess::NormalExit
                                    ? SheetError("XLS_READER_SIGNAL", "crash, signal %d", {reader.exitCode()})
                                    : SheetError("XLS_READER_EXIT", "exit code %d", {reader.exitCode()});
            errormsg = SheetError("XLS_READER_STOPPED",
                                  "%s was given up: the workbook made the reader of .xls files stop (%s)",
                                  {FName, why});
            return false;
        }
        switch (TXlsStatus(status)) {
        case TXlsStatus::Read:
            // The stream has taken two numbers of four bytes each, so the payload starts at byte
            // 8.
            payload = reply.mid(qsizetype(in.device()->pos()));
            return true;
        case TXlsStatus::NoSheet:
            errormsg = SheetError("SPREADSHEET_NO_SHEET", "%s has no sheet %s", {FName, sheet});
            return false;
        case TXlsStatus::TooLarge:
            errormsg = SheetError("SPREADSHEET_TOO_LARGE", "%s holds more than %d cells in one sheet",
                                  {FName, kMaxSpreadsheetCells});
            return false;
        case TXlsStatus::OutOfMemory:
            errormsg = SheetError("XLS_READER_MEMORY", "%s was given up: reading it needs more than %d MB",
                                  {FName, int(kXlsReaderMemory >> 20)});
            return false;
        case TXlsStatus::NotAWorkbook:
        // A status number this program does not know is reported like a file that is no workbook.
        default:
            errormsg = SheetError("SPREADSHEET_NOT_A_WORKBOOK", "%s is no Excel workbook", {FName});
            return false;
        }
    }

    QString FFile;
    QString FName;
    QString FReader;
    int FSeconds;
    QStringList FSheets;
};

} // namespace

std::unique_ptr<TSpreadsheet> OpenXlsWorkbook(const QString& filename, const QString& reader, int seconds,
                                              QString& errormsg) {
    // The caller receives a workbook only once its sheet names have been read; on failure the
    // half-made object is freed here.
    auto book = std::make_unique<TXlsWorkbook>(filename, reader, seconds);
    if (!book->Open(errormsg)) return nullptr;
    return book;
}

std::unique_ptr<TSpreadsheet> OpenSpreadsheet(const QString& filename, QString& errormsg) {
    const QString suffix = QFileInfo(filename).suffix().toLower();
    // A missing file or a folder is turned away before either format is tried.
    if (!QFileInfo(filename).isFile()) {
        errormsg = SheetError("SPREADSHEET_NOT_A_WORKBOOK", "%s is no Excel workbook",
                              {QFileInfo(filename).fileName()});
        return nullptr;
    }
    if (suffix == QLatin1String("xls"))
        return OpenXlsWorkbook(filename,
                               QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kXlsReaderProgram)),
                               kXlsReaderSeconds, errormsg);
    // Any suffix but .xls ends up here, and the content decides: a file that does not open as a
    // zip archive is refused by Open.
    auto book = std::make_unique<TXlsxWorkbook>();
    if (!book->Open(filename, errormsg)) return nullptr;
    return book;
}

} // namespace qv
