// What each element of a report template does when it runs.

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "foundation/conversions.h"
#include "foundation/date_time.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "plan/guest.h"
#include "plan/object_group.h"
#include "plan/qv_object.h"
#include "plan/room_group.h"
#include "plan/view_options.h"
#include "reports/report_barcode.h"
#include "reports/report_document.h"
#include "reports/report_placecards.h"
#include "reports/report_sections.h"
#include "reports/report_sources.h"
#include "reports/report_template.h"
#include "reports/report_values.h"

#include <QCollator>
#include <QDateTime>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qv::report {

namespace {

// Ignores case, so an element is recognised however the template spells its name.
bool NameIs(const TQV_DocCommand* e, const char* name) {
    return e->FCommand.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Flags the break element and its owners up to and including the nearest "QV_REPORT", "select" or
// "for"; without one, the flag climbs to the outermost element. ExecuteSelect and ExecuteFor look
// at their own flag after running content, which is how a break deep inside reaches them.
void SetBreak(TQV_DocCommand* e) {
    for (TQV_DocCommand* at = e; at != nullptr; at = at->FOwner) {
        at->FControlFlags |= cfBreak;
        if (NameIs(at, "QV_REPORT") || NameIs(at, "select") || NameIs(at, "for")) return;
    }
}

// Goes by the kind of the element, where SetBreak goes by its name. A "select" is no stop here, so
// one passed on the way up is flagged too.
void SetContinue(TQV_DocCommand* e) {
    // Up to the nearest enclosing "case" or "for"; without one, up to the outermost element.
    for (TQV_DocCommand* at = e; at != nullptr; at = at->FOwner) {
        at->FControlFlags |= cfContinue;
        if (at != e && (at->FKind == TQVCommandKind::Case || at->FKind == TQVCommandKind::For))
            return;
    }
}

// Both ways hand over the report's own data set, so what "set" and "add" write there is undone by
// TReportDataRestorer when the run ends.
void WriteField(TQV_Document* doc, const QString& path, const QString& value) {
    if (IQVDataServices* services = GetDataServices())
        services->SetFieldValue(path, doc->ReportData(), value);
    else
        SetFieldValueByPath(nullptr, path, doc->ReportData(), value);
}

// Runs the block once per record of the kind that "select" names; another name does nothing. The
// attribute is evaluated once, before the loop. Each pass first calls NoteRecord, which renews the
// allowance CountStep checks, and then sets the context that the elements of the block read.
void ExecuteForEach(TQV_DocCommand& e, ILayoutSink* sink) {
    TQV_Document* doc = e.FDocument;
    const QString select = e.EvalAttr(QStringLiteral("select"));
    const TQV_Event* event = doc->Event();
    if (select.compare(u"ROOM", Qt::CaseInsensitive) == 0) {
        if (event == nullptr || event->RoomList() == nullptr) return;
        const TRoomList& rooms = *event->RoomList();
        for (qint32 i = 0; i < rooms.Count() && !doc->Aborted(); ++i) {
            TQV_Group* group = rooms.GetRoomGroup(i);
            // A skipped room still uses up its index: with no group at index 1, the ids run
            // ROOM_0, ROOM_2.
            if (group == nullptr) continue;
            doc->NoteRecord();
            // Guest and plan object are separate pointers, so the guest of an earlier loop has to
            // be cleared or guest elements in this block would still find it.
            doc->FCurrentContextGuest = nullptr;
            doc->FCurrentContextObject = group;
            doc->FcurrentRoomContext = group;
            doc->FCurrentRoomContextId = QStringLiteral("ROOM_%1").arg(i);
            doc->FCurrentContextObjectId = doc->FCurrentRoomContextId;
            e.ExecuteBlock(sink);
            // With the room context gone, a TABLE loop that runs outside a room loop returns at
            // once.
            doc->FcurrentRoomContext = nullptr;
            doc->FCurrentContextObjectId.clear();
        }
    } else if (select.compare(u"TABLE", Qt::CaseInsensitive) == 0) {
        // The tables come from the room of the enclosing ROOM loop, not from the event.
        TQV_Group* room = doc->FcurrentRoomContext;
        if (room == nullptr) return;
        // Each table keeps its index in the room, because the id is built from it after sorting.
        // Table 3 of room 0 stays ROOM_0:TABLE_3 even when it sorts first.
        QList<QPair<TQV_Object*, qint32>> tables;
        for (qint32 j = 0; j < room->GetTableCount(); ++j)
            if (TQV_Object* t = room->GetTable(j)) tables.append({t, j});
        if (e.EvalAttr(QStringLiteral("sorted")).compare(u"true", Qt::CaseInsensitive) == 0) {
            const QCollator collator = NameCollator();
            // The sort is stable, so tables with equal keys stay in the order of the room. Keys
            // are case-folded before the collator sees them.
            std::stable_sort(tables.begin(), tables.end(), [&collator](const auto& a, const auto& b) {
                return collator.compare(a.first->GetTableSortKey().toCaseFolded(),
                                       b.first->GetTableSortKey().toCaseFolded()) < 0;
            });
        }
        for (const auto& [table, j] : tables) {
            if (doc->Aborted()) break;
            doc->NoteRecord();
            doc->FCurrentContextGuest = nullptr;
            doc->FCurrentContextObject = table;
            doc->FCurrentTableContext = table;
            doc->FCurrentTableContextId =
                doc->FCurrentRoomContextId + QStringLiteral(":TABLE_%1").arg(j);
            doc->FCurrentContextObjectId = doc->FCurrentTableContextId;
            e.ExecuteBlock(sink);
            doc->FCurrentTableContext = nullptr;
            doc->FCurrentContextObjectId = doc->FCurrentRoomContextId;
        }
    } else if (select.compare(u"GUEST", Qt::CaseInsensitive) == 0) {
        if (event == nullptr || event->GuestList() == nullptr) return;
        QList<TQV_Guest*> guests;
        event->GuestList()->GetGuests(guests);
        for (TQV_Guest* guest : guests) {
            if (doc->Aborted()) break;
            doc->NoteRecord();
            // Without a plan object, room and table descriptions and pictures inside a guest loop
            // put out nothing.
            doc->FCurrentContextObject = nullptr;
            doc->FCurrentContextGuest = guest;
            e.ExecuteBlock(sink);
            doc->FCurrentContextGuest = nullptr;
        }
    }
}

// Runs the children in order until one raises a break. Choosing is left to the "case" elements,
// which compare themselves with this element, so without a break several matching cases all run.
void ExecuteSelect(TQV_DocCommand& e, ILayoutSink* sink) {
    // The same element can run again inside a loop, so flags left from its last run must go first.
    e.FControlFlags = cfNone;
    for (const auto& child : e.FCommandList) {
        if (e.FDocument->Aborted()) break;
        child->Execute(sink);
        if (e.FControlFlags & cfBreak) break;
    }
    // The break ends here and is taken back. Other bits stay set, so a continue that passed
    // through this element can still be read from its flags.
    e.FControlFlags &= TControlFlags(~cfBreak);
}

// Counts from start to end, both included: start 1, end 5, increment 2 runs with 1, 3 and 5, while
// start 3, end 1, increment -1 runs with 3, 2 and 1. The bounds are evaluated once, so changes
// made by the block do not move them.
void ExecuteFor(TQV_DocCommand& e, ILayoutSink* sink) {
    TQV_Document* doc = e.FDocument;
    const QString var = e.RawAttr(QStringLiteral("var"));
    const qint64 start = StrToIntZero(e.EvalAttr(QStringLiteral("start")));
    const qint64 end = StrToIntZero(e.EvalAttr(QStringLiteral("end")));
    const qint64 step = StrToIntDefault(e.EvalAttr(QStringLiteral("increment")), 1);
    // An increment of zero would never reach the end, so such a loop does not run at all.
    if (step == 0) return;
    TGenericDataSet* data = doc->ReportData();
    for (qint64 counter = start; step > 0 ? counter <= end : counter >= end; counter += step) {
        // Each pass costs a step even when the block is empty. A loop over numbers reaches no
        // record by itself, so this is what stops one with huge bounds.
        if (!doc->CountStep()) return;
        // The data set gets a copy of the counter. A "set" on the variable inside the block
        // changes what later elements read, but not the number of passes.
        if (data != nullptr) data->SetField(var, QString::number(counter));
        e.ExecuteBlock(sink);
        if (e.FControlFlags & cfBreak) {
            e.FControlFlags = cfNone;
            return;
        }
    }
}

// Reads the variable, adds the evaluated value and writes the sum back. Text that is no number
// counts as 0 on either side, so adding to a variable that holds no number yet starts from zero.
void ExecuteAdd(TQV_DocCommand& e) {
    TQV_Document* doc = e.FDocument;
    const QString var = e.RawAttr(QStringLiteral("var"));
    const TCurrency current = StrToCurrencyDef(GetFieldReference(doc, var), 0);
    const TCurrency addend = StrToCurrencyDef(e.EvalAttr(QStringLiteral("value")), 0);
    TCurrency sum;
    // The sum is made on the underlying integers with an overflow check. On overflow the variable
    // keeps its old value, and the log gets one line per run and variable.
    if (__builtin_add_overflow(current.Value, addend.Value, &sum.Value)) {
        doc->LogLimit(QStringLiteral("\"add\" to %1 overflows").arg(var));
        return;
    }
    WriteField(doc, var, CurrencyToNumberText(sum));
}

void ExecuteField(TQV_DocCommand& e, ILayoutSink* sink) {
    TQV_Document* doc = e.FDocument;
    QString value = GetFieldReference(doc, e.RawAttr(QStringLiteral("field-name")));
    if (StrToBoolDefault(e.RawAttr(QStringLiteral("translate")), false))
        value = LocalizeText(QStringLiteral("DATA_TEXT"), value, value);
    // An empty field gets no space, so a missing title or middle name leaves no gap in the line.
    if (StrToBoolDefault(e.RawAttr(QStringLiteral("append-space")), false) && !value.isEmpty())
        value += u' ';
    const QString format = e.RawAttr(QStringLiteral("format"));
    if (format.compare(u"AMOUNT", Qt::CaseInsensitive) == 0 ||
        format.compare(u"MONEY", Qt::CaseInsensitive) == 0)
        value = AmountToMoneyText(value);
    doc->PrintText(sink, value);
}

// Fills the ticket code template with the values of the context guest and puts the result out as a
// QR symbol. A fault in the template ends the run with an error at this element; a fault with one
// guest is noted and logged, and the report goes on.
void ExecuteBarcode(TQV_DocCommand& e, ILayoutSink* sink) {
    TQV_Document* doc = e.FDocument;
    // Built at the first barcode and kept on the document, so the setting is not parsed again for
    // every guest.
    if (!doc->FBarcodeDataTemplate)
        doc->FBarcodeDataTemplate = std::make_unique<TBarcodeTemplate>(
            GetFieldReference(doc, QStringLiteral("REPORTDATA.TCK_BARCODE_DATA")));
    // Tested before the guest, so an unusable setting is reported even where no guest is in
    // context.
    if (!doc->FBarcodeDataTemplate->Error().isEmpty())
        throw EReportTemplateError(e.FFileName.isEmpty() ? doc->FileName() : e.FFileName, e.FLine, e.FColumn,
                                   FormatText(LocalizeString(QStringLiteral("PROMPT_TEXTS"),
                                                             QStringLiteral("REPORT_TICKETCODE_UNUSABLE"),
                                                             QStringLiteral("the ticket code setting cannot be used: %s")),
                                              {doc->FBarcodeDataTemplate->Error()}));
    const TQV_Guest* guest = doc->ContextGuest();
    if (guest == nullptr) return;
    QString text;
    try {
        text = doc->FBarcodeDataTemplate->Render(BarcodeValues(*guest), false);
    } catch (const ETemplateRenderError& e) {
        // Inside this handler, e is the render error and hides the command of the same name.
        doc->AddCodeNotDrawn(guest->GuestName2());
        TQVLogger::Log(QStringLiteral("Report %1: the ticket code of %2 was not drawn: %3")
                           .arg(doc->FileName(), guest->GuestName2(), e.Message()));
        return;
    }
    // Empty text means no symbol and is not noted as a code that could not be drawn.
    if (text.isEmpty()) return;
    const int height = StrToIntDefault(e.RawAttr(QStringLiteral("height")), 300);
    const int width = StrToIntDefault(e.RawAttr(QStringLiteral("width")), 300);
    QString error;
    const QString svg = QRCodeSvg(text, width, height, &error);
    // An empty result stands for failure, with the reason in error. The log also gives the length
    // in UTF-8 bytes, which can be larger than the number of characters.
    if (svg.isEmpty()) {
        doc->AddCodeNotDrawn(guest->GuestName2());
        TQVLogger::Log(QStringLiteral("Report %1: the ticket code of %2 (%3 bytes) was not drawn: %4")
                           .arg(doc->FileName(), guest->GuestName2())
                           .arg(text.toUtf8().size())
                           .arg(error));
        return;
    }
    // The symbol is markup, so it has to go through PrintXml; PrintText is for plain text.
    doc->PrintXml(sink, QLatin1String("<BLOCK>") + svg + QLatin1String("</BLOCK>"));
}

// Prints the value with its placeholders replaced. "Page {page} of {pagecount}" gives the text
// "Page ", a pagefunc of type "#", the text " of " and a pagefunc of type "#t". Page numbers go
// out as elements because they are not known while the template runs.
void ExecuteExpand(TQV_DocCommand& e, ILayoutSink* sink) {
    TQV_Document* doc = e.FDocument;
    const QString value = e.EvalAttr(QStringLiteral("value"));
    qsizetype pos = 0;
    while (pos < value.size()) {
        const qsizetype open = value.indexOf(u'{', pos);
        const qsizetype close = open < 0 ? -1 : value.indexOf(u'}', open);
        // A brace that is never closed ends the search, and the rest is printed as it stands.
        if (open < 0 || close < 0) break;
        doc->PrintText(sink, value.mid(pos, open - pos));
        // Runs from the opening brace to the first closing one, both included. Text that matches
        // no placeholder is printed unchanged with its braces, so "{abc}" stays "{abc}".
        const QString ph = value.mid(open, close - open + 1);
        const auto is = [&ph](const char* name) {
            return ph.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        };
        const auto pagefunc = [&](const char* type) {
            doc->StartElement(sink, QStringLiteral("pagefunc"));
            doc->SetAttribute(sink, QStringLiteral("type"), QLatin1String(type));
            doc->EndElement(sink, QStringLiteral("pagefunc"));
        };
        if (is("{page}"))
            pagefunc("#");
        else if (is("{nextpage}"))
            pagefunc("#+");
        else if (is("{pagecount}"))
            pagefunc("#t");
        else if (is("{date}"))
            doc->PrintText(sink, DateToShortText(TDateTime::FromQDateTime(QDateTime::currentDateTime())));
        else if (is("{time}"))
            doc->PrintText(sink, TimeToShortText(TDateTime::FromQDateTime(QDateTime::currentDateTime())));
        else if (is("{reporttype}"))
            doc->PrintText(sink, EvaluateValue(doc, QStringLiteral("$@REPORTDATA.RPT_TYPE")));
        else if (is("{reporttitle}"))
            doc->PrintText(sink, EvaluateValue(doc, QStringLiteral("@REPORTDATA.RPT_NAME")));
        else if (is("{eventtitle}"))
            doc->PrintText(sink, EvaluateValue(doc, QStringLiteral("@EVENTDATA.EVT_TITLE")));
        else
            doc->PrintText(sink, ph);
        pos = close + 1;
    }
    doc->PrintText(sink, value.mid(pos));
}

// Takes the page size from the card formats. A layout name wins over "format", which is not tried
// when the layout is unknown.
void ExecutePageFormat(TQV_DocCommand& e, ILayoutSink* sink) {
    TQV_Document* doc = e.FDocument;
    IQVCardFormats* formats = doc->CardFormats();
    double width = 0;
    double height = 0;
    bool found = false;
    const QString layout = e.EvalAttr(QStringLiteral("layout"));
    if (formats != nullptr) {
        if (!layout.isEmpty())
            found = formats->FindLayoutFormat(layout, width, height);
        else
            found = formats->FindFormat(e.EvalAttr(QStringLiteral("format")), width, height);
    }
    // Falls back to A4 in millimetres. The size is kept for the pictures, but no PAGE_STYLE goes
    // to the sink.
    if (!found) {
        doc->FPageWidth = 210;
        doc->FPageHeight = 297;
        return;
    }
    doc->FPageWidth = float(width);
    doc->FPageHeight = float(height);
    doc->StartElement(sink, QStringLiteral("PAGE_STYLE"));
    doc->SetAttribute(sink, QStringLiteral("page_width"), FormatMM(width));
    doc->SetAttribute(sink, QStringLiteral("page_height"), FormatMM(height));
    doc->EndElement(sink, QStringLiteral("PAGE_STYLE"));
}

// Overwrites all six page measures, including those whose attribute is absent. This must happen
// before the content runs, since ExecutePicture computes the free space from them.
void ExecutePageStyle(TQV_DocCommand& e, ILayoutSink* sink) {
    TQV_Document* doc = e.FDocument;
    const auto mm = [&e](const char* name) { return ParseLengthMM(e.EvalAttr(QLatin1String(name))); };
    doc->FPageWidth = mm("page-width");
    doc->FPageHeight = mm("page-height");
    doc->FBodyMarginLeft = mm("body-margin-left");
    doc->FBodyMarginTop = mm("body-margin-top");
    doc->FBodyMarginRight = mm("body-margin-right");
    doc->FBodyMarginBottom = mm("body-margin-bottom");
    e.ExecuteLayout(sink);
}

// Puts out a reference to the room or table in context, with a size that fits the page; the
// drawing itself is not made here. The plan's proportions are kept, and the picture is shrunk
// where needed but never enlarged.
void ExecutePicture(TQV_DocCommand& e, ILayoutSink* sink) {
    TQV_Document* doc = e.FDocument;
    // Page measures are in millimetres, the picture in centimetres. A 210 x 297 page with margins
    // of 20 leaves 17.0 wide and, after a further 15 off the height, 24.2 high.
    const double availW = (doc->FPageWidth - doc->FBodyMarginLeft - doc->FBodyMarginRight) / 10.0;
    const double availH =
        (doc->FPageHeight - doc->FBodyMarginTop - doc->FBodyMarginBottom - 15) / 10.0;
    TQV_Object* obj = doc->ContextPlanObject();
    if (obj == nullptr) return;
    const QString viewstyle = e.EvalAttr(QStringLiteral("viewstyle"));
    TViewOptions options;
    if (!viewstyle.isEmpty())
        options = StringToViewOptions(viewstyle);
    else
        options.Include(voPrintSeatNumbers);
    TGPRect rect = obj->GetBounds();
    if (obj->IsTable()) {
        // A table is measured unrotated, so that a slanted one does not count with the larger box
        // around its slant. The plan object itself is turned for this, so its angle must be put
        // back before leaving.
        const qint32 angle = obj->GetAngle();
        bool turned = false;
        if (angle != 0) {
            obj->SetAngle(0);
            rect = obj->GetBounds();
            turned = true;
        }
        if (rect.Width < rect.Height) {
            // The integer division drops the remainder: an angle of 30 gives 120 / 90 = 1 and so
            // 90.
            obj->SetAngle(((angle + 90) / 90) * 90);
            rect = obj->GetBounds();
            turned = true;
        }
        if (turned) obj->SetAngle(angle);
    }
    qint64 width = rect.Width;
    qint64 height = rect.Height;
    const bool labels = options.Contains(voGuestLabelsFull) ||
                        options.Contains(voGuestLabelsFirst) || options.Contains(voGuestLabelsLast);
    // Guest labels can reach beyond the object's own bounds. The one-pixel image only provides a
    // painter to measure with.
    if (labels && (obj->IsTable() || obj == doc->FcurrentRoomContext)) {
        QImage image(1, 1, QImage::Format_ARGB32);
        QPainter painter(&image);
        TGPRect bounds;
        CalcGuestLabelBounds(obj, painter, 0, 0, options, bounds);
        // Labels that start left of or above the origin widen the box by that much, and the full
        // label bounds set a minimum. A width of 600 with bounds.X at -50 becomes 650, and a
        // bounds.Width of 700 raises it to 700.
        if (bounds.X < 0) width += -qint64(bounds.X);
        if (bounds.Y < 0) height += -qint64(bounds.Y);
        width = std::max<qint64>(width, bounds.Width);
        height = std::max<qint64>(height, bounds.Height);
    }
    if (width <= 0 || height <= 0) return;
    // 30 plan units make one centimetre. 600 x 300 units give 20 x 10 cm; with 17.0 x 24.2 free,
    // the factor is min(2.42, 0.85) = 0.85 and the picture becomes 17 x 8.5 cm.
    double pw = double(width) / 30.0;
    double ph = double(height) / 30.0;
    if (pw > availW || ph > availH) {
        const double factor = std::min(availH / ph, availW / pw);
        if (factor < 1) {
            pw *= factor;
            ph *= factor;
        }
    }
    doc->StartElement(sink, QStringLiteral("BLOCK"));
    QString objectid = doc->FCurrentContextObjectId;
    // The view style travels inside the id, after a bar, as in "ROOM_0:TABLE_3|" followed by the
    // style.
    if (!viewstyle.isEmpty()) objectid += u'|' + viewstyle;
    doc->SetAttribute(sink, QStringLiteral("OBJECT_ID"), objectid);
    doc->SetAttribute(sink, QStringLiteral("WIDTH"),
                      QString::number(std::round(pw * 100.0) / 100.0, 'f', 2) + QLatin1String("cm"));
    // Without a height of its own, the block gets the unscaled plan measures as its ratio. An
    // explicit height is passed on by the loop below instead.
    if (e.EvalAttr(QStringLiteral("height")).isEmpty()) {
        doc->SetAttribute(sink, QStringLiteral("ASPECT_X"), QString::number(width));
        doc->SetAttribute(sink, QStringLiteral("ASPECT_Y"), QString::number(height));
    }
    // Remaining attributes are passed on as stored, not evaluated. The id and the width are left
    // out because they were computed above.
    for (const TQVAttribute& a : e.FAttribs)
        if (a.first.compare(u"object-id", Qt::CaseInsensitive) != 0 &&
            a.first.compare(u"width", Qt::CaseInsensitive) != 0)
            doc->SetAttribute(sink, a.first, a.second);
    doc->EndElement(sink, QStringLiteral("BLOCK"));
}

} // namespace

// Runs one element by its kind; containers come back here through their children. Break and
// continue put out nothing and only set flags on the elements above.
void TQV_DocCommand::Execute(ILayoutSink* sink) {
    FDocHandle = sink;
    TQV_Document* doc = FDocument;
    // Once the run is cut this fails for every element, so the whole tree unwinds without further
    // output.
    if (!doc->CountStep()) return;
    switch (FKind) {
    case TQVCommandKind::Root:
        ExecuteAll(sink);
        break;
    case TQVCommandKind::ForEach:
        ExecuteForEach(*this, sink);
        break;
    case TQVCommandKind::RoomDesc:
        if (TQV_Object* obj = doc->ContextPlanObject()) doc->PrintText(sink, obj->EName());
        break;
    case TQVCommandKind::TableDesc:
        // In a room's context this prints nothing, since the context object must be a table.
        if (TQV_Object* obj = doc->ContextPlanObject(); obj != nullptr && obj->IsTable())
            doc->PrintText(sink, obj->GetTableIdent());
        break;
    case TQVCommandKind::GuestList:
        ExecuteGuestList(*this, sink);
        break;
    case TQVCommandKind::PlaceCards:
        ExecutePlaceCards(*this, sink);
        break;
    case TQVCommandKind::Aggregate:
        ExecuteAggregate(*this, sink);
        break;
    case TQVCommandKind::SeatList:
        ExecuteSeatList(*this, sink);
        break;
    case TQVCommandKind::SeatHistory:
        ExecuteSeatHistory(*this, sink);
        break;
    case TQVCommandKind::ColumnField:
        ExecuteColumnField(*this);
        break;
    case TQVCommandKind::GuestSelection:
    case TQVCommandKind::HistorySelection:
    case TQVCommandKind::SeatSelection:
        ExecuteSelection(*this, sink);
        break;
    case TQVCommandKind::SelCondition:
        ExecuteSelCondition(*this, false);
        break;
    case TQVCommandKind::SelConditions:
        ExecuteSelCondition(*this, true);
        break;
    // Both kinds draw the context object, so the surrounding loop decides whether a room or a
    // table appears.
    case TQVCommandKind::QVRoom:
    case TQVCommandKind::QVTable:
        ExecutePicture(*this, sink);
        break;
    case TQVCommandKind::Select:
        ExecuteSelect(*this, sink);
        break;
    // The owner's value is evaluated anew for each case, so a "set" in an earlier case can change
    // which later ones match. The comparison is exact, including case.
    case TQVCommandKind::Case: {
        const QString owner = FOwner != nullptr ? FOwner->EvalAttr(QStringLiteral("value")) : QString();
        if (EvalAttr(QStringLiteral("value")) == owner) ExecuteBlock(sink);
        break;
    }
    case TQVCommandKind::If: {
        const bool equal = CompareAsciiText(EvalAttr(QStringLiteral("select")),
                                            EvalAttr(QStringLiteral("value"))) == 0;
        // The operator inverts the result: equal values with "not" skip the block, different
        // values run it. It is read unevaluated and must be written in lower case.
        const bool invert = RawAttr(QStringLiteral("operator")) == u"not";
        if (equal != invert) ExecuteBlock(sink);
        break;
    }
    case TQVCommandKind::For:
        ExecuteFor(*this, sink);
        break;
    case TQVCommandKind::Break:
        SetBreak(this);
        break;
    case TQVCommandKind::Continue:
        SetContinue(this);
        break;
    case TQVCommandKind::Set:
        // The variable is named by the raw attribute; only the value is evaluated.
        WriteField(doc, RawAttr(QStringLiteral("var")), EvalAttr(QStringLiteral("value")));
        break;
    case TQVCommandKind::Add:
        ExecuteAdd(*this);
        break;
    case TQVCommandKind::QVField:
        ExecuteField(*this, sink);
        break;
    case TQVCommandKind::QVBarcode:
        ExecuteBarcode(*this, sink);
        break;
    case TQVCommandKind::QVExpand:
        ExecuteExpand(*this, sink);
        break;
    case TQVCommandKind::PageFormat:
        ExecutePageFormat(*this, sink);
        break;
    case TQVCommandKind::PageStyle:
        ExecutePageStyle(*this, sink);
        break;
    case TQVCommandKind::Include:
        doc->ExecuteInclude(this, sink);
        break;
    case TQVCommandKind::Layout:
        ExecuteLayout(sink);
        break;
    }
}

} // namespace qv::report
