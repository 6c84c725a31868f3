#include "foundation/regex_utils.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <unordered_map>

namespace qv {

namespace {

// Compiled expressions by handle. Handles are never reused, so a stale handle cannot reach an
// expression compiled later.
struct TRegexRegistry {
    QMutex Lock;
    std::unordered_map<TRegexHandle, QRegularExpression> Expressions;
    TRegexHandle NextHandle = 1;
};

TRegexRegistry& Registry() {
    static TRegexRegistry registry;
    return registry;
}

} // namespace

TRegexHandle RegexCreate(const QString& pattern, int flags) {
    // Unicode-aware classes and case folding, as ICU expressions have them.
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (flags & rfCaseInsensitive) options |= QRegularExpression::CaseInsensitiveOption;
    if (flags & rfComments) options |= QRegularExpression::ExtendedPatternSyntaxOption;
    if (flags & rfMultiline) options |= QRegularExpression::MultilineOption;
    if (flags & rfDotAll) options |= QRegularExpression::DotMatchesEverythingOption;
    const QString source = (flags & rfLiteral) ? QRegularExpression::escape(pattern) : pattern;

    QRegularExpression re(source, options);
    if (!re.isValid()) return 0;
    re.optimize();

    TRegexRegistry& reg = Registry();
    QMutexLocker lock(&reg.Lock);
    const TRegexHandle handle = reg.NextHandle++;
    reg.Expressions.emplace(handle, std::move(re));
    return handle;
}

bool RegexMatch(TRegexHandle handle, const QString& text) {
    if (handle == 0) return false;
    TRegexRegistry& reg = Registry();
    QRegularExpression re;
    {
        QMutexLocker lock(&reg.Lock);
        const auto it = reg.Expressions.find(handle);
        if (it == reg.Expressions.end()) return false;
        re = it->second; // shared, cheap copy; matching runs outside the lock
    }
    return re.match(text).hasMatch();
}

void RegexFree(TRegexHandle handle) {
    if (handle == 0) return;
    TRegexRegistry& reg = Registry();
    QMutexLocker lock(&reg.Lock);
    reg.Expressions.erase(handle);
}

} // namespace qv
