/*
 * Answers version queries from the version text compiled into the program, without opening the
 * file it is asked about. The constructor and SetFileName both run Read, which fills the numbers
 * and the value list, and the getters only look into that result. ValueNames fixes the order of
 * the list, so a name's position there is also the index of its value.
 */
#include "shell/version_info.h"

#include "foundation/errors.h"

#include <QCoreApplication>
#include <QFileInfo>

#ifndef QV_PROGRAM_VERSION
#define QV_PROGRAM_VERSION "0.0.0"
#endif

namespace qv {

namespace {

bool IsOwnProgram(const QString& fileName) {
    // Tested before the application object is needed, so the default file name works even without
    // a QCoreApplication.
    if (fileName.isEmpty()) return true;
    if (!QCoreApplication::instance()) return false;
    // Canonical paths resolve links and relative parts; a file that does not exist gives an empty
    // path.
    return QFileInfo(fileName).canonicalFilePath() ==
           QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
}

} // namespace

TVerInfo::TVerInfo(const QString& fileName) : FFileName(fileName) {
    Read();
}

void TVerInfo::SetFileName(const QString& fileName) {
    FFileName = fileName;
    Read();
}

const QStringList& TVerInfo::ValueNames() {
    static const QStringList names{
        QStringLiteral("Comments"),        QStringLiteral("CompanyName"),
        QStringLiteral("FileDescription"), QStringLiteral("FileVersion"),
        QStringLiteral("InternalName"),    QStringLiteral("LegalCopyright"),
        QStringLiteral("LegalTrademarks"), QStringLiteral("OriginalFileName"),
        QStringLiteral("PrivateBuild"),    QStringLiteral("ProductName"),
        QStringLiteral("ProductVersion"),  QStringLiteral("SpecialBuild")};
    return names;
}

void TVerInfo::Read() {
    FHaveInfo = false;
    FVersion = {};
    // One empty text per name: nothing of an earlier file remains, and the indexed writes below
    // stay in range.
    FValues = QStringList(ValueNames().size());
    if (!IsOwnProgram(FFileName)) return;

    const QString version = QStringLiteral(QV_PROGRAM_VERSION);
    const QStringList parts = version.split(u'.');
    for (int i = 0; i < 4 && i < parts.size(); ++i) FVersion[size_t(i)] = parts[i].toUShort();
    // The text carries all four numbers, as the version resource of the program always did.
    QStringList four;
    for (quint16 n : FVersion) four.append(QString::number(n));
    const QString fileVersion = four.join(u'.');
    FValues[ValueNames().indexOf(QStringLiteral("FileVersion"))] = fileVersion;
    FValues[ValueNames().indexOf(QStringLiteral("ProductVersion"))] = fileVersion;
    FValues[ValueNames().indexOf(QStringLiteral("ProductName"))] = QStringLiteral("Quorvel");
    FValues[ValueNames().indexOf(QStringLiteral("FileDescription"))] =
        QStringLiteral("Quorvel seating planner");
    FValues[ValueNames().indexOf(QStringLiteral("InternalName"))] = QStringLiteral("quorvel");
    FValues[ValueNames().indexOf(QStringLiteral("OriginalFileName"))] = QStringLiteral("quorvel");
    FHaveInfo = true;
}

QString TVerInfo::StringFileInfo(const QString& name) const {
    // The match is case-sensitive; an unknown name gives -1.
    const qsizetype i = ValueNames().indexOf(name);
    return i < 0 ? QString() : FValues.value(i);
}

QString TVerInfo::GetByIndex(int index) const {
    if (index < 0 || index >= ValueNames().size())
        throw ERangeError(QStringLiteral("Version value index %1 out of range").arg(index));
    return FValues.value(index);
}

QString ProgramVersion() {
    static const QString version = TVerInfo().FileVersion();
    return version;
}

} // namespace qv
