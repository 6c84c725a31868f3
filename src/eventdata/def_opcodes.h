#pragma once

// The operation nodes of the rule scripts ("defaulting.xml" and its relatives): command nodes
// made from XML elements, with their attributes and children, and text nodes made from the
// character data between tags. The keyword commands are "root", "select", "case", "if",
// "break", "continue" and "set"; every other element names a field of the record the rules
// run on. Attribute values are expressions: "@" a field reference, "$" a translation, "=" a
// function, anything else plain text.

#include "plan/plan_types.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qv {

class TGenericDataSet;
class TQV_DefCommand;

// What the nodes of a script run against: a rule set of the defaulting or a guest filter.
class IQVScriptContext {
public:
    virtual ~IQVScriptContext() = default;
    // The record under work; nullptr when there is none.
    virtual TGenericDataSet* DataSet() const = 0;
    // An attribute value evaluated against that record.
    virtual QString Evaluate(const QString& value) const = 0;
    // Whether elements other than the keywords name fields of the record (text, "erase",
    // "clear"; the defaulting) or are plain blocks (the filters).
    virtual bool HasFieldElements() const { return true; }
    // Whether "if" knows "lt" and "gt" (the defaulting) or "!*=" (the filters).
    virtual bool FilterOperators() const { return false; }
    // A field element wrote the field.
    virtual void AddDefaultedField(const QString& fieldname) { Q_UNUSED(fieldname); }
};

// Comparisons of the scripts: the text without blanks and control characters at its end; an
// ordinal comparison with the ASCII letters a to z folded to upper case; whether the item is
// an entry of the comma text list, letter case ignored.
QString ScriptTrimRight(const QString& text);
int ScriptCompareText(const QString& a, const QString& b);
bool ScriptItemInList(const QString& list, const QString& item);

enum TControlFlag : quint8 { cfNone, cfBreak, cfContinue };
template <> inline constexpr int EnumCount<TControlFlag> = cfContinue + 1;
using TControlFlags = TEnumSet<TControlFlag, quint8>;

// Base of the nodes.
class TQV_DefOpcode {
public:
    TQV_DefOpcode(IQVScriptContext* context, TQV_DefCommand* owner)
        : FContext(context), FOwner(owner) {}
    virtual ~TQV_DefOpcode() = default;
    TQV_DefOpcode(const TQV_DefOpcode&) = delete;
    TQV_DefOpcode& operator=(const TQV_DefOpcode&) = delete;

    virtual void Execute() = 0;

    IQVScriptContext* Context() const { return FContext; }
    // The enclosing command; nullptr for the root of a section.
    TQV_DefCommand* Owner() const { return FOwner; }

protected:
    IQVScriptContext* FContext;
    TQV_DefCommand* FOwner;
};

// An element: its name as written, its attributes ("name=value" lines; names compare without
// regard to case) and its children in document order.
class TQV_DefCommand : public TQV_DefOpcode {
public:
    TQV_DefCommand(IQVScriptContext* context, TQV_DefCommand* owner, const QString& command,
                   const QStringList& attribs);
    // Frees the whole subtree without recursion, however deep it is.
    ~TQV_DefCommand() override;

    void Execute() override;

    // Appends a child (the command owns it) and gives it back.
    template <class T> T* AddChild(std::unique_ptr<T> child) {
        T* raw = child.get();
        FCommandList.push_back(std::move(child));
        return raw;
    }

    const QString& Command() const { return FCommand; }
    const QStringList& Attribs() const { return FAttribs; }
    const std::vector<std::unique_ptr<TQV_DefOpcode>>& CommandList() const { return FCommandList; }
    TControlFlags ControlFlags() const { return FControlFlags; }

    // The attribute's text; empty when absent.
    QString GetAttribute(const QString& name) const;
    // An attribute read as a switch: "true" in any letter case or a whole number other than 0.
    bool GetAttributeBool(const QString& name) const;
    // Whether the element name is `name`, letter case ignored.
    bool IsCommand(QLatin1StringView name) const;

private:
    // Runs the children in order and stops after the child that set cfBreak or cfContinue on
    // this command; the flags are emptied first. Nothing happens without children.
    void RunChildren();
    void ExecuteSelect();
    void ExecuteCase();
    void ExecuteSet();
    void ExecuteFieldElement();
    bool EvaluateCondition() const;
    // Sets the flag on this command and on each enclosing one up to and including the nearest
    // one named `stopat` (or "for"), else up to the section root.
    void Propagate(TControlFlag flag, QLatin1StringView stopat);

    QString FCommand;
    QStringList FAttribs;
    std::vector<std::unique_ptr<TQV_DefOpcode>> FCommandList;
    TControlFlags FControlFlags;
};

// Character data inside an element: writes the text into the field its element names.
class TQV_DefText : public TQV_DefOpcode {
public:
    TQV_DefText(IQVScriptContext* context, TQV_DefCommand* owner, const QString& text)
        : TQV_DefOpcode(context, owner), FText(text) {}

    void Execute() override;

    const QString& Text() const { return FText; }

private:
    QString FText;
};

} // namespace qv
