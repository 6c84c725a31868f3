/*
 * Turns plan and budget templates, which are XML, into dynamic-form markup or report markup, and
 * lists the templates on disk with their descriptions. The walker makes one pass with a stream
 * reader, gathers the text between tags and hands start tags, text and end tags to the generator,
 * which appends to its output string. No tree is built: an item is held from its start tag until
 * its end tag, and flags mark the stretches to copy or leave out. Group id, column and flags live
 * in the generator object, so the Generate methods call Reset before walking.
 */
#include "eventdata/event_plan.h"

#include "eventdata/form_program.h"
#include "foundation/checked_file.h"
#include "foundation/comma_text.h"
#include "foundation/ini_file.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/text_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>

namespace qv {

namespace {

// The largest template read (bytes).
constexpr qint64 kMaxTemplateSize = 16ll * 1024 * 1024;
// The vertical step of one extra label line, in the units of VERT_SPACE: two extra lines take 2 *
// 16 = 32.
constexpr int kExtraLineHeight = 16;
// Added to the x of a CHECK field for the further lines of its label: a field at 130 has them at
// 150.
constexpr int kCheckIndent = 20;
// WriteText applies this before an "item-text" and takes it back afterwards, so the rest of the
// row keeps its height.
constexpr int kItemTextLowering = 3;

QString Esc(const QString& text) {
    return XMLEscapeText(text);
}

// Any result but Read counts as failure and leaves text untouched; the error text is dropped, so
// callers learn only that there is no template.
bool ReadTemplate(const QString& path, QString& text) {
    if (path.isEmpty()) return false;
    QByteArray bytes;
    QString error;
    if (ReadRegularFile(path, kMaxTemplateSize, bytes, error) != TFileReadResult::Read) return false;
    text = DecodePlanTemplate(bytes);
    return true;
}

// Opened by the constructor of each generator, which copies what it needs; the file object does
// not outlive the constructor.
std::unique_ptr<TUTF8IniFile> PlanSettings() {
    return std::make_unique<TUTF8IniFile>(GetConfigFilePath(QStringLiteral("qvplan.ini")));
}

} // namespace

QString PlanTemplateFolder() {
    return GetConfigFilePath(QStringLiteral("plans"));
}

// An empty name gives an empty path, which the callers' isFile check then turns down. An absolute
// name is used as it is, so a template may also lie outside the plans folder.
QString PlanTemplatePath(const QString& plan) {
    if (plan.isEmpty()) return QString();
    if (QFileInfo(plan).isAbsolute()) return plan;
    return ResolvePathCase(JoinPath(PlanTemplateFolder(), plan));
}

// The choice is made on the raw bytes, before parsing, because the XML reader is given text that
// is already decoded. The search is exact, capitals and double quotes included, and covers the
// whole file.
QString DecodePlanTemplate(const QByteArray& bytes) {
    if (bytes.contains("encoding=\"UTF-8\"")) return QString::fromUtf8(bytes);
    return DecodeWindows1252(bytes);
}

// ---- Description ---------------------------------------------------------------------------

QString GetPlanDescription(const QString& filename) {
    QString text;
    if (!QFileInfo(filename).isFile() || !ReadTemplate(filename, text)) return QString();
    QXmlStreamReader xml(text);
    QString description;
    while (!xml.atEnd()) {
        xml.readNext();
        // Each further "plan-items" overwrites the description, and one without the attribute
        // empties it again.
        if (xml.isStartElement() && xml.name() == QLatin1String("plan-items"))
            description = xml.attributes().value(QStringLiteral("description")).toString();
    }
    // The reader stops at a fault, so a description found before it is dropped too: a template
    // that does not parse counts as having none.
    return xml.hasError() ? QString() : description;
}

// A template that cannot be parsed stays in the list under its file name, since GetPlanDescription
// returns an empty text for it.
QString ScanPlanTemplates(const QString& extension) {
    QDir dir(PlanTemplateFolder());
    QStringList entries;
    QStringList files = dir.entryList({QStringLiteral("*.") + extension}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& file : std::as_const(files)) {
        // Compares what follows the last dot, without regard to case, so "A.PLAN" is kept for the
        // extension "plan".
        if (QFileInfo(file).suffix().compare(extension, Qt::CaseInsensitive) != 0) continue;
        const QString description = GetPlanDescription(dir.filePath(file));
        // "party.plan" described as "Summer party" becomes "party.plan|Summer party"; without a
        // description it becomes "party.plan|party.plan".
        entries.append(file + u'|' + (description.isEmpty() ? file : description));
    }
    return ListToCommaText(entries);
}

void ScanForPlans(TGenericDataSet& data) {
    data.SetField(QStringLiteral("SYS_AVAILABLE_PLANS"), ScanPlanTemplates(QStringLiteral("plan")));
}

void ScanForBudgets(TGenericDataSet& data) {
    data.SetField(QStringLiteral("SYS_AVAILABLE_BUDGETS"), ScanPlanTemplates(QStringLiteral("budget")));
}

// ---- Walking a template ----------------------------------------------------------------------

bool TPlanTemplateWalker::Is(const QString& name, const char* what) {
    // Element and attribute names and field types are all matched through here, so a template may
    // write "Item" or "ITEM" for "item".
    return name.compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
}

// The first match wins. A missing attribute and an empty one both give an empty text, so callers
// cannot tell them apart.
QString TPlanTemplateWalker::Attribute(const QList<TAttribute>& attributes, const char* name) {
    for (const TAttribute& a : attributes)
        if (Is(a.Name, name)) return a.Value;
    return QString();
}

// With the group id "Bar", an id of "_Wine" is written as "Bar_Wine", while "Wine" stays as it is.
// The text ends in a blank, which lets WriteField put its own attributes straight after it.
QString TPlanTemplateWalker::AttributeText(const QList<TAttribute>& attributes, bool prefixUpdateField) const {
    QString text;
    for (const TAttribute& a : attributes) {
        QString value = a.Value;
        if ((Is(a.Name, "id") || (prefixUpdateField && Is(a.Name, "update-field"))) && value.startsWith(u'_'))
            value = FTopLevelID + value;
        text += a.Name + QStringLiteral("=\"") + Esc(value) + QStringLiteral("\" ");
    }
    return text;
}

// True means that the file was read, not that it was well-formed: after a fault the output holds
// what was written up to there.
bool TPlanTemplateWalker::WalkFile(const QString& plan) {
    const QString path = PlanTemplatePath(plan);
    QString text;
    if (!QFileInfo(path).isFile() || !ReadTemplate(path, text)) return false;
    WalkText(text, path);
    return true;
}

// Clears the buffer before the call, so the same text cannot be delivered twice. Runs at every
// start and end tag, which keeps text in order with the elements around it.
void TPlanTemplateWalker::FlushChars() {
    if (FPendingChars.isEmpty()) return;
    const QString text = FPendingChars;
    FPendingChars.clear();
    CharData(text);
}

// The name serves the log entry alone. Text is collected until the next tag because the reader may
// deliver one run in several parts, for example around a comment or a CDATA section; handed on
// singly, the parts would become separate label lines in the form.
void TPlanTemplateWalker::WalkText(const QString& text, const QString& name) {
    QXmlStreamReader xml(text);
    FPendingChars.clear();
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            FlushChars();
            QList<TAttribute> attributes;
            // Qualified names keep a namespace prefix, so copied elements and attributes come out
            // as the template wrote them.
            for (const QXmlStreamAttribute& a : xml.attributes())
                attributes.append({a.qualifiedName().toString(), a.value().toString()});
            StartElement(xml.qualifiedName().toString(), attributes);
            break;
        }
        case QXmlStreamReader::EndElement:
            FlushChars();
            EndElement(xml.qualifiedName().toString());
            break;
        case QXmlStreamReader::Characters:
            FPendingChars += xml.text();
            break;
        default:
            break;
        }
    }
    // Text still pending when the walk breaks off at a fault is delivered here.
    FlushChars();
    if (xml.hasError())
        TQVLogger::Log(QStringLiteral("PLAN_TEMPLATE_UNREADABLE"),
                       {QDir::toNativeSeparators(name), qint64(xml.lineNumber()), xml.errorString()});
}

// ---- Form generator --------------------------------------------------------------------------

TPlanFormGenerator::TPlanFormGenerator() {
    // The defaults are read once and kept apart from the current columns, because a template's
    // "form-columns" replaces the latter. Reset comes last, as it copies the defaults just loaded.
    std::unique_ptr<TUTF8IniFile> ini = PlanSettings();
    const QString section = QStringLiteral("PlanFormGen Columns");
    const int defaults[] = {20, 130, 240};
    for (int n = 1; n <= 3; ++n) {
        FDefaultStarts.append(ini->ReadInteger(section, QStringLiteral("formcol%1_x").arg(n), defaults[n - 1]));
        FDefaultWidths.append(ini->ReadInteger(section, QStringLiteral("formcol%1_w").arg(n), 100));
    }
    Reset();
}

void TPlanFormGenerator::Reset() {
    FOutput.clear();
    FTopLevelID.clear();
    FColumn = 0;
    // Undoes the column layout of a template walked before; without this its columns would carry
    // over to the next one.
    FColumnStarts = FDefaultStarts;
    FColumnWidths = FDefaultWidths;
    FCurrentFormField.reset();
    FCurrentFormText.reset();
    FCurrentLineAddHeight = 0;
    FReportPassthrough = FFormPassthrough = FIgnore = false;
}

QString TPlanFormGenerator::GenerateForm(const QString& plan) {
    Reset();
    // "None" and a blank name mean that no plan was chosen, so the plans folder is not searched
    // for them.
    if (plan.trimmed().isEmpty() || plan.trimmed().compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) return QString();
    if (!WalkFile(plan)) return QString();
    return FOutput;
}

QString TPlanFormGenerator::GenerateFormFromText(const QString& text) {
    Reset();
    WalkText(text, QStringLiteral("plan"));
    return FOutput;
}

void TPlanFormGenerator::Line(const QString& text) {
    FOutput += text;
    FOutput += u'\n';
}

// The first piece that is not blank becomes the label and later ones its extra lines. "Guests", a
// "form-br" and "adults" inside an item give the label "Guests" and one extra line "adults",
// because the tag splits the text.
void TPlanFormGenerator::AddLabelPiece(TLabelled& target, const QString& text) {
    const QString piece = text.trimmed();
    if (piece.isEmpty()) return;
    if (!target.HasLabel) {
        target.Description = piece;
        target.HasLabel = true;
    } else {
        target.AdditionalDescLines.append(piece);
    }
}

// The order of the tests matters: left-out stretches first, then "qv-form" text, which is copied
// even if it is blank, then the label of an open item or text. What remains goes straight to the
// output.
void TPlanFormGenerator::CharData(const QString& text) {
    if (FReportPassthrough || FIgnore) return;
    if (FFormPassthrough) {
        FOutput += Esc(text);
        return;
    }
    if (FCurrentFormField) {
        AddLabelPiece(*FCurrentFormField, text);
        return;
    }
    if (FCurrentFormText) {
        AddLabelPiece(*FCurrentFormText, text);
        return;
    }
    FOutput += Esc(text);
}

void TPlanFormGenerator::StartElement(const QString& name, const QList<TAttribute>& attributes) {
    if (FReportPassthrough || FIgnore) return;
    const QString attrs = AttributeText(attributes, true);
    // Past the last column x is -1, which makes the writers leave out the POSITION element, and
    // the width is 100. With the three default columns this applies from the fourth item of a row
    // on.
    auto columnX = [this] { return FColumn < FColumnStarts.size() ? FColumnStarts.at(FColumn) : -1; };
    auto columnW = [this] { return FColumn < FColumnWidths.size() ? FColumnWidths.at(FColumn) : 100; };
    if (Is(name, "plan-items")) {
        Line(QStringLiteral("<form-pages>"));
    } else if (Is(name, "plan-title")) {
        Line(QStringLiteral("<form-title>"));
    } else if (Is(name, "item-group")) {
        Line(QStringLiteral("<page ") + attrs + u'>');
        // Set after attrs was built, so the new id is put in front of the ids that follow, not of
        // the group's own.
        FTopLevelID = Attribute(attributes, "id");
        FColumn = 0;
    } else if (Is(name, "line") || Is(name, "headerline") || Is(name, "doc-columns") || Is(name, "doc-column") ||
               Is(name, "form-br")) {
        // Lines end at their end tag; the document's columns and breaks are the report's.
    } else if (Is(name, "item")) {
        // Position and width are taken at the start tag, but the field is written at the end tag,
        // when its label is complete.
        TLabelled field;
        field.Type = Attribute(attributes, "type");
        field.Attributes = attrs;
        field.Position_X = columnX();
        field.FieldWidth = columnW();
        FCurrentFormField = field;
    } else if (Is(name, "text") || Is(name, "item-text")) {
        TLabelled label;
        label.Attributes = attrs;
        label.Position_X = columnX();
        label.VertAdjust = Is(name, "item-text") ? kItemTextLowering : 0;
        FCurrentFormText = label;
    } else if (Is(name, "form-columns")) {
        // Drops the current layout, defaults included. If no "form-column" follows, items get no
        // POSITION and the width 100.
        FColumnStarts.clear();
        FColumnWidths.clear();
    } else if (Is(name, "form-column")) {
        // Both lists grow by one entry together, since they share the index FColumn. A missing or
        // unreadable x becomes -1 (no POSITION) and such a width 100: a column with just x="30"
        // gives 30 and 100.
        bool ok = false;
        const int x = Attribute(attributes, "x").trimmed().toInt(&ok);
        FColumnStarts.append(ok ? x : -1);
        const int w = Attribute(attributes, "width").trimmed().toInt(&ok);
        FColumnWidths.append(ok ? w : 100);
    } else if (Is(name, "qv-form")) {
        FFormPassthrough = true;
    } else if (Is(name, "qv-report")) {
        FReportPassthrough = true;
    } else if (Is(name, "form-hidden")) {
        FIgnore = true;
    } else {
        // The reader reports an empty element as a start and an end, so it comes out as a pair of
        // tags.
        Line(u'<' + name + u' ' + attrs + u'>');
    }
}

// Mirrors the flags set in StartElement. While one is set, its own end tag clears it without
// writing anything; other end tags are dropped, or copied within "qv-form".
void TPlanFormGenerator::EndElement(const QString& name) {
    if (FIgnore) {
        if (Is(name, "form-hidden")) FIgnore = false;
        return;
    }
    if (FReportPassthrough) {
        if (Is(name, "qv-report")) FReportPassthrough = false;
        return;
    }
    if (FFormPassthrough) {
        if (Is(name, "qv-form")) FFormPassthrough = false;
        else Line(QStringLiteral("</") + name + u'>');
        return;
    }
    if (Is(name, "plan-items")) {
        Line(QStringLiteral("</form-pages>"));
    } else if (Is(name, "plan-title")) {
        Line(QStringLiteral("</form-title>"));
    } else if (Is(name, "item-group")) {
        Line(QStringLiteral("</page>"));
        FColumn = 0;
    } else if (Is(name, "line") || Is(name, "headerline")) {
        EndLine();
    } else if (Is(name, "item")) {
        // Written before the column moves on. Items and texts both take up one column of the row.
        if (FCurrentFormField) WriteField(*FCurrentFormField);
        FCurrentFormField.reset();
        ++FColumn;
    } else if (Is(name, "text") || Is(name, "item-text")) {
        if (FCurrentFormText) WriteText(*FCurrentFormText);
        FCurrentFormText.reset();
        ++FColumn;
    } else if (Is(name, "form-columns") || Is(name, "form-column") || Is(name, "doc-columns") ||
               Is(name, "doc-column") || Is(name, "form-br")) {
    } else {
        Line(QStringLiteral("</") + name + u'>');
    }
}

// Each extra line is placed at the x of its label and 16 further down, then the total is taken
// back so that the next field starts at the row's own height. Two extra lines write 16, 16 and
// -32.
void TPlanFormGenerator::WriteExtraLines(const TLabelled& target, int indent) {
    for (const QString& line : target.AdditionalDescLines) {
        if (target.Position_X >= 0) Line(QStringLiteral("<POSITION x=\"%1\"/>").arg(target.Position_X + indent));
        Line(QStringLiteral("<VERT_SPACE amount=\"%1\"/>").arg(kExtraLineHeight));
        Line(Esc(line));
    }
    const int total = int(target.AdditionalDescLines.size()) * kExtraLineHeight;
    if (total > 0) Line(QStringLiteral("<VERT_SPACE amount=\"%1\"/>").arg(-total));
    // Keeps the largest total of the row, not the sum, because the fields stand side by side: one
    // and two extra lines give 32.
    FCurrentLineAddHeight = std::max(FCurrentLineAddHeight, total);
}

// The label of a CHECK field begins with a blank, and its extra lines are indented by
// kCheckIndent. The template's own attributes, with the ids already completed, go in front of
// description and width.
void TPlanFormGenerator::WriteField(const TLabelled& field) {
    if (field.Position_X >= 0) Line(QStringLiteral("<POSITION x=\"%1\"/>").arg(field.Position_X));
    const bool check = Is(field.Type, "CHECK");
    const QString label = check ? u' ' + field.Description : field.Description;
    Line(QStringLiteral("<FIELD ") + field.Attributes + QStringLiteral("description=\"") + Esc(label) +
         QStringLiteral("\" width=\"%1\" />").arg(field.FieldWidth));
    WriteExtraLines(field, check ? kCheckIndent : 0);
}

// The extra lines lie between the two adjustments, so they are lowered together with the first
// line.
void TPlanFormGenerator::WriteText(const TLabelled& text) {
    if (text.Position_X >= 0) Line(QStringLiteral("<POSITION x=\"%1\"/>").arg(text.Position_X));
    if (text.VertAdjust) Line(QStringLiteral("<VERT_SPACE amount=\"%1\"/>").arg(text.VertAdjust));
    Line(Esc(text.Description));
    WriteExtraLines(text, 0);
    if (text.VertAdjust) Line(QStringLiteral("<VERT_SPACE amount=\"%1\"/>").arg(-text.VertAdjust));
}

// Makes up for the height WriteExtraLines took back: after the break the next row moves down by
// the tallest label's extra lines, such as 32 for two. The height is then cleared, or it would
// push down later rows too.
void TPlanFormGenerator::EndLine() {
    Line(QStringLiteral("<br/>"));
    if (FCurrentLineAddHeight > 0) {
        Line(QStringLiteral("<VERT_SPACE amount=\"%1\"/>").arg(FCurrentLineAddHeight));
        FCurrentLineAddHeight = 0;
    }
    FColumn = 0;
}

// ---- Report generator ------------------------------------------------------------------------

TPlanReportGenerator::TPlanReportGenerator() {
    std::unique_ptr<TUTF8IniFile> ini = PlanSettings();
    for (const auto& [section, map] : {std::pair{QStringLiteral("PlanReportGen StartTags"), &FStartTagMap},
                                       std::pair{QStringLiteral("PlanReportGen EndTags"), &FEndTagMap}}) {
        // Keys are stored in lower case because WriteStartMap and WriteEndMap look them up that
        // way.
        for (const QString& key : ini->ReadSection(section)) map->insert(key.toLower(), ini->ReadString(section, key, QString()));
    }
    Reset();
}

// The tag maps are left alone, so entries set by SetStartTag and SetEndTag hold for later reports
// as well.
void TPlanReportGenerator::Reset() {
    FOutput.clear();
    FTopLevelID.clear();
    FColumn = 0;
    FCurrentReportField.reset();
    FReportPassthrough = FFormPassthrough = FIgnore = false;
}

QString TPlanReportGenerator::GenerateReport(const QString& plan) {
    Reset();
    if (!WalkFile(plan)) return QString();
    return FOutput;
}

QString TPlanReportGenerator::GenerateReportFromText(const QString& text) {
    Reset();
    WalkText(text, QStringLiteral("plan"));
    return FOutput;
}

// An element without an entry writes nothing. The description is escaped here, while the
// attributes come from AttributeText already escaped; the markup of the entry itself is inserted
// as it stands.
void TPlanReportGenerator::WriteStartMap(const QString& key, const QString& description, const QString& attributes) {
    QString markup = FStartTagMap.value(key.toLower());
    if (markup.isEmpty()) return;
    markup.replace(QStringLiteral("%description%"), Esc(description), Qt::CaseInsensitive);
    markup.replace(QStringLiteral("%attributes%"), attributes, Qt::CaseInsensitive);
    FOutput += markup;
}

void TPlanReportGenerator::WriteEndMap(const QString& key) {
    FOutput += FEndTagMap.value(key.toLower());
}

void TPlanReportGenerator::CharData(const QString& text) {
    if (FIgnore || FFormPassthrough) return;
    if (FReportPassthrough) {
        FOutput += Esc(text);
        return;
    }
    // Blank text between the elements is dropped here, unlike in the form; within "qv-report" it
    // was copied above.
    if (text.trimmed().isEmpty()) return;
    // Pieces split by a tag are joined with one blank: "Guests", a "form-br" and "adults" become
    // "Guests adults", where the form makes two lines.
    if (FCurrentReportField) {
        QString& label = FCurrentReportField->Description;
        if (!label.isEmpty()) label += u' ';
        label += text.trimmed();
        return;
    }
    FOutput += Esc(text);
}

void TPlanReportGenerator::StartElement(const QString& name, const QList<TAttribute>& attributes) {
    if (FIgnore || FFormPassthrough) return;
    const QString attrs = AttributeText(attributes, false);
    // Elements are copied here without the tag maps, but a leading "_" of an id still gets the
    // group id.
    if (FReportPassthrough) {
        FOutput += u'<' + name + u' ' + attrs + u'>';
        return;
    }
    if (Is(name, "qv-report")) {
        FReportPassthrough = true;
    } else if (Is(name, "qv-form")) {
        FFormPassthrough = true;
    } else if (Is(name, "doc-hidden")) {
        FIgnore = true;
    } else if (Is(name, "form-columns") || Is(name, "form-column") || Is(name, "doc-columns") ||
               Is(name, "doc-column") || Is(name, "form-br") || Is(name, "GENERAL") || Is(name, "MARGINS")) {
    } else if (Is(name, "item-table")) {
        const QString style = Attribute(attributes, "style");
        // A style of "Wide" looks up "item-table:wide". There is no fall-back to the plain entry,
        // and the end tag looks up "item-table" whatever the style, so that end markup has to fit
        // every style.
        WriteStartMap(style.isEmpty() ? QStringLiteral("item-table") : QStringLiteral("item-table:") + style, QString(), QString());
        FColumn = 0;
    } else if (Is(name, "item-group")) {
        FTopLevelID = Attribute(attributes, "id");
        WriteStartMap(name, Attribute(attributes, "description"), attrs);
    } else if (Is(name, "item")) {
        // The description is empty because the label has not been read yet at the start tag.
        WriteStartMap(name, QString(), attrs);
        QString id = Attribute(attributes, "id");
        // The field needs the bare id besides the attribute text, so the prefix is applied again
        // by the same rule.
        if (id.startsWith(u'_')) id = FTopLevelID + id;
        FCurrentReportField = TReportField{id, Attribute(attributes, "type"), QString()};
    } else {
        if (Is(name, "line") || Is(name, "headerline")) FColumn = 0;
        WriteStartMap(name, QString(), attrs);
    }
}

void TPlanReportGenerator::EndElement(const QString& name) {
    if (FIgnore) {
        if (Is(name, "doc-hidden")) FIgnore = false;
        return;
    }
    if (FFormPassthrough) {
        if (Is(name, "qv-form")) FFormPassthrough = false;
        return;
    }
    if (FReportPassthrough) {
        if (Is(name, "qv-report")) FReportPassthrough = false;
        else FOutput += QStringLiteral("</") + name + u'>';
        return;
    }
    // Names the elements for which StartElement writes no markup; the two lists must agree, or an
    // end tag entry could write markup that was never begun.
    if (Is(name, "qv-report") || Is(name, "qv-form") || Is(name, "doc-hidden") || Is(name, "form-columns") ||
        Is(name, "form-column") || Is(name, "doc-columns") || Is(name, "doc-column") || Is(name, "form-br") ||
        Is(name, "GENERAL") || Is(name, "MARGINS"))
        return;
    if (Is(name, "item")) {
        // The cells go between the item's start markup and its end markup, so entries for "item"
        // can enclose them.
        if (FCurrentReportField) WriteField(*FCurrentReportField);
        FCurrentReportField.reset();
        WriteEndMap(name);
        ++FColumn;
        return;
    }
    WriteEndMap(name);
    if (Is(name, "text") || Is(name, "item-text") || Is(name, "doctext")) ++FColumn;
    if (Is(name, "item-table") || Is(name, "line") || Is(name, "headerline")) FColumn = 0;
}

// An item with a label prints the label, one without prints the value of its field. For id
// "Bar_Wine" the value comes from "EVENTPLAN.Bar_Wine".
void TPlanReportGenerator::WriteField(const TReportField& field) {
    const QString path = Esc(QStringLiteral("EVENTPLAN.") + field.ID);
    if (!field.Description.isEmpty()) {
        // A labelled CHECK gets a cell of its own before the label, with the checked image when
        // the field equals 1 and the unchecked one otherwise.
        if (Is(field.Type, "CHECK")) {
            const QString image = QStringLiteral("<IMAGE image-name=\"%1\" width=\"3mm\" height=\"3mm\" border-width-left=\"0pt\"/>");
            FOutput += QStringLiteral("<CELL><if select=\"@") + path + QStringLiteral("\" value=\"1\">") +
                       image.arg(QStringLiteral("checked.bmp")) + QStringLiteral("</if><if select=\"@") + path +
                       QStringLiteral("\" value=\"1\" operator=\"not\">") + image.arg(QStringLiteral("unchecked.bmp")) +
                       QStringLiteral("</if></CELL>");
        }
        FOutput += QStringLiteral("<CELL>") + Esc(field.Description) + QStringLiteral("</CELL>");
        return;
    }
    QString format;
    // Other types get no format attribute.
    if (Is(field.Type, "AMOUNT")) format = QStringLiteral("format=\"AMOUNT\" ");
    else if (Is(field.Type, "MONEY")) format = QStringLiteral("format=\"MONEY\" ");
    FOutput += QStringLiteral("<CELL><QV_FIELD ") + format + QStringLiteral("field-name=\"") + path +
               QStringLiteral("\"/><BR/></CELL>");
}

// Each request builds its own generator, so the column defaults are read anew and no state passes
// between forms.
void InstallPlanFormSource() {
    // The include reads a definition: the generated markup goes inside its root element.
    SetPlanFormSource([](const QString& plan) {
        const QString markup = TPlanFormGenerator().GenerateForm(plan);
        // Empty markup is passed on without a root element, so the caller can still tell that
        // there is no plan.
        return markup.isEmpty() ? markup : QStringLiteral("<form>\n") + markup + QStringLiteral("</form>\n");
    });
}

} // namespace qv
