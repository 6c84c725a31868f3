#include "shell/kept_copies.h"

#include "foundation/errors.h"
#include "foundation/ini_file.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "shell/event_database_link.h"
#include "shell/event_locks.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace qv {

namespace {

const QString kKeptFileName = QStringLiteral("qvkept.ini");
const QString kSectionPrefix = QStringLiteral("Kept");
// "KIND" names what a record that is no event's copy keeps; records without it are events'.
const QString kKindKey = QStringLiteral("KIND");
const QString kCardLayoutKind = QStringLiteral("CARDLAYOUT");

// The time the copy was last written: for an event database, that of its automatic copy when
// the database opens with it.
QDateTime CopyTime(const TKeptCopy& copy) {
    if (copy.Kind() == TKeptCopy::TKind::EventDatabase) return DatabaseAutoCopyTime(copy.Copy);
    const QFileInfo file(copy.Copy);
    return file.isFile() ? file.lastModified() : QDateTime();
}

// Whether the copy is still the one the end kept, and what its event opens with is older.
bool StillAsKept(const TKeptCopy& copy) {
    const QDateTime written = CopyTime(copy);
    if (!written.isValid() || !copy.Kept.isValid() || written.toMSecsSinceEpoch() != copy.Kept.toMSecsSinceEpoch())
        return false;
    // An event file saved after the copy holds more than the copy.
    return copy.Kind() != TKeptCopy::TKind::EventFile || QFileInfo(copy.Event).lastModified() <= written;
}

bool SameEvent(const TKeptCopy& a, const TKeptCopy& b) {
    if (SameEventFile(a.Copy, b.Copy)) return true;
    if (a.OfCardLayout || b.OfCardLayout) return a.OfCardLayout == b.OfCardLayout && a.Event == b.Event;
    if (a.Event.isEmpty() || b.Event.isEmpty()) return false;
    if (IsServerEventName(a.Event)) return a.Event.compare(b.Event, Qt::CaseInsensitive) == 0;
    return SameEventFile(a.Event, b.Event);
}

} // namespace

TKeptCopy::TKind TKeptCopy::Kind() const {
    if (OfCardLayout) return TKind::CardLayout;
    if (Event.isEmpty() || IsServerEventName(Event)) return TKind::NoFile;
    if (IsEventDatabaseFile(Event) && SameEventFile(Event, Copy)) return TKind::EventDatabase;
    return QFileInfo(Event).isFile() ? TKind::EventFile : TKind::NoFile;
}

TQVKeptCopies::TQVKeptCopies() : TQVKeptCopies(GetUserConfigPath(kKeptFileName)) {}

TQVKeptCopies::TQVKeptCopies(QString file) : FFile(std::move(file)) {}

void TQVKeptCopies::Note(const QString& event, const QString& title, const QString& copy) {
    TKeptCopy kept;
    kept.Event = event;
    kept.Title = title.simplified();
    kept.Copy = copy;
    Add(kept);
}

void TQVKeptCopies::NoteCardLayout(const QString& layout, const QString& title, const QString& copy) {
    TKeptCopy kept;
    kept.Event = layout;
    kept.Title = title.simplified();
    kept.Copy = copy;
    kept.OfCardLayout = true;
    Add(kept);
}

void TQVKeptCopies::Add(TKeptCopy kept) {
    if (kept.Copy.isEmpty()) return;
    kept.Kept = CopyTime(kept);
    if (!kept.Kept.isValid()) return;
    QList<TKeptCopy> copies = Read();
    copies.removeIf([&kept](const TKeptCopy& c) { return SameEvent(c, kept); });
    copies.prepend(kept);
    Write(copies);
}

QList<TKeptCopy> TQVKeptCopies::ToNameAtStart() {
    QList<TKeptCopy> named = Read();
    named.removeIf([](const TKeptCopy& c) { return c.Announced; });
    std::stable_sort(named.begin(), named.end(), [](const TKeptCopy& a, const TKeptCopy& b) { return a.Kept > b.Kept; });
    return named;
}

std::optional<TKeptCopy> TQVKeptCopies::ToNameAtOpening(const QString& eventfile) {
    for (const TKeptCopy& c : Read())
        if (c.Kind() != TKeptCopy::TKind::NoFile && !c.OfCardLayout && SameEventFile(c.Event, eventfile)) return c;
    return std::nullopt;
}

void TQVKeptCopies::Answered(const TKeptCopy& copy, bool atStart, bool opened) {
    QList<TKeptCopy> copies = Read();
    for (qsizetype i = copies.size() - 1; i >= 0; --i) {
        if (!SameEventFile(copies[i].Copy, copy.Copy)) continue;
        // Left at the start, a copy of an event file is named once more where the planner
        // meets the file without it: as the file opens. A layout's copy is asked about once.
        const TKeptCopy::TKind kind = copies[i].Kind();
        if (!opened && atStart && kind != TKeptCopy::TKind::NoFile && kind != TKeptCopy::TKind::CardLayout)
            copies[i].Announced = true;
        else
            copies.removeAt(i);
    }
    Write(copies);
}

QList<TKeptCopy> TQVKeptCopies::Read() {
    QList<TKeptCopy> copies;
    if (!QFileInfo::exists(FFile)) return copies;
    bool dropped = false;
    TUTF8IniFile ini(FFile);
    for (const QString& section : ini.ReadSections()) {
        if (!section.startsWith(kSectionPrefix, Qt::CaseInsensitive)) continue;
        TKeptCopy c;
        c.Event = ini.ReadString(section, QStringLiteral("EVENT"), QString());
        c.Title = ini.ReadString(section, QStringLiteral("TITLE"), QString());
        c.Copy = ini.ReadString(section, QStringLiteral("COPY"), QString());
        c.Kept = QDateTime::fromString(ini.ReadString(section, QStringLiteral("KEPT"), QString()), Qt::ISODateWithMs);
        c.Announced = ini.ReadBool(section, QStringLiteral("ANNOUNCED"), false);
        c.OfCardLayout = ini.ReadString(section, kKindKey, QString()).compare(kCardLayoutKind, Qt::CaseInsensitive) == 0;
        if (StillAsKept(c))
            copies.append(c);
        else
            dropped = true;
    }
    if (dropped) Write(copies);
    return copies;
}

void TQVKeptCopies::Write(const QList<TKeptCopy>& copies) {
    try {
        TUTF8IniFile ini(FFile);
        for (const QString& section : ini.ReadSections()) ini.EraseSection(section);
        for (qsizetype i = 0; i < copies.size(); ++i) {
            const TKeptCopy& c = copies.at(i);
            const QString section = kSectionPrefix + QString::number(i + 1);
            ini.WriteString(section, QStringLiteral("EVENT"), c.Event);
            ini.WriteString(section, QStringLiteral("TITLE"), c.Title);
            ini.WriteString(section, QStringLiteral("COPY"), c.Copy);
            ini.WriteString(section, QStringLiteral("KEPT"), c.Kept.toUTC().toString(Qt::ISODateWithMs));
            ini.WriteBool(section, QStringLiteral("ANNOUNCED"), c.Announced);
            if (c.OfCardLayout) ini.WriteString(section, kKindKey, kCardLayoutKind);
        }
        QFileInfo(FFile).dir().mkpath(QStringLiteral("."));
        ini.UpdateFile();
    } catch (const EQVError& e) {
        // The copies themselves stay where they are; only their naming at the next start is lost.
        TQVLogger::Log(e.Message());
    }
}

} // namespace qv
