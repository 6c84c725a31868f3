/*
 * Turns a message id and its arguments into one line of text and hands it to a sink chosen by
 * thread. The call with arguments looks its text up through LocalizeText, fills it in with
 * FormatText and passes it to the one-text Log, where each line is delivered. There gLogLock
 * covers just the reading of the sink pointers, while lines logged from inside a sink wait in a
 * list kept per thread, so one thread never delivers another's waiting lines.
 */
#include "foundation/logger.h"

#include "foundation/localization.h"
#include "foundation/shell_services.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <cstdio>

namespace qv {

namespace {

class TStderrSink : public IQVLogSink {
public:
    // Threads share this sink without a lock, so the text and its line break go out in one write
    // rather than two that another line could come between.
    void AddLine(const QString& line) override {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        std::fflush(stderr);
    }
};

QMutex gLogLock;
TStderrSink gStderr;
IQVLogSink* gSink = nullptr;
IQVLogSink* gDebugOutput = nullptr;

// While there is no application object every thread counts as the main one, so such lines go to
// gSink or, if that is null, to stderr.
bool OnMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// Only widens: a text already as long as width comes back whole, never cut.
QString Pad(const QString& text, int width, bool left) {
    if (width <= text.size()) return text;
    return left ? text.leftJustified(width, u' ') : text.rightJustified(width, u' ');
}

// One converted argument, or a null text when the type does not fit the argument.
QString Convert(QChar type, const QVariant& arg, int precision) {
    switch (type.toLower().unicode()) {
    case 'd': {
        bool ok = false;
        const qlonglong v = arg.toLongLong(&ok);
        if (!ok) return QString();
        QString digits = QString::number(v < 0 ? -v : v);
        if (precision > digits.size()) digits = digits.rightJustified(precision, u'0');
        // The sign goes on after the zeros: -5 with precision 3 is first "005", then "-005".
        return v < 0 ? u'-' + digits : digits;
    }
    case 'u': {
        bool ok = false;
        const qulonglong v = arg.toULongLong(&ok);
        if (!ok) return QString();
        QString digits = QString::number(v);
        return precision > digits.size() ? digits.rightJustified(precision, u'0') : digits;
    }
    case 'x': {
        bool ok = false;
        const qlonglong v = arg.toLongLong(&ok);
        if (!ok) return QString();
        // A negative number shows its 64-bit two's complement: -1 gives sixteen F digits.
        QString digits = QString::number(static_cast<qulonglong>(v), 16).toUpper();
        return precision > digits.size() ? digits.rightJustified(precision, u'0') : digits;
    }
    case 's': {
        // A null text would read as "does not fit" below: an empty text is a fitting one.
        const QString s = arg.toString();
        const QString text = precision >= 0 ? s.left(precision) : s;
        return text.isNull() ? QString(QLatin1String("")) : text;
    }
    case 'f':
    case 'e':
    case 'g':
    case 'n':
    case 'm': {
        bool ok = false;
        const double v = arg.toDouble(&ok);
        if (!ok) return QString();
        const char t = static_cast<char>(type.toLower().unicode());
        if (t == 'g') return QString::number(v, 'g', precision >= 0 ? precision : 15);
        if (t == 'e') return QString::number(v, 'E', precision >= 0 ? precision : 14);
        const int digits = precision >= 0 ? precision : 2;
        if (t == 'f') return QString::number(v, 'f', digits);
        // The C locale keeps the decimal separator a dot, whatever language the program runs in.
        return QLocale::c().toString(v, 'f', digits);
    }
    default:
        return QString();
    }
}

} // namespace

// An explicit index also moves the running position: after "%1:s" a plain "%s" takes argument 2.
// So "%1:s %0:s" with the arguments a and b gives "b a".
QString FormatText(const QString& format, const QVariantList& args) {
    QString out;
    const qsizetype n = format.size();
    qsizetype i = 0;
    int next = 0;
    auto readNumber = [&](int& value) {
        bool any = false;
        value = 0;
        // The limit keeps value below a million, far from int overflow. Digits beyond it stay
        // unread and end up where the type letter is expected, so the specifier is left as
        // written.
        while (i < n && format[i].isDigit() && value < 100000) {
            value = value * 10 + format[i].digitValue();
            ++i;
            any = true;
        }
        return any;
    };
    while (i < n) {
        if (format[i] != u'%') {
            out += format[i++];
            continue;
        }
        const qsizetype start = i++;
        if (i < n && format[i] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        int index = next;
        int width = 0;
        int precision = -1;
        bool left = false;
        int number = 0;
        if (readNumber(number) && i < n && format[i] == u':') {
            index = number;
            ++i;
            number = 0;
        } else {
            // Digits without a colon were no index, so they are read again as the width: in "%5d"
            // the 5 is first tried as an index, then taken as width 5.
            i = start + 1;
        }
        if (i < n && format[i] == u'-') {
            left = true;
            ++i;
        }
        readNumber(width);
        if (i < n && format[i] == u'.') {
            ++i;
            // readNumber sets 0 when no digit follows, so "%.f" means no decimals, whereas without
            // the dot precision stays -1 and Convert uses its default.
            readNumber(precision);
        }
        QString converted;
        if (i < n && index >= 0 && index < args.size())
            converted = Convert(format[i], args[index], precision);
        // The running position has not moved yet, so the next specifier gets the same argument:
        // "%q %s" with the argument a gives "%q a".
        if (converted.isNull()) {
            // Left as written, so that a wrong message text still shows what it holds.
            const qsizetype end = std::min(i + 1, n);
            out += format.mid(start, end - start);
            i = end;
            continue;
        }
        ++i;
        next = index + 1;
        out += Pad(converted, width, left);
    }
    return out;
}

void TQVLogger::Log(const QString& msgid, const QVariantList& args) {
    // The lookup can itself log a line, when the missing-text file cannot be written; that line
    // then comes before this one.
    Log(FormatText(LocalizeText(QStringLiteral("LOG_MESSAGES"), msgid, msgid), args));
}

void TQVLogger::Log(const QString& msg) {
    // A sink may log in turn (a log console reporting its own trouble): such a line is
    // delivered after the line in hand, so sinks never recurse. The lock only guards the sink
    // pointers; sinks run outside it, so a sink that logs cannot deadlock.
    thread_local bool inSink = false;
    thread_local QStringList waiting;
    if (inSink) {
        waiting.append(msg);
        return;
    }
    inSink = true;
    // The destructor also runs when a sink throws. Without it inSink would stay true and later
    // lines of this thread would pile up in waiting, undelivered.
    struct TLeaveSink {
        ~TLeaveSink() {
            inSink = false;
            waiting.clear();
        }
    } leave;
    QString line = msg;
    for (;;) {
        IQVLogSink* sink = nullptr;
        {
            QMutexLocker lock(&gLogLock);
            // Read anew for each line, so after a sink is replaced from within AddLine the waiting
            // lines go to the new one.
            sink = OnMainThread() ? gSink : gDebugOutput;
        }
        (sink ? sink : &gStderr)->AddLine(line);
        if (waiting.isEmpty()) break;
        // Oldest first: a sink that logs B and then C while handling A receives B and C, in that
        // order, once it has returned from A.
        line = waiting.takeFirst();
    }
}

void TQVLogger::SetLogSink(IQVLogSink* sink) {
    QMutexLocker lock(&gLogLock);
    gSink = sink;
}

// Independent of the log sink: while this one is null, lines of other threads go to stderr even if
// SetLogSink has installed a console.
void TQVLogger::SetDebugOutput(IQVLogSink* sink) {
    QMutexLocker lock(&gLogLock);
    gDebugOutput = sink;
}

} // namespace qv
