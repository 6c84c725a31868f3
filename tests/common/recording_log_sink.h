#pragma once

// A log sink that keeps every line, for tests that check what was logged.

#include "foundation/logger.h"
#include "foundation/shell_services.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace qv::test {

class TRecordingSink : public IQVLogSink {
public:
    void AddLine(const QString& line) override {
        QMutexLocker lock(&FLock);
        Lines.append(line);
    }
    QStringList Lines;

private:
    QMutex FLock;
};

} // namespace qv::test
