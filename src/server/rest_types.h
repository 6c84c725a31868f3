#pragma once

#include <QJsonObject>
#include <QUuid>

#include <optional>

namespace qv {

// Two GUIDs as one key (the two guests of a relation).
struct TDoubleGUID {
    QUuid guid1;
    QUuid guid2;

    void Empty() {
        guid1 = QUuid();
        guid2 = QUuid();
    }
    bool operator==(const TDoubleGUID&) const = default;
};

inline size_t qHash(const TDoubleGUID& key, size_t seed = 0) noexcept {
    return qHashMulti(seed, key.guid1, key.guid2);
}

// The answer of one part of a batch: its HTTP status and the "d" object of its body, when the
// body had one.
struct TBatchResult {
    qint32 FStatus = 0;
    std::optional<QJsonObject> FJson;
};

} // namespace qv
