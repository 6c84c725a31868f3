#include "shell/recent_files.h"

#include "foundation/ini_file.h"

namespace qv {

namespace {

const QString kRecentSection = QStringLiteral("Recent Files");

QString RecentKey(int position) {
    return QStringLiteral("Recent") + QString::number(position);
}

} // namespace

QStringList ReadRecentFiles(TCustomIniFile& ini, int count) {
    QStringList names;
    for (int i = 0; i < count; ++i) names.append(ini.ReadString(kRecentSection, RecentKey(i), QString()));
    return names;
}

void AddToRecentFiles(TCustomIniFile& ini, const QString& name, int count) {
    if (name.isEmpty() || count <= 0) return;
    // One entry more than kept, so that a name found in the last place moves to the front.
    QStringList names = ReadRecentFiles(ini, count + 1);
    // File names differ by letter case on this system: only the same path is the same entry.
    names.removeAll(name);
    names.removeAll(QString());
    names.prepend(name);
    for (int i = 0; i < count; ++i) {
        if (i < names.size())
            ini.WriteString(kRecentSection, RecentKey(i), names.at(i));
        else
            ini.DeleteKey(kRecentSection, RecentKey(i));
    }
    ini.UpdateFile();
}

} // namespace qv
