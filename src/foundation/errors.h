#pragma once

#include <QString>

#include <stdexcept>

namespace qv {

// Base of the program's own exceptions. The message is kept as QString so that
// localised texts survive; what() gives it as UTF-8.
class EQVError : public std::runtime_error {
public:
    explicit EQVError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& Message() const noexcept { return FMessage; }

private:
    QString FMessage;
};

// Text that does not convert to the requested type.
class EConvertError : public EQVError {
public:
    using EQVError::EQVError;
};

// An index or value outside its allowed range.
class ERangeError : public EQVError {
public:
    using EQVError::EQVError;
};

// Integer arithmetic that would wrap.
class EOverflowError : public EQVError {
public:
    using EQVError::EQVError;
};

// A file that cannot be read or written.
class EInOutError : public EQVError {
public:
    using EQVError::EQVError;
};

// A broken invariant (see QV_ASSERT).
class EAssertionFailed : public EQVError {
public:
    using EQVError::EQVError;
};

} // namespace qv
