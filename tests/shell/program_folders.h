#pragma once

// A test fixture whose program folder is the source tree (its config and images) and whose
// user folder is a fresh temporary one.

#include "common/test_support.h"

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
        qputenv("QUORVEL_PROGRAM_DIR", FOldProgram);
        qputenv("QUORVEL_USER_DIR", FOldUser);
    }

    QTemporaryDir FUser;
    QByteArray FOldProgram;
    QByteArray FOldUser;
};

} // namespace qv::test
