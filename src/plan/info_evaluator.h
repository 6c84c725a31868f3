#pragma once

// The info-label language: a template whose expressions in square brackets are evaluated
// against a plan object, a guest or a guest group. "Table [TABLEID]" gives the literal "Table "
// and the table's TABLEID; "[GUESTS.SURNAME]" lists the surnames of the guests at a table, one
// per line; "[SEATS.{GUEST.FIRSTNAME " " GUEST.SURNAME}]" lists first name and surname of the
// guest on every seat.
//
// TInfoEvaluator compiles a template once into a tree of TInfoEvalOp nodes. Compiled templates
// are shared: every holder of the same text gets the same evaluator through Prepare, which is
// reference counted (AddRef / Release). Compiling never fails: malformed templates give partial
// trees, and an expression nested deeper than MaxInfoEvalDepth gives empty text. Main thread
// only (the cache and the counts have no locks).

#include <QList>
#include <QString>

#include <memory>
#include <variant>
#include <vector>

namespace qv {

class TQV_Object;
class TQV_Guest;
class TQV_GuestGroup;

enum TInfoEvalOpType { ieoExpression, ieoLiteral, ieoContext, ieoForEach, ieoGroupedEval, ieoEval };

// What an expression is evaluated against; monostate for none.
using TInfoEvalSubject = std::variant<std::monostate, TQV_Object*, TQV_Guest*, TQV_GuestGroup*>;

// How deep prefixes and groups may nest within one bracketed expression.
inline constexpr int MaxInfoEvalDepth = 32;

class TInfoEvalOp {
public:
    TInfoEvalOp(TInfoEvalOpType AType, const QString& AField);
    virtual ~TInfoEvalOp();
    TInfoEvalOp(const TInfoEvalOp&) = delete;
    TInfoEvalOp& operator=(const TInfoEvalOp&) = delete;

    // The node's text for the subject (empty for none).
    void Eval(const TInfoEvalSubject& obj, QString& text) const;

    TInfoEvalOpType Type() const { return FType; }
    const QString& FieldName() const { return FFieldName; }
    qint32 OpCount() const { return qint32(FOps.size()); }
    const TInfoEvalOp* Op(qint32 i) const { return FOps.at(size_t(i)).get(); }

protected:
    friend class TInfoEvaluator;

    TInfoEvalOp* AddOp(TInfoEvalOpType AType, const QString& AField);
    // Parses an expression (the text inside brackets, or an item of a group) into children of
    // this node; depth counts the enclosing prefixes and groups.
    void ParseExpression(const QString& text, int depth);
    void ParseGroupItems(const QString& text, int depth);
    void EvalChildren(const TInfoEvalSubject& obj, QString& text) const;
    void EvalContext(const TInfoEvalSubject& obj, QString& text) const;
    void EvalForEach(const TInfoEvalSubject& obj, QString& text) const;

    TInfoEvalOpType FType;
    std::vector<std::unique_ptr<TInfoEvalOp>> FOps;
    QString FFieldName;
};

class TInfoEvaluator : public TInfoEvalOp {
public:
    // The shared evaluator of the template text (compared exactly, letter case included),
    // compiled on first use; its count is raised by one for the caller.
    static TInfoEvaluator* Prepare(const QString& expression);
    // Lowers the count; at zero the evaluator is freed and leaves the cache. Nothing for null.
    static void Release(TInfoEvaluator* evaluator);
    void AddRef() { ++FRefCount; }
    qint32 RefCount() const { return FRefCount; }

    // One-shot evaluation of a template with a temporary evaluator (the cache is not touched).
    static QString Evaluate(const TInfoEvalSubject& obj, const QString& fieldname);
    // The number of cached templates.
    static qint32 CachedCount();

    // Compiles the template; prefer Prepare.
    explicit TInfoEvaluator(const QString& fieldname);
    ~TInfoEvaluator() override;

private:
    qint32 FRefCount = 0;
};

} // namespace qv
