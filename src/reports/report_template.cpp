/*
 * Turns the XML text of a report template into a tree of nodes and gives those nodes their basic
 * execution. The parser walks the XML once, hangs commands, text and collected markup under the
 * element open at that point, and hands the finished tree to its caller. A running node writes to
 * a layout sink through the document, which also decides whether the run goes on. Break and
 * continue travel as flags on the command whose children are running. Attribute values stay raw in
 * the tree until the element runs.
 */
#include "reports/report_template.h"

#include "foundation/logger.h"
#include "foundation/localization.h"
#include "reports/report_document.h"
#include "reports/report_values.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace qv::report {

namespace {

bool Same(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Markup text with &, <, > and " written as entities, so that collected XML stays well-formed.
QString EscapeXml(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

bool BlankOnly(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 32; });
}

} // namespace

EReportTemplateError::EReportTemplateError(const QString& filename, qint64 line, qint64 column,
                                           const QString& what)
    : EQVError(FormatText(LocalizeString(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("REPORT_TEMPLATE_ERROR"),
                                         QStringLiteral("%s (line %s, column %s): %s")),
                          {filename, QString::number(line), QString::number(column), what})),
      FileName(filename), Line(line), Column(column) {}

// The table is searched without regard to letter case, and a name it lacks becomes Layout. A
// misspelled command therefore raises no error here but counts as a layout element. "QV_REPORT"
// has no row either, so the report's root node is of kind Layout, not Root.
TQVCommandKind CommandKindOf(const QString& name) {
    static const struct {
        const char* name;
        TQVCommandKind kind;
    } kinds[] = {
        {"root", TQVCommandKind::Root},
        {"for-each", TQVCommandKind::ForEach},
        {"room-desc", TQVCommandKind::RoomDesc},
        {"table-desc", TQVCommandKind::TableDesc},
        {"GUESTLIST", TQVCommandKind::GuestList},
        {"AGGREGATE", TQVCommandKind::Aggregate},
        {"SEATLIST", TQVCommandKind::SeatList},
        {"SEATHISTORY", TQVCommandKind::SeatHistory},
        {"PLACECARDS", TQVCommandKind::PlaceCards},
        {"COLUMNFIELD", TQVCommandKind::ColumnField},
        {"GUESTSELECTION", TQVCommandKind::GuestSelection},
        {"HISTORYSELECTION", TQVCommandKind::HistorySelection},
        {"SEATSELECTION", TQVCommandKind::SeatSelection},
        {"sel-condition", TQVCommandKind::SelCondition},
        {"sel-conditions", TQVCommandKind::SelConditions},
        {"QV_ROOM", TQVCommandKind::QVRoom},
        {"QV_TABLE", TQVCommandKind::QVTable},
        {"select", TQVCommandKind::Select},
        {"case", TQVCommandKind::Case},
        {"if", TQVCommandKind::If},
        {"for", TQVCommandKind::For},
        {"break", TQVCommandKind::Break},
        {"continue", TQVCommandKind::Continue},
        {"set", TQVCommandKind::Set},
        {"add", TQVCommandKind::Add},
        {"QV_FIELD", TQVCommandKind::QVField},
        {"QV_BARCODE", TQVCommandKind::QVBarcode},
        {"QV_EXPAND", TQVCommandKind::QVExpand},
        {"PAGEFORMAT", TQVCommandKind::PageFormat},
        {"PAGE_STYLE", TQVCommandKind::PageStyle},
        {"include", TQVCommandKind::Include},
    };
    for (const auto& k : kinds)
        if (Same(name, k.name)) return k.kind;
    return TQVCommandKind::Layout;
}

void TQV_DocText::Execute(ILayoutSink* sink) {
    FDocHandle = sink;
    if (FDocument->CountStep()) FDocument->PrintText(sink, FText);
}

void TQV_DocXML::Execute(ILayoutSink* sink) {
    FDocHandle = sink;
    if (FDocument->CountStep()) FDocument->PrintXml(sink, FWriter);
}

TQV_DocCommand::TQV_DocCommand(TQV_Document* document, TQV_DocCommand* owner,
                               const QString& command, QList<TQVAttribute> attribs)
    : TQV_DocOpcode(document, owner), FCommand(command), FKind(CommandKindOf(command)),
      FAttribs(std::move(attribs)) {
    // Stable, because XML tells "Size" and "SIZE" apart while the lookups here do not: of two such
    // names the one written first stays first, and RawAttr finds that one.
    std::stable_sort(FAttribs.begin(), FAttribs.end(),
                     [](const TQVAttribute& a, const TQVAttribute& b) {
                         return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
                     });
    FDepth = owner != nullptr ? owner->FDepth + 1 : 0;
}

bool TQV_DocCommand::HasAttr(const QString& name) const {
    for (const TQVAttribute& a : FAttribs)
        if (a.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString TQV_DocCommand::RawAttr(const QString& name) const {
    for (const TQVAttribute& a : FAttribs)
        if (a.first.compare(name, Qt::CaseInsensitive) == 0) return a.second;
    return QString();
}

QString TQV_DocCommand::EvalAttr(const QString& name) const {
    return EvaluateValue(FDocument, RawAttr(name));
}

void TQV_DocCommand::SetAttr(const QString& name, const QString& value) {
    for (TQVAttribute& a : FAttribs)
        if (a.first.compare(name, Qt::CaseInsensitive) == 0) {
            a.second = value;
            return;
        }
    const auto at = std::upper_bound(FAttribs.begin(), FAttribs.end(), name,
                                     [](const QString& n, const TQVAttribute& a) {
                                         return n.compare(a.first, Qt::CaseInsensitive) < 0;
                                     });
    FAttribs.insert(at, TQVAttribute(name, value));
}

// The flags are cleared once at the start, so a block can run again without seeing the break or
// continue of the round before. They stay set on return, so that the caller can tell how the block
// ended.
void TQV_DocCommand::ExecuteBlock(ILayoutSink* sink) {
    FControlFlags = cfNone;
    for (const auto& child : FCommandList) {
        if (FDocument->Aborted()) return;
        child->Execute(sink);
        if (FControlFlags & (cfBreak | cfContinue)) return;
    }
}

// Neither clears nor reads FControlFlags, so a flag left by a child or by an earlier run is still
// set afterwards.
void TQV_DocCommand::ExecuteAll(ILayoutSink* sink) {
    for (const auto& child : FCommandList) {
        if (FDocument->Aborted()) return;
        child->Execute(sink);
    }
}

// The attributes go out after the start and before the children, evaluated anew on each call.
// EndElement follows even when the block stopped early through break, continue or an abort, so the
// sink's elements stay paired.
void TQV_DocCommand::ExecuteLayout(ILayoutSink* sink) {
    FDocument->StartElement(sink, FCommand);
    for (const TQVAttribute& a : FAttribs) {
        QString name = a.first;
        // Works on a copy, so the stored name keeps its hyphens: "font-size" reaches the sink as
        // "font_size".
        name.replace(u'-', u'_');
        FDocument->SetAttribute(sink, name, EvaluateValue(FDocument, a.second));
    }
    ExecuteBlock(sink);
    FDocument->EndElement(sink, FCommand);
}

// Both members are reset first, because a report element stays current after its end and
// FCurrentCommand could still point into the tree of an earlier parse. The result is nullptr when
// Run met no report element.
std::unique_ptr<TQV_DocCommand> TQV_DocumentParser::ParseTemplate(const QString& text,
                                                                  const QString& filename) {
    FRoot.reset();
    FCurrentCommand = nullptr;
    Run(text, filename, 0);
    return std::move(FRoot);
}

std::unique_ptr<TQV_DocCommand> TQV_DocumentParser::ParsePlaceCards(const QString& text,
                                                                    const QString& filename) {
    FRoot.reset();
    FCurrentCommand = nullptr;
    // Makes Run take "QV_PLACECARDS" as the root and keep "QV_PLACECARD" as a node. The flag is
    // cleared on failure as well, or the next ParseTemplate would look for the wrong root.
    bPlaceCards = true;
    try {
        Run(text, filename, 0);
    } catch (...) {
        bPlaceCards = false;
        throw;
    }
    bPlaceCards = false;
    return std::move(FRoot);
}

// The caller has to put the returned nodes into the include's FCommandList itself; they already
// name the include as their owner.
std::vector<std::unique_ptr<TQV_DocOpcode>> TQV_DocumentParser::ParseInclude(
    const QString& text, const QString& filename, TQV_IncludeCommand* include) {
    // The file's elements are parsed under a stand-in of the include, so that a failure leaves
    // the include as it was; on success they move to the include.
    TQV_IncludeCommand holder(FCurrentDocument, nullptr, include->FCommand, {});
    holder.FDepth = include->FDepth;
    FCurrentCommand = &holder;
    // A base depth above 0 also tells Run that this is an included file, whose "QV_REPORT" element
    // then only passes its content through.
    Run(text, filename, include->FDepth + 1);
    // Depths were counted from the stand-in, which stands where the include stands.
    for (auto& child : holder.FCommandList) child->FOwner = include;
    return std::move(holder.FCommandList);
}

// Keeps three stacks in step: each start element pushes one entry on previous, scopes and roots,
// and its end pops them. FCurrentCommand is the node that takes new children, nullptr outside the
// report. Inside a "QV_XML" block no nodes are made; tags and text are written back as markup into
// FCurrentXML.
void TQV_DocumentParser::Run(const QString& text, const QString& filename, int basedepth) {
    const auto fail = [&filename](const QXmlStreamReader& r, const QString& what) {
        throw EReportTemplateError(filename, r.lineNumber(), r.columnNumber(), what);
    };
    QXmlStreamReader reader(text);
    if (text.size() > MaxTemplateFileSize)
        fail(reader, QStringLiteral("the template is larger than %1 bytes")
                         .arg(MaxTemplateFileSize));
    const bool inInclude = basedepth > 0;
    // The element that was current when each open element started; restored at its end.
    std::vector<TQV_DocCommand*> previous;
    // Whether each open element started the report.
    std::vector<bool> roots;
    // The namespaces each open element declares.
    std::vector<QXmlStreamNamespaceDeclarations> scopes;
    int xmlDepth = 0;
    // Open elements inside the current "QV_XML" block.
    int xmlLevel = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        switch (token) {
        case QXmlStreamReader::StartElement: {
            // This is the local name, so a prefixed "x:if" is the command "if". Attributes keep
            // their prefix.
            const QString name = reader.name().toString();
            // Checked before the element is pushed, so previous holds only the elements around it.
            // With base depth 0 the 256th level passes (0 + 255) and the 257th is refused; base
            // depth 4 leaves 252 levels. Containers and dropped elements count too, though they
            // get no node.
            if (basedepth + int(previous.size()) >= MaxTemplateDepth)
                fail(reader, QStringLiteral("elements nested deeper than %1").arg(MaxTemplateDepth));
            QList<TQVAttribute> attribs;
            for (const QXmlStreamAttribute& a : reader.attributes()) {
                if (a.value().size() > MaxTemplateTextLength)
                    fail(reader, QStringLiteral("attribute \"%1\" longer than %2 characters")
                                     .arg(a.qualifiedName().toString())
                                     .arg(MaxTemplateTextLength));
                attribs.append({a.qualifiedName().toString(), a.value().toString()});
            }
            previous.push_back(FCurrentCommand);
            scopes.push_back(reader.namespaceDeclarations());
            if (bInXML) {
                roots.push_back(false);
                // Counts inner "QV_XML" elements so that their end tags do not close the block:
                // one inner pair takes xmlDepth to 1 and back to 0, and the next end tag is the
                // block's own.
                if (Same(name, "QV_XML")) ++xmlDepth;
                std::stable_sort(attribs.begin(), attribs.end(),
                                 [](const TQVAttribute& a, const TQVAttribute& b) {
                                     return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
                                 });
                QString& w = FCurrentXML->FWriter;
                w += u'<' + reader.qualifiedName().toString() + u' ';
                // The collected markup is read on its own later: an outermost element carries
                // every namespace in scope (an "xlink:href" of a picture needs its prefix),
                // an inner one what it declares itself.
                QList<std::pair<QString, QString>> declared;
                // The last entry of scopes is the element itself. At level 0 the walk starts at
                // the file's outermost element and so brings in the declarations around the block.
                // A second outermost element in the same block is at level 0 again and gets the
                // full set as well.
                for (auto scope = xmlLevel == 0 ? scopes.cbegin() : scopes.cend() - 1; scope != scopes.cend(); ++scope)
                    for (const QXmlStreamNamespaceDeclaration& d : *scope) {
                        const QString prefix = d.prefix().toString();
                        const auto same = std::find_if(declared.begin(), declared.end(),
                                                       [&prefix](const auto& p) { return p.first == prefix; });
                        // Scopes run from outside inwards, so an inner declaration replaces the
                        // outer one of the same prefix. Writing both would repeat an attribute
                        // within one tag, which XML forbids.
                        if (same != declared.end()) same->second = d.namespaceUri().toString();
                        else declared.append({prefix, d.namespaceUri().toString()});
                    }
                for (const auto& [prefix, uri] : declared)
                    w += (prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix) +
                         QLatin1String("=\"") + EscapeXml(uri) + QLatin1String("\" ");
                ++xmlLevel;
                // The reader has already decoded the entities, so the values must be escaped
                // again.
                for (const TQVAttribute& a : attribs)
                    w += a.first + QLatin1String("=\"") + EscapeXml(a.second) + QLatin1String("\" ");
                w += QLatin1String(">\n");
                break;
            }
            // A report element inside the report is a container only, so that the tree being
            // built is never replaced under its open elements.
            const bool nested = std::any_of(previous.begin(), previous.end(),
                                            [](const TQV_DocCommand* c) { return c != nullptr; });
            // Tested before the branch that drops outside elements, so a report wrapped in other
            // elements is still found. A second report after the first counts as nested, since the
            // first stays current after its end, and its content joins the first.
            const bool newRoot = Same(name, bPlaceCards ? "QV_PLACECARDS" : "QV_REPORT") && !inInclude && !nested;
            roots.push_back(newRoot);
            if (newRoot) {
                FRoot = std::make_unique<TQV_DocCommand>(FCurrentDocument, nullptr, name,
                                                         std::move(attribs));
                FRoot->FLine = reader.lineNumber();
                FRoot->FColumn = reader.columnNumber();
                FCurrentCommand = FRoot.get();
            } else if (Same(name, "QV_REPORT") || Same(name, "QV_PLACECARDS") ||
                       (Same(name, "QV_PLACECARD") && !bPlaceCards)) {
                // Containers only: their content goes to the current element.
            } else if (FCurrentCommand == nullptr) {
                // Outside the report: dropped with everything inside.
            } else if (Same(name, "QV_XML")) {
                FCurrentXML = FCurrentCommand->AddChild(
                    std::make_unique<TQV_DocXML>(FCurrentDocument, FCurrentCommand));
                bInXML = true;
                xmlDepth = 0;
                xmlLevel = 0;
            } else {
                auto cmd = std::make_unique<TQV_DocCommand>(FCurrentDocument, FCurrentCommand,
                                                            name, std::move(attribs));
                cmd->FFileName = filename;
                cmd->FLine = reader.lineNumber();
                cmd->FColumn = reader.columnNumber();
                FCurrentCommand = FCurrentCommand->AddChild(std::move(cmd));
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            TQV_DocCommand* before = previous.back();
            previous.pop_back();
            scopes.pop_back();
            const bool wasRoot = roots.back();
            roots.pop_back();
            if (bInXML) {
                // FCurrentCommand needs no restoring in this branch, because it did not change
                // while the block was open.
                if (Same(reader.name().toString(), "QV_XML") && xmlDepth == 0) {
                    bInXML = false;
                    FCurrentXML = nullptr;
                } else {
                    if (Same(reader.name().toString(), "QV_XML")) --xmlDepth;
                    --xmlLevel;
                    FCurrentXML->FWriter += QLatin1String("</") + reader.qualifiedName().toString() +
                                            u'>';
                }
                break;
            }
            // The report's end keeps the report current, as its start made it.
            if (!wasRoot) FCurrentCommand = before;
            break;
        }
        case QXmlStreamReader::Characters: {
            const QStringView chars = reader.text();
            if (chars.size() > MaxTemplateTextLength)
                fail(reader, QStringLiteral("text longer than %1 characters").arg(MaxTemplateTextLength));
            if (bInXML) {
                FCurrentXML->FWriter += EscapeXml(chars);
            } else if (FCurrentCommand != nullptr && !BlankOnly(chars)) {
                FCurrentCommand->AddChild(std::make_unique<TQV_DocText>(
                    FCurrentDocument, FCurrentCommand, chars.toString()));
            }
            break;
        }
        // Comments and processing instructions end up here, so they are missing from collected
        // markup too.
        default:
            break;
        }
    }
    if (reader.hasError()) fail(reader, reader.errorString());
}

} // namespace qv::report
