#include "reports/report_barcode.h"

#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "plan/guest.h"
#include "plan/seat.h"

#include <kainjow/mustache.hpp>
#include <zint.h>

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

TBarcodeTemplate::TBarcodeTemplate(const QString& text)
    : FImpl(std::make_unique<TImpl>(text.toStdString())) {}

TBarcodeTemplate::~TBarcodeTemplate() = default;

QString TBarcodeTemplate::Render(const std::map<QString, QString>& values, bool escapeHtml) const {
    if (!FImpl->Template.is_valid()) return QString();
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
