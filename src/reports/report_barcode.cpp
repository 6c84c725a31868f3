#include "reports/report_barcode.h"

#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "plan/guest.h"
#include "plan/seat.h"
#include "reports/report_template.h"

#include <kainjow/mustache.hpp>
#include <zint.h>

#include <algorithm>

namespace qv {

namespace {

QString Guid36(const QUuid& guid) {
    return guid.toString(QUuid::WithoutBraces).toLower();
}

} // namespace

struct TBarcodeTemplate::TImpl {
    explicit TImpl(const std::string& text) : Template(text) {}
    kainjow::mustache::mustache Template;
};

int MustacheSectionDepth(const QString& text, int limit) {
    // Reads tags as the template library does: "{{{" opens a tag up to "}}}" while the
    // delimiters are braces, "{{=<% %>=}}" sets new delimiters.
    QString open = QStringLiteral("{{");
    QString close = QStringLiteral("}}");
    int depth = 0;
    int deepest = 0;
    qsizetype pos = 0;
    while (deepest <= limit) {
        const qsizetype start = text.indexOf(open, pos);
        if (start < 0) break;
        qsizetype inner = start + open.size();
        const bool braces = open == QLatin1String("{{") && close == QLatin1String("}}");
        const bool triple = braces && inner < text.size() && text.at(inner) == u'{';
        const QString end = triple ? QStringLiteral("}}}") : close;
        if (triple) ++inner;
        const qsizetype stop = text.indexOf(end, inner);
        if (stop < 0) break;
        const QString contents = text.mid(inner, stop - inner).trimmed();
        pos = stop + end.size();
        if (triple || contents.isEmpty()) continue;
        const QChar kind = contents.at(0);
        if (kind == u'=') {
            if (contents.size() < 5 || !contents.endsWith(u'=')) break; // the library refuses it
            const QStringList delimiters = contents.mid(1, contents.size() - 2).split(u' ', Qt::SkipEmptyParts);
            if (delimiters.size() != 2) break;
            open = delimiters[0];
            close = delimiters[1];
        } else if (kind == u'#' || kind == u'^') {
            deepest = std::max(deepest, ++depth);
        } else if (kind == u'/' && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

TBarcodeTemplate::TBarcodeTemplate(const QString& text) {
    if (MustacheSectionDepth(text, report::MaxTemplateDepth) > report::MaxTemplateDepth) {
        FError = QStringLiteral("sections are nested deeper than %1 levels").arg(report::MaxTemplateDepth);
        FImpl = std::make_unique<TImpl>(std::string());
        return;
    }
    FImpl = std::make_unique<TImpl>(text.toStdString());
    if (!FImpl->Template.is_valid()) FError = QString::fromStdString(FImpl->Template.error_message());
}

TBarcodeTemplate::~TBarcodeTemplate() = default;

QString TBarcodeTemplate::Render(const std::map<QString, QString>& values, bool escapeHtml) const {
    if (!FError.isEmpty()) return QString();
    if (escapeHtml)
        FImpl->Template.set_custom_escape(kainjow::mustache::html_escape<std::string>);
    else
        FImpl->Template.set_custom_escape([](const std::string& text) { return text; });
    kainjow::mustache::data context;
    for (const auto& [name, value] : values) context.set(name.toStdString(), value.toStdString());
    try {
        return QString::fromStdString(FImpl->Template.render(context));
    } catch (const std::exception&) {
        return QString();
    }
}

std::map<QString, QString> BarcodeValues(const TQV_Guest& guest) {
    std::map<QString, QString> values;
    std::unique_ptr<TGenericDataSet> record;
    guest.GetDBData(record);
    if (record)
        for (const QString& field : record->GetFieldList())
            values[field.toLower()] = record->GetField(field);
    values[QStringLiteral("guestid")] = Guid36(guest.EGUID());
    const TQV_Event* event = guest.Event();
    values[QStringLiteral("eventid")] = Guid36(event != nullptr ? event->EEventID() : QUuid());
    if (const TQV_Seat* seat = guest.GetSeat()) {
        values[QStringLiteral("seatid")] = Guid36(seat->EGUID());
        values[QStringLiteral("tableid")] = guest.GetFieldValue(QStringLiteral("TABLEID"));
        values[QStringLiteral("seatnumber")] = guest.GetFieldValue(QStringLiteral("SEATNUMBER"));
    }
    return values;
}

QString QRCodeSvg(const QString& text, int width, int height, QString* error) {
    QString svg;
    zint_symbol* symbol = ZBarcode_Create();
    if (symbol == nullptr) {
        if (error != nullptr) *error = QStringLiteral("out of memory");
        return svg;
    }
    symbol->symbology = BARCODE_QRCODE;
    symbol->option_1 = 2; // error correction level M
    symbol->input_mode = UNICODE_MODE;
    symbol->scale = 1.0f; // modules of width 2.0
    const QByteArray utf8 = text.toUtf8();
    const int encoded = ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(utf8.constData()),
                                        int(utf8.size()));
    if (encoded < ZINT_ERROR && ZBarcode_Buffer_Vector(symbol, 0) < ZINT_ERROR &&
        symbol->vector != nullptr) {
        const zint_vector* v = symbol->vector;
        svg += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" "
                              "x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %3 %4\">")
                   .arg(width)
                   .arg(height)
                   .arg(double(v->width))
                   .arg(double(v->height));
        svg += QStringLiteral("<rect x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" fill=\"#FFFFFF\"/>")
                   .arg(double(v->width))
                   .arg(double(v->height));
        svg += QStringLiteral("<path fill=\"#000000\" d=\"");
        for (const zint_vector_rect* r = v->rectangles; r != nullptr; r = r->next)
            svg += QStringLiteral("M%1 %2h%3v%4h-%3Z")
                       .arg(double(r->x))
                       .arg(double(r->y))
                       .arg(double(r->width))
                       .arg(double(r->height));
        svg += QStringLiteral("\"/></svg>");
    } else if (error != nullptr) {
        *error = QString::fromUtf8(symbol->errtxt);
    }
    ZBarcode_Delete(symbol);
    return svg;
}

} // namespace qv
