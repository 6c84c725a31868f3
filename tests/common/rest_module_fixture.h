#pragma once

// A server module online against a loopback server of its own, with the test host and a log
// that keeps its lines.

#include "common/odata_test_server.h"
#include "common/rest_test_host.h"
#include "common/test_support.h"
#include "foundation/logger.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv::test {

class TRESTModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        TQVLogger::SetLogSink(&log);
        ASSERT_TRUE(server.Running());
        module.GoOnline(server.URL());
        ASSERT_TRUE(module.ERESTOnline());
    }
    void TearDown() override {
        module.WaitForPersistRun();
        TQVLogger::SetLogSink(nullptr);
    }
    // How many requests the server got with that method (any when empty) and a path holding
    // `part`.
    int Requests(const QString& method, const QString& part) const {
        int n = 0;
        for (const QJsonValue& r : server.RequestLog())
            if ((method.isEmpty() || r[QStringLiteral("method")].toString() == method) &&
                r[QStringLiteral("path")].toString().contains(part))
                ++n;
        return n;
    }

    QTemporaryDir dir;
    TLogCollector log;
    TTestHost host{dir.path()};
    TODataTestServer server{SourceDir()};
    TQVRESTModule module{&host};
};

} // namespace qv::test
