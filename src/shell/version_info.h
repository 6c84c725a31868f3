#pragma once

// The program's version information, set by the build from the project version. Other
// executables carry no version information that this system reads: for them every text is
// empty and every number 0.

#include <QString>
#include <QStringList>

#include <array>

namespace qv {

class TVerInfo {
public:
    // Empty: the running program.
    explicit TVerInfo(const QString& fileName = QString());

    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& fileName);

    bool HaveInfo() const { return FHaveInfo; }
    // One of the value names "Comments", "CompanyName", "FileDescription", "FileVersion",
    // "InternalName", "LegalCopyright", "LegalTrademarks", "OriginalFileName", "PrivateBuild",
    // "ProductName", "ProductVersion", "SpecialBuild"; empty when unknown or without info.
    QString StringFileInfo(const QString& name) const;
    // The value of index 0..11 in the order above; ERangeError above 11 (or below 0).
    QString GetByIndex(int index) const;
    static const QStringList& ValueNames();

    QString FileVersion() const { return StringFileInfo(QStringLiteral("FileVersion")); }
    QString ProductVersion() const { return StringFileInfo(QStringLiteral("ProductVersion")); }
    QString ProductName() const { return StringFileInfo(QStringLiteral("ProductName")); }
    // Major, minor, release, build.
    std::array<quint16, 4> FileVersionNumber() const { return FVersion; }
    std::array<quint16, 4> ProductVersionNumber() const { return FVersion; }

private:
    void Read();

    QString FFileName;
    bool FHaveInfo = false;
    std::array<quint16, 4> FVersion{};
    QStringList FValues;
};

// "FileVersion" of the running program.
QString ProgramVersion();

} // namespace qv
