// Card configuration documents: read into the collections, written back and read again; each
// layout's place-card template generated from a copy with its groups dissolved.

#include "fuzz_support.h"

#include "cards/card_config.h"
#include "cards/card_xml.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    TQV_CardFormats formats;
    TQV_CardLayouts layouts;
    try {
        ParseCardConfig(bytes, formats, layouts, size % 2 == 0, QStringLiteral("fuzz.qvc"));
        const QString text = CardConfigText(formats, layouts, true);
        TQV_CardFormats formats2;
        TQV_CardLayouts layouts2;
        ParseCardConfig(text.toUtf8(), formats2, layouts2, true, QStringLiteral("written.qvc"));
        for (TQV_CardLayout* l : layouts.LayoutList()) {
            TQV_CardLayout copy(nullptr);
            copy.SetCardLayout(l);
            copy.CardCanvas()->Ungroup();
            (void)copy.GetCardTemplate(true);
        }
    } catch (const ECardConfigError&) {
        // Refused documents are expected.
    }
    return 0;
}
