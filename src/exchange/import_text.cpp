#include "exchange/import_text.h"

#include "foundation/checked_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/text_helpers.h"

namespace qv {

namespace {

QString ImportTextError(const char* key, const char* def, const QVariantList& args) {
    return FormatText(LocalizeString(QStringLiteral("UI_LABELS"), QLatin1String(key), QLatin1String(def)),
                      args);
}

bool IsFieldSeparator(QChar c) {
    return c == u',' || c == u';' || c == u'\t' || c == u'|';
}

} // namespace

bool SplitImportRecords(const QString& text, QStringList& records, QString& errormsg) {
    records.clear();
    const qsizetype n = text.size();
    qsizetype start = 0;
    int line = 1;
    int quoteLine = 0;
    bool quoted = false;
    const auto finish = [&](qsizetype end) {
        if (end > start) records.append(text.mid(start, end - start));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QChar(0)) {
            records.clear();
            errormsg = ImportTextError("IMPORT_TEXT_NUL",
                                       "Line %d holds a NUL character: the file is no text, or "
                                       "UTF-16 without a byte-order mark",
                                       {line});
            return false;
        }
        if (c == u'"') {
            if (quoted) {
                // A doubled quote stands for one; a single one closes the field.
                if (i + 1 < n && text[i + 1] == u'"')
                    ++i;
                else
                    quoted = false;
            } else if (i == start || IsFieldSeparator(text[i - 1])) {
                // Only a quote that begins a field opens one; the separator is chosen later,
                // so every separator the import offers counts.
                quoted = true;
                quoteLine = line;
            }
            continue;
        }
        if (c != u'\n' && c != u'\r') continue;
        const bool crlf = c == u'\r' && i + 1 < n && text[i + 1] == u'\n';
        if (!quoted) {
            finish(i);
            start = i + (crlf ? 2 : 1);
        }
        if (crlf) ++i;
        ++line;
    }
    if (quoted) {
        records.clear();
        errormsg = ImportTextError("IMPORT_TEXT_QUOTE", "The quote opened in line %d is never closed",
                                   {quoteLine});
        return false;
    }
    finish(n);
    return true;
}

bool ReadImportTextFile(const QString& filename, QStringList& records, QString& errormsg) {
    QByteArray bytes;
    if (!ReadExistingRegularFile(filename, kMaxImportFileSize, bytes, errormsg)) return false;
    return SplitImportRecords(DecodeUnknownText(bytes), records, errormsg);
}

} // namespace qv
