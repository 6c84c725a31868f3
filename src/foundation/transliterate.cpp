/*
 * Runs text through one ICU transliterator that all calls share. The lock is held for the whole
 * call, so GetLatinAscii, which expects it, and the use of its pointer stay with one thread at a
 * time. The result is copied out before the lock goes.
 */
#include "foundation/transliterate.h"

#include <QMutex>
#include <QMutexLocker>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace qv {

namespace {

QMutex TranslitLock;
std::unique_ptr<icu::Transliterator> LatinAscii; // guarded by TranslitLock

icu::Transliterator* GetLatinAscii() {
    if (!LatinAscii) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
            icu::UnicodeString(u"Latin-ASCII"), UTRANS_FORWARD, status));
        if (U_SUCCESS(status) && t) LatinAscii = std::move(t);
    }
    return LatinAscii.get();
}

} // namespace

QString TransliterateToAscii(const QString& text) {
    // A transliterator is not safe for concurrent use; callers may come from any thread.
    QMutexLocker lock(&TranslitLock);
    const icu::Transliterator* translit = GetLatinAscii();
    if (!translit) return QString();
    // Both sides hold UTF-16 units, so they are taken over as they are, without a conversion.
    icu::UnicodeString s(reinterpret_cast<const UChar*>(text.utf16()),
                         static_cast<int32_t>(text.size()));
    translit->transliterate(s);
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

} // namespace qv
