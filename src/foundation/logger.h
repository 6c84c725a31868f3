#pragma once

// The diagnostic log. Lines logged on the main thread go to the log sink (the shell's log
// console once it installs one, stderr until then); lines logged on other threads go to the
// debug output (stderr). Every call is thread-safe. Sinks are called without any lock held, so a
// sink may log itself: its line follows the one it is handling. A replaced sink must stay
// alive until lines already handed to it have returned.

#include <QString>
#include <QVariantList>

namespace qv {

class IQVLogSink;

class TQVLogger {
public:
    TQVLogger() = delete;

    // The text of msgid in section "LOG_MESSAGES" (msgid itself when missing; backslash-n
    // becomes a line break), formatted with the arguments by FormatText.
    static void Log(const QString& msgid, const QVariantList& args);
    static void Log(const QString& msg);
    static bool LogEnabled() { return true; }

    // Sinks (not owned); null restores stderr.
    static void SetLogSink(IQVLogSink* sink);
    static void SetDebugOutput(IQVLogSink* sink);
};

// Format-style formatting: %[index:][-][width][.precision]type with the types d, u, x, s,
// f, e, g, n, m and %%. A specifier without a fitting argument stays as written.
QString FormatText(const QString& format, const QVariantList& args);

} // namespace qv
