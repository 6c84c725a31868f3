#pragma once

// A test fixture whose program folder is the source tree (its config and images) and whose
// user folder is a fresh temporary one.

#include "common/test_support.h"
#include "foundation/localization.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv::test {

class ProgramFolders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FUser.isValid());
        FOldProgram = qgetenv("QUORVEL_PROGRAM_DIR");
        FOldUser = qgetenv("QUORVEL_USER_DIR");
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(SourceDir()));
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(FUser.path()));
    }
    void TearDown() override {
        // Texts recorded as missing go to the user folder while it is there.
        FlushMissingTexts();
        qputenv("QUORVEL_PROGRAM_DIR", FOldProgram);
        qputenv("QUORVEL_USER_DIR", FOldUser);
    }

    // Makes dir a program folder with the source tree's settings and language files and the
    // given "menus.xml" (none when empty), and makes it the program folder of the test.
    static void UseProgramDirWithMenus(const QTemporaryDir& dir, const QByteArray& menus) {
        QDir().mkpath(dir.filePath(QStringLiteral("config")));
        for (const QString& name : QDir(SourceDir() + QStringLiteral("/config")).entryList({"*.ini"}))
            QFile::copy(SourceDir() + QStringLiteral("/config/") + name, dir.filePath(QStringLiteral("config/") + name));
        if (!menus.isEmpty()) WriteFile(dir.filePath(QStringLiteral("config/menus.xml")), menus);
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(dir.path()));
    }

    QTemporaryDir FUser;
    QByteArray FOldProgram;
    QByteArray FOldUser;
};

} // namespace qv::test
