#pragma once

// The recent files list of the per-user ini: section "Recent Files", keys "Recent0" (the
// newest) to "Recent" followed by the list's length minus 1, each a full path.

#include <QString>
#include <QStringList>

namespace qv {

class TCustomIniFile;

// The entries Recent0 to Recent<count - 1>, empty ones included.
QStringList ReadRecentFiles(TCustomIniFile& ini, int count);
// Puts the name in front of the list (moving it there when it is in the list already) and
// keeps count entries. An empty name is ignored.
void AddToRecentFiles(TCustomIniFile& ini, const QString& name, int count);

} // namespace qv
