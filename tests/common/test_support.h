#pragma once

// Helpers shared by the test suites.

#include <QByteArray>
#include <QString>

namespace qv::test {

// Folder of the fixture files (tests/data).
QString DataDir();

// Full path of a fixture file below tests/data.
QString DataFile(const QString& relative);

// Folder below the build tree where tests put pictures for a person to look at.
QString ArtifactDir();

// Reads a whole file; an empty array when it cannot be read.
QByteArray ReadAll(const QString& path);

} // namespace qv::test
