#include "reports/report_barcode.h"

#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "foundation/logger.h"
#include "foundation/localization.h"
#include "plan/guest.h"
#include "plan/seat.h"
#include "reports/report_template.h"

#include <kainjow/mustache.hpp>
#include <zint.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace qv {

namespace {

QString Guid36(const QUuid& guid) {
    return guid.toString(QUuid::WithoutBraces).toLower();
}

// The text of a run would pass its bound.
struct TRunTooLarge {};

// The values of a run. A partial ("{{>name}}") finds none: a guest's value is never read as a
// template of its own (it would escape the checks a template passes, and one naming itself
// would never end). Every value looked up counts against the run's bound, as often as it is
// looked up and as long as escaping may make it: the values are texts, so a section is written
// at most once, and the text written is never longer than the template and the values counted.
class TRunValues : public kainjow::mustache::context<std::string> {
public:
    TRunValues(const kainjow::mustache::data* values, qint64 budget, qint64 growth)
        : context(values), FBudget(budget), FGrowth(growth) {}
    const kainjow::mustache::data* get(const std::string& name) const override {
        const kainjow::mustache::data* value = context::get(name);
        if (value != nullptr && value->is_string()) {
            FBudget -= qint64(value->string_value().size()) * FGrowth;
            if (FBudget < 0) throw TRunTooLarge();
        }
        return value;
    }
    const kainjow::mustache::data* get_partial(const std::string&) const override { return nullptr; }

private:
    mutable qint64 FBudget;
    qint64 FGrowth;
};

} // namespace

QString MustacheErrorText(const std::string& error, const std::string& utf8) {
    // The library names a place by its byte offset in the text; a planner reads lines.
    const auto lineAt = [&utf8](const std::string& offset) {
        const size_t at = std::min<size_t>(std::strtoull(offset.c_str(), nullptr, 10), utf8.size());
        return qint64(std::count(utf8.begin(), utf8.begin() + qint64(at), '\n')) + 1;
    };
    const auto text = [](const char* key, const char* english) {
        return LocalizeString(QStringLiteral("PROMPT_TEXTS"), QLatin1String(key), QLatin1String(english));
    };
    static const std::regex unclosedTag(R"(Unclosed tag at (\d+))");
    static const std::regex badDelimiters(R"(Invalid set delimiter tag at (\d+))");
    static const std::regex unopened(R"re(Unopened section "(.*)" at (\d+))re");
    static const std::regex unclosed(R"re(Unclosed section "(.*)" at (\d+))re");
    std::smatch m;
    if (std::regex_match(error, m, unclosedTag))
        return FormatText(text("TEMPLATE_UNCLOSED_TAG", "a placeholder in line %d is not closed"), {lineAt(m[1])});
    if (std::regex_match(error, m, badDelimiters))
        return FormatText(text("TEMPLATE_BAD_DELIMITERS", "the change of the placeholder marks in line %d cannot be read"),
                          {lineAt(m[1])});
    if (std::regex_match(error, m, unopened))
        return FormatText(text("TEMPLATE_UNOPENED_SECTION", "the section \"%s\" is closed in line %d but never opened"),
                          {QString::fromStdString(m[1]), lineAt(m[2])});
    if (std::regex_match(error, m, unclosed))
        return FormatText(text("TEMPLATE_UNCLOSED_SECTION", "the section \"%s\" that begins in line %d is not closed"),
                          {QString::fromStdString(m[1]), lineAt(m[2])});
    return QString::fromStdString(error);
}

struct TBarcodeTemplate::TImpl {
    explicit TImpl(const std::string& text) : Template(text) {}
    kainjow::mustache::mustache Template;
};

namespace {

bool IsDefaultDelimiters(const std::string& open, const std::string& close) {
    return open == "{{" && close == "}}";
}

// The library's whitespace test of tag contents and delimiters, on the same bytes: a tag's
// contents are trimmed by it and nothing else (not by Unicode's notion of spaces).
std::string LibraryTrim(const std::string& text) {
    return kainjow::mustache::trim(text);
}

// A set-delimiter tag ("=<% %>=") as the library reads it: false where it refuses the tag.
bool ReadDelimiters(const std::string& contents, std::string& open, std::string& close) {
    if (contents.size() < 5 || contents.back() != '=') return false;
    const std::string inner = LibraryTrim(contents.substr(1, contents.size() - 2));
    const size_t space = inner.find(' ');
    if (space == std::string::npos) return false;
    const size_t second = inner.find_first_not_of(' ', space + 1);
    if (second == std::string::npos) return false;
    const std::string begin = inner.substr(0, space);
    const std::string end = inner.substr(second);
    for (const std::string* d : {&begin, &end})
        for (const char ch : *d)
            if (ch == '=' || std::isspace(ch)) return false; // as the library tests them
    open = begin;
    close = end;
    return true;
}

// The parts the library keeps of the plain text between two tags: each blank, tab and line
// break alone, and each run of other characters.
qint64 TextComponents(const std::string& text, size_t from, size_t to) {
    qint64 parts = 0;
    bool inRun = false;
    for (size_t i = from; i < to; ++i) {
        const char ch = text[i];
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
            if (inRun) ++parts;
            inRun = false;
            if (ch == '\r' && i + 1 < to && text[i + 1] == '\n') ++i;
            ++parts;
        } else {
            inRun = true;
        }
    }
    return parts + (inRun ? 1 : 0);
}

} // namespace

TMustacheShape MustacheShape(const std::string& text, int limit) {
    TMustacheShape shape;
    std::string open = "{{";
    std::string close = "}}";
    // The sections open at the reading position: name and where their text starts.
    struct TOpen {
        std::string Name;
        size_t Tag;
        size_t Body;
    };
    std::vector<TOpen> openSections;
    // The first section, by the place of its start tag, that the library finds without its own
    // end tag.
    size_t unclosedAt = std::string::npos;
    std::string unclosedName;
    const auto unclosed = [&](const TOpen& section) {
        if (section.Tag < unclosedAt) {
            unclosedAt = section.Tag;
            unclosedName = section.Name;
        }
    };
    // The library's own words for a text it refuses.
    const auto refuse = [&](const char* what, size_t at) {
        shape.Error = std::string(what) + " at " + std::to_string(at);
        return shape;
    };
    const auto refuseSection = [&](const char* what, const std::string& name, size_t at) {
        shape.Error = std::string(what) + " \"" + name + "\" at " + std::to_string(at);
        return shape;
    };
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = text.find(open, pos);
        shape.Components += TextComponents(text, pos, start == std::string::npos ? text.size() : start);
        if (start == std::string::npos) break;
        size_t inner = start + open.size();
        const bool triple = IsDefaultDelimiters(open, close) && start != text.size() - 2 && text.at(inner) == open.at(0);
        const std::string end = triple ? std::string("}}}") : close;
        if (triple) ++inner;
        const size_t stop = text.find(end, inner);
        if (stop == std::string::npos) return refuse("Unclosed tag", start);
        const std::string contents = LibraryTrim(text.substr(inner, stop - inner));
        ++shape.Components;
        pos = stop + end.size();
        if (!contents.empty() && contents[0] == '=') {
            if (!ReadDelimiters(contents, open, close)) return refuse("Invalid set delimiter tag", start);
            continue;
        }
        if (triple || contents.empty()) continue;
        const char kind = contents[0];
        if (kind == '#' || kind == '^') {
            openSections.push_back({LibraryTrim(contents.substr(1)), start, pos});
            shape.Depth = std::max(shape.Depth, int(openSections.size()));
            if (shape.Depth > limit) return shape;
        } else if (kind == '/') {
            if (openSections.empty()) return refuseSection("Unopened section", LibraryTrim(contents.substr(1)), start);
            const TOpen& section = openSections.back();
            shape.SectionBytes += qint64(start - section.Body);
            if (LibraryTrim(contents.substr(1)) != section.Name) unclosed(section);
            openSections.pop_back();
        }
    }
    for (const TOpen& section : openSections) unclosed(section);
    if (unclosedAt != std::string::npos) return refuseSection("Unclosed section", unclosedName, unclosedAt);
    return shape;
}

qint64 TMustacheShape::ParseBytes(qint64 textBytes) const {
    // The text is held twice while it is read, each part takes a node in its parent's list
    // (whose capacity doubles), and each section keeps a copy of its text.
    constexpr qint64 kPerComponent = 3 * 136 + 16;
    return 2 * textBytes + Components * kPerComponent + SectionBytes;
}

int MustacheSectionDepth(const QString& text, int limit) {
    return MustacheShape(text.toStdString(), limit).Depth;
}

TBarcodeTemplate::TBarcodeTemplate(const QString& text) {
    const std::string utf8 = text.toStdString();
    const TMustacheShape shape = MustacheShape(utf8, report::MaxTemplateDepth);
    if (shape.Depth > report::MaxTemplateDepth) {
        FError = FormatText(LocalizeString(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("TEMPLATE_SECTIONS_TOO_DEEP"),
                                           QStringLiteral("sections are nested deeper than %d levels")),
                            {int(report::MaxTemplateDepth)});
        FImpl = std::make_unique<TImpl>(std::string());
        return;
    }
    if (shape.ParseBytes(qint64(utf8.size())) > kMaxMustacheParseBytes) {
        FError = FormatText(LocalizeString(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("TEMPLATE_TOO_LARGE_TO_READ"),
                                           QStringLiteral("reading it would take more than %d MB of memory")),
                            {qint64(kMaxMustacheParseBytes / (1024 * 1024))});
        FImpl = std::make_unique<TImpl>(std::string());
        return;
    }
    FImpl = std::make_unique<TImpl>(utf8);
    FTextBytes = qint64(utf8.size());
    if (!FImpl->Template.is_valid()) FError = MustacheErrorText(FImpl->Template.error_message(), utf8);
}

TBarcodeTemplate::~TBarcodeTemplate() = default;

QString TBarcodeTemplate::Render(const std::map<QString, QString>& values, bool escapeHtml) const {
    if (!FError.isEmpty()) return QString();
    if (escapeHtml)
        FImpl->Template.set_custom_escape(kainjow::mustache::html_escape<std::string>);
    else
        FImpl->Template.set_custom_escape([](const std::string& text) { return text; });
    try {
        kainjow::mustache::data context;
        for (const auto& [name, value] : values) context.set(name.toStdString(), value.toStdString());
        // HTML escaping makes a character at most six ("&quot;").
        TRunValues runValues(&context, kMaxRenderedTextBytes - FTextBytes, escapeHtml ? 6 : 1);
        std::ostringstream out;
        FImpl->Template.render(runValues, out);
        if (!FImpl->Template.is_valid()) throw ETemplateRenderError(QString::fromStdString(FImpl->Template.error_message()));
        return QString::fromStdString(out.str());
    } catch (const TRunTooLarge&) {
        throw ETemplateRenderError(FormatText(
            LocalizeString(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("TEMPLATE_RENDERED_TOO_LARGE"),
                           QStringLiteral("the text would be larger than %d MB")),
            {qint64(kMaxRenderedTextBytes / (1024 * 1024))}));
    } catch (const std::bad_alloc&) {
        throw ETemplateRenderError(LocalizeString(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("TEMPLATE_RENDER_NO_MEMORY"),
                                                  QStringLiteral("there is not enough memory to write it")));
    } catch (const ETemplateRenderError&) {
        throw;
    } catch (const std::exception& e) {
        throw ETemplateRenderError(QString::fromUtf8(e.what()));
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

int EncodeQRCode(zint_symbol* symbol, const QString& text, int minversion) {
    symbol->symbology = BARCODE_QRCODE;
    symbol->option_1 = 2; // error correction level M
    symbol->option_2 = minversion > 1 ? minversion : 0;
    symbol->input_mode = UNICODE_MODE;
    const QByteArray utf8 = text.toUtf8();
    const auto encode = [&] {
        return ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()));
    };
    int encoded = encode();
    if (encoded == ZINT_ERROR_TOO_LONG && symbol->option_2 != 0) {
        // Longer than the smallest version holds: the version the text needs.
        ZBarcode_Clear(symbol);
        symbol->option_2 = 0;
        encoded = encode();
    }
    return encoded;
}

QString QRCodeSvg(const QString& text, int width, int height, QString* error) {
    QString svg;
    zint_symbol* symbol = ZBarcode_Create();
    if (symbol == nullptr) {
        if (error != nullptr) *error = QStringLiteral("out of memory");
        return svg;
    }
    symbol->scale = 1.0f; // modules of width 2.0
    const int encoded = EncodeQRCode(symbol, text);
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
