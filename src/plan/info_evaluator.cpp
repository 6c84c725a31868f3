/*
 * Compiles label templates into trees of nodes and walks the trees to produce text. The
 * TInfoEvaluator constructor splits a template at its square brackets; ParseExpression then peels
 * off prefixes and splits the rest into items, and ParseGroupItems hands the items of a brace
 * group back to it. Eval picks the work by node type: context nodes swap the subject, for-each
 * nodes run their children once per object found, and the leaves give literals or field values.
 * Prepare and Release share evaluators through a cache of plain pointers, whose entries the
 * destructor takes out.
 */
#include "plan/info_evaluator.h"

#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/qv_object.h"
#include "plan/seat.h"

#include <QHash>

namespace qv {

namespace {

// Thrown while compiling an expression that nests too deeply; the expression then stays empty.
struct TTooDeep {};

// The map does not own its evaluators; their reference counts decide how long they live, so an
// entry must be gone before its evaluator is.
QHash<QString, TInfoEvaluator*>& Cache() {
    static QHash<QString, TInfoEvaluator*> cache;
    return cache;
}

// Text is matched against the template and includes the dot; Name is what the node stores as its
// field name.
struct TPrefix {
    QLatin1StringView Text;
    TInfoEvalOpType Type;
    QLatin1StringView Name;
};

// Tested in this order: the plural before the singular.
constexpr TPrefix kPrefixes[] = {
    {QLatin1StringView("TABLES."), ieoForEach, QLatin1StringView("TABLES")},
    {QLatin1StringView("TABLE."), ieoContext, QLatin1StringView("TABLE")},
    {QLatin1StringView("SEATS."), ieoForEach, QLatin1StringView("SEATS")},
    {QLatin1StringView("SEAT."), ieoContext, QLatin1StringView("SEAT")},
    {QLatin1StringView("GUESTS."), ieoForEach, QLatin1StringView("GUESTS")},
    {QLatin1StringView("GUEST."), ieoContext, QLatin1StringView("GUEST")},
    {QLatin1StringView("GROUPS."), ieoForEach, QLatin1StringView("GROUPS")},
    {QLatin1StringView("GROUP."), ieoContext, QLatin1StringView("GROUP")},
};

// An exact comparison is enough, since context and for-each nodes get their upper-case name from
// kPrefixes, however the template spells it.
bool Is(const QString& name, const char* what) {
    return name == QLatin1String(what);
}

// The table of a plan object for the TABLE context: the object itself, or a seat's table.
TQV_Object* TableOf(TQV_Object* obj) {
    if (obj->IsTable()) return obj;
    if (auto* seat = dynamic_cast<TQV_Seat*>(obj)) return seat->ETable();
    return nullptr;
}

// Gives nullptr for a guest without a seat.
TQV_Object* TableOfGuest(const TQV_Guest* guest) {
    TQV_Seat* seat = guest->GetSeat();
    return seat ? seat->ETable() : nullptr;
}

} // namespace

// ---- Nodes --------------------------------------------------------------------------------

TInfoEvalOp::TInfoEvalOp(TInfoEvalOpType AType, const QString& AField)
    : FType(AType), FFieldName(AField) {}

TInfoEvalOp::~TInfoEvalOp() = default;

// The returned node belongs to this one. Its address stays valid while FOps grows, because the
// vector moves only the unique_ptrs.
TInfoEvalOp* TInfoEvalOp::AddOp(TInfoEvalOpType AType, const QString& AField) {
    FOps.push_back(std::make_unique<TInfoEvalOp>(AType, AField));
    return FOps.back().get();
}

void TInfoEvalOp::ParseExpression(const QString& text, int depth) {
    // The limit itself is still allowed: 32 nested prefixes compile, and the 33rd throws.
    if (depth > MaxInfoEvalDepth) throw TTooDeep{};
    for (const TPrefix& p : kPrefixes) {
        if (text.startsWith(p.Text, Qt::CaseInsensitive)) {
            // A prefix claims all the text behind it, so "TABLE.TABLEID" becomes a TABLE node with
            // the child TABLEID. Items that each need a prefix of their own must stand in braces,
            // where they are parsed one by one.
            AddOp(p.Type, QString(p.Name))->ParseExpression(text.mid(p.Text.size()), depth + 1);
            return;
        }
    }
    // Items separated by blanks: field names, quoted literals and groups in braces.
    qsizetype itemStart = 0, groupStart = 0;
    int braces = 0;
    bool inQuote = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char(' ') && braces == 0 && !inQuote) {
            // The check skips the empty items that repeated blanks would give.
            if (i > itemStart) AddOp(ieoEval, text.mid(itemStart, i - itemStart).trimmed());
            itemStart = i + 1;
        } else if (c == QLatin1Char('"') && braces == 0) {
            // Literals are kept untrimmed, so a quoted blank survives as a separator. Quotes
            // inside braces are left for ParseGroupItems.
            if (inQuote) AddOp(ieoLiteral, text.mid(itemStart, i - itemStart));
            inQuote = !inQuote;
            itemStart = i + 1;
        } else if (c == QLatin1Char('{')) {
            // Only the outermost pair is cut out here; inner braces stay in the group's text and
            // are handled on the next level.
            if (braces++ == 0) groupStart = i + 1;
        } else if (c == QLatin1Char('}')) {
            if (--braces == 0) {
                const QString group = text.mid(groupStart, i - groupStart);
                AddOp(ieoGroupedEval, group)->ParseGroupItems(group, depth + 1);
                itemStart = i + 1;
            }
        }
    }
    // The last name has no blank behind it to end it, so it is added after the loop.
    if (itemStart < text.size()) {
        const QString name = text.mid(itemStart).trimmed();
        if (!name.isEmpty()) AddOp(ieoEval, name);
    }
}

// Cuts the group into items first and then parses each as an expression of its own.
// GUEST.FIRSTNAME " " GUEST.SURNAME gives a GUEST node, a literal blank and a second GUEST node.
void TInfoEvalOp::ParseGroupItems(const QString& text, int depth) {
    if (depth > MaxInfoEvalDepth) throw TTooDeep{};
    QList<QString> items;
    qsizetype start = 0;
    int braces = 0;
    bool inQuote = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"') && braces == 0) {
            // A quote opens a new item; the quoted part stays one item with its quotes.
            if (!inQuote) {
                // In that example the blank before the quote has already closed the first item, so
                // an empty one is added here; the last loop drops it.
                items.append(text.mid(start, i - start));
                start = i;
            }
            inQuote = !inQuote;
        } else if (c == QLatin1Char(' ') && braces == 0 && !inQuote) {
            items.append(text.mid(start, i - start));
            start = i + 1;
        } else if (c == QLatin1Char('{')) {
            ++braces;
        } else if (c == QLatin1Char('}')) {
            --braces;
        }
    }
    items.append(text.mid(start));
    // The quotes are still on the item, so a quoted blank does not count as empty and
    // ParseExpression sees a literal. The depth is passed on unchanged because the group was
    // already counted.
    for (const QString& item : items)
        if (!item.trimmed().isEmpty()) ParseExpression(item, depth);
}

void TInfoEvalOp::Eval(const TInfoEvalSubject& obj, QString& text) const {
    // The result replaces what text held, and a missing or null subject leaves it empty, even for
    // literals.
    text.clear();
    if (std::holds_alternative<std::monostate>(obj)) return;
    if (const auto* p = std::get_if<TQV_Object*>(&obj); p && !*p) return;
    if (const auto* p = std::get_if<TQV_Guest*>(&obj); p && !*p) return;
    if (const auto* p = std::get_if<TQV_GuestGroup*>(&obj); p && !*p) return;
    switch (FType) {
    case ieoExpression:
    case ieoGroupedEval:
        EvalChildren(obj, text);
        break;
    case ieoLiteral:
        text = FFieldName;
        break;
    case ieoEval:
        if (const auto* guest = std::get_if<TQV_Guest*>(&obj))
            text = (*guest)->GetFieldValue(FFieldName);
        else if (const auto* group = std::get_if<TQV_GuestGroup*>(&obj))
            text = (*group)->GetField(FFieldName);
        else if (const auto* o = std::get_if<TQV_Object*>(&obj))
            text = (*o)->GetFieldValue(FFieldName);
        break;
    case ieoContext:
        EvalContext(obj, text);
        break;
    case ieoForEach:
        EvalForEach(obj, text);
        break;
    }
}

// Appends to text, unlike Eval, which clears its output; hence the separate part for each child.
void TInfoEvalOp::EvalChildren(const TInfoEvalSubject& obj, QString& text) const {
    QString part;
    for (const auto& op : FOps) {
        op->Eval(obj, part);
        text += part;
    }
}

void TInfoEvalOp::EvalContext(const TInfoEvalSubject& obj, QString& text) const {
    // Stays empty when the subject has no such context, and then no child runs: a literal below
    // GUEST is also left out for a seat without a guest.
    TInfoEvalSubject next;
    if (const auto* o = std::get_if<TQV_Object*>(&obj)) {
        auto* seat = dynamic_cast<TQV_Seat*>(*o);
        if (Is(FFieldName, "TABLE")) {
            if (TQV_Object* table = TableOf(*o)) next = table;
        } else if (Is(FFieldName, "SEAT")) {
            // The variant has no seat type, so a seat travels as a plan object and the
            // dynamic_cast above finds it again.
            if (seat) next = static_cast<TQV_Object*>(seat);
        } else if (Is(FFieldName, "GUEST")) {
            if (seat)
                if (TQV_Guest* guest = seat->GetGuest()) next = guest;
        }
    } else if (const auto* g = std::get_if<TQV_Guest*>(&obj)) {
        TQV_Guest* guest = *g;
        if (Is(FFieldName, "TABLE")) {
            if (TQV_Object* table = TableOfGuest(guest)) next = table;
        } else if (Is(FFieldName, "SEAT")) {
            if (TQV_Seat* seat = guest->GetSeat()) next = static_cast<TQV_Object*>(seat);
        } else if (Is(FFieldName, "GROUP")) {
            if (TQV_GuestGroup* group = guest->Group()) next = group;
        } else {
            // Only GUEST is left here, and a guest is its own context.
            next = guest;
        }
    }
    if (!std::holds_alternative<std::monostate>(next)) EvalChildren(next, text);
}

void TInfoEvalOp::EvalForEach(const TInfoEvalSubject& obj, QString& text) const {
    const auto* o = std::get_if<TQV_Object*>(&obj);
    // Lists start from a plan object only; guests and groups as subjects give empty text.
    if (!o) return;
    QList<TInfoEvalSubject> list;
    if (Is(FFieldName, "TABLES")) {
        TQV_OBjectList tables;
        (*o)->GetTables(tables);
        for (TQV_Object* t : tables)
            list.append(t);
    } else {
        TQV_SeatList seats;
        (*o)->GetSeats(seats);
        QList<TQV_GuestGroup*> groups;
        for (TQV_Seat* seat : seats) {
            if (Is(FFieldName, "SEATS")) {
                list.append(static_cast<TQV_Object*>(seat));
                continue;
            }
            TQV_Guest* guest = seat->GetGuest();
            if (!guest) continue;
            if (Is(FFieldName, "GUESTS")) {
                // Guests and groups are reached through the seats, so they follow seat order. A
                // group is listed once, at its first seated guest.
                list.append(guest);
            } else if (TQV_GuestGroup* group = guest->Group(); group && !groups.contains(group)) {
                groups.append(group);
                list.append(group);
            }
        }
    }
    QString part;
    for (qsizetype i = 0; i < list.size(); ++i) {
        EvalChildren(list[i], part);
        // The line break depends on position, not content. With an empty middle seat of three,
        // "SEATS.GUEST.SURNAME" leaves a blank line, while "GUESTS.SURNAME" gives two lines
        // because that seat was skipped.
        if (i > 0) text += QLatin1Char('\n');
        text += part;
        // Needed because EvalChildren appends; otherwise each line would repeat the earlier ones.
        part.clear();
    }
}

// ---- Evaluators ---------------------------------------------------------------------------

TInfoEvaluator::TInfoEvaluator(const QString& fieldname) : TInfoEvalOp(ieoExpression, fieldname) {
    // Square brackets: text outside is literal, text inside (brackets may nest) an expression.
    QString literal;
    qsizetype exprStart = 0;
    int depth = 0;
    for (qsizetype i = 0; i < fieldname.size(); ++i) {
        const QChar c = fieldname[i];
        if (c == QLatin1Char('[')) {
            // "Table [TABLEID]" stores the literal "Table " here and remembers where TABLEID
            // starts. Inner brackets only raise the depth and stay in the expression's text.
            if (depth++ == 0) {
                if (!literal.isEmpty()) AddOp(ieoLiteral, literal);
                literal.clear();
                exprStart = i + 1;
            }
        } else if (c == QLatin1Char(']')) {
            // A closing bracket without an opening one ends the template: nothing after it
            // (nor the literal it stands in) produces text.
            if (--depth < 0) return;
            if (depth == 0) {
                const QString expr = fieldname.mid(exprStart, i - exprStart);
                TInfoEvalOp* op = AddOp(ieoExpression, expr);
                try {
                    op->ParseExpression(expr, 0);
                } catch (const TTooDeep&) {
                    // The half-built node is the last one added, so it can be popped; a childless
                    // expression takes its place and evaluates to empty text.
                    FOps.pop_back();
                    AddOp(ieoExpression, expr);
                }
            }
        } else if (depth == 0) {
            literal += c;
        }
    }
    // An unclosed bracket leaves the depth above 0 and its text unused: "Table [TABLEID" gives
    // only "Table ".
    if (depth == 0 && !literal.isEmpty()) AddOp(ieoLiteral, literal);
}

TInfoEvaluator::~TInfoEvaluator() {
    // Only this evaluator's own entry: a newer evaluator of the same text may be cached.
    const auto it = Cache().constFind(FFieldName);
    if (it != Cache().constEnd() && it.value() == this) Cache().erase(it);
}

TInfoEvaluator* TInfoEvaluator::Prepare(const QString& expression) {
    // The reference into the hash stays valid while the evaluator is built, because the
    // constructor does not touch the cache.
    TInfoEvaluator*& slot = Cache()[expression];
    if (!slot) slot = new TInfoEvaluator(expression);
    // Counts start at 0, so the first caller holds 1. Each Prepare needs its own Release.
    slot->AddRef();
    return slot;
}

void TInfoEvaluator::Release(TInfoEvaluator* evaluator) {
    if (evaluator && --evaluator->FRefCount <= 0) delete evaluator;
}

QString TInfoEvaluator::Evaluate(const TInfoEvalSubject& obj, const QString& fieldname) {
    // The temporary runs the same destructor, whose pointer check keeps a cached evaluator of the
    // same text in place.
    const TInfoEvaluator temp(fieldname);
    QString text;
    temp.Eval(obj, text);
    return text;
}

qint32 TInfoEvaluator::CachedCount() {
    return qint32(Cache().size());
}

} // namespace qv
