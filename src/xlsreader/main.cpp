// The reader of .xls workbooks: a process of its own, so that a workbook that makes the
// library misbehave stops only this process (see exchange/xls_book.h). It limits its own
// processor time and memory and answers on its standard output.
//
//   quorvel-xls-reader <file>          the sheet names
//   quorvel-xls-reader <file> <index>  the rows of a sheet

#include "exchange/xls_book.h"
#include "xlsreader/xls_reading.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QString>

#include <cstdio>
#include <new>

#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QV_XLS_READER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_XLS_READER_ASAN 1
#endif
#endif

namespace {

void SetLimit(int resource, rlim_t value) {
    rlimit limit{value, value};
    (void)setrlimit(resource, &limit);
}

int Answer(qv::TXlsStatus status, const QByteArray& payload) {
    QByteArray reply;
    QDataStream out(&reply, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << qv::kXlsReplyMagic << qint32(status);
    reply += payload;
    const char* at = reply.constData();
    qsizetype left = reply.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, at, size_t(left));
        if (n <= 0) return 3;
        at += n;
        left -= n;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    SetLimit(RLIMIT_CPU, rlim_t(qv::kXlsReaderSeconds));
    SetLimit(RLIMIT_CORE, 0);
#ifndef QV_XLS_READER_ASAN
    // The address sanitizer reserves terabytes of address space: under it the memory limit is
    // left to the sanitizer's own checks.
    SetLimit(RLIMIT_AS, rlim_t(qv::kXlsReaderMemory));
#endif
    if (argc < 2 || argc > 3) {
        std::fputs("usage: quorvel-xls-reader <file> [<sheet index>]\n", stderr);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    try {
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        qv::TXlsStatus status;
        if (argc == 2) {
            QStringList names;
            status = qv::ReadXlsSheetNames(file, names);
            out << names;
        } else {
            bool ok = false;
            const int index = QByteArray(argv[2]).toInt(&ok);
            QList<QStringList> rows;
            status = ok ? qv::ReadXlsSheet(file, index, rows) : qv::TXlsStatus::NoSheet;
            out << rows;
        }
        return Answer(status, status == qv::TXlsStatus::Read ? payload : QByteArray());
    } catch (const std::bad_alloc&) {
        return Answer(qv::TXlsStatus::OutOfMemory, QByteArray());
    }
}
