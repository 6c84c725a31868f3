#pragma once

// A program folder of its own for form tests: config/forms files written by the test, a
// language file, the shell stand-in, data services with the data sets LOCAL, EVENTDATA and
// SYSTEMDATA and a value-set section, and a log sink.

#include "common/fake_shell.h"
#include "common/recording_log_sink.h"
#include "common/test_support.h"
#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/shell_services.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv::test {

class TFormDataServices : public IQVDataServices {
public:
    TFormDataServices() { SetDataServices(this); }
    ~TFormDataServices() override { SetDataServices(nullptr); }
    TGenericDataSet* GetDataSetByName(const QString& name) override {
        const QString n = name.toUpper();
        if (n == QLatin1String("LOCAL")) return &Local;
        if (n == QLatin1String("EVENTDATA")) return &Event;
        if (n == QLatin1String("SYSTEMDATA")) return &System;
        return nullptr;
    }
    QString ReadConfigString(const QString& section, const QString& key, const QString& def) override {
        if (Config) return Config->ReadString(section, key, def);
        return ValueSets.value(section + u'/' + key, def);
    }
    QStringList ReadDefaultsSectionValues(const QString&) override { return {}; }
    IQVRESTClient* RESTClient() override { return Client; }

    TGenericDataSet Local, Event, System;
    QHash<QString, QString> ValueSets;
    // When set, the program configuration is read from it instead of ValueSets.
    TCustomIniFile* Config = nullptr;
    // The server client, when a test has one.
    IQVRESTClient* Client = nullptr;
};

class FormFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FProgram.isValid() && FUser.isValid());
        FOldProgram = qgetenv("QUORVEL_PROGRAM_DIR");
        FOldUser = qgetenv("QUORVEL_USER_DIR");
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(FProgram.path()));
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(FUser.path()));
        WriteFile(Config("qvconfig.ini"), "[Languages]\nEN=English\nDE=Deutsch\n");
        WriteFile(Config("qvlang_EN.ini"), "[DATA_TEXT]\nGREETING=Hello\n"
                                           "[FORM_DESCRIPTIONS]\nTEST_NAME=Name\n");
        FShell.Config = std::make_unique<TUTF8IniFile>(Config("qvconfig.ini"));
        SetShellServices(&FShell);
        TQVLogger::SetLogSink(&FLog);
        SetLanguage(QStringLiteral("EN"));
    }
    void TearDown() override {
        SetPartnerFolder(QString());
        TQVLogger::SetLogSink(nullptr);
        SetShellServices(nullptr);
        qputenv("QUORVEL_PROGRAM_DIR", FOldProgram);
        qputenv("QUORVEL_USER_DIR", FOldUser);
    }
    QString Config(const QString& name) const { return FProgram.path() + "/config/" + name; }
    // Writes config/forms/<name>.
    void WriteForm(const QString& name, const QByteArray& xml) const {
        WriteFile(Config(QStringLiteral("forms/") + name), xml);
    }
    // The log lines that contain text.
    int LogLinesWith(const QString& text) const {
        int n = 0;
        for (const QString& line : FLog.Lines) n += line.contains(text) ? 1 : 0;
        return n;
    }

    QTemporaryDir FProgram, FUser;
    QByteArray FOldProgram, FOldUser;
    TFakeShell FShell;
    TRecordingSink FLog;
    TFormDataServices FServices;
};

} // namespace qv::test
