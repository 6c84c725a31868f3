#pragma once

// The node tree of a report template and its parser. A template is XML: the engine's commands
// (loops, conditions, variables, data sections) and layout elements, which the engine passes
// on to the layout sink with their attributes evaluated. The tree is parsed once and executed
// as often as the report is produced (report_document.h).

#include "foundation/errors.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

namespace qv {

class ILayoutSink;

} // namespace qv

namespace qv::report {

class TQV_DocCommand;
class TQV_Document;

// Limits that keep hostile templates from exhausting the stack or memory.
// Elements nested deeper than this (includes counted with their place) are refused.
inline constexpr int MaxTemplateDepth = 256;
// A template file larger than this is refused.
inline constexpr qint64 MaxTemplateFileSize = 16 * 1024 * 1024;
// An attribute value or a piece of character data longer than this (UTF-16 units) is refused.
inline constexpr qsizetype MaxTemplateTextLength = 1024 * 1024;

// A template that cannot be used: not well-formed, too deep, too large, or including itself.
// The message names the file, line and column.
class EReportTemplateError : public EQVError {
public:
    EReportTemplateError(const QString& filename, qint64 line, qint64 column, const QString& what);
    QString FileName;
    qint64 Line = 0;
    qint64 Column = 0;
};

// What an element of the template is to the engine, found once from its name (compared
// without regard to letter case).
enum class TQVCommandKind {
    Layout, Root, ForEach, RoomDesc, TableDesc, GuestList, Aggregate, SeatList, SeatHistory,
    PlaceCards, ColumnField, GuestSelection, HistorySelection, SeatSelection, SelCondition,
    SelConditions, QVRoom, QVTable, Select, Case, If, For, Break, Continue, Set, Add, QVField,
    QVBarcode, QVExpand, PageFormat, PageStyle, Include
};
TQVCommandKind CommandKindOf(const QString& name);

enum TControlFlag : quint8 { cfNone = 0, cfBreak = 1, cfContinue = 2 };
using TControlFlags = quint8;

// The base of all nodes.
class TQV_DocOpcode {
public:
    TQV_DocOpcode(TQV_Document* document, TQV_DocCommand* owner)
        : FDocument(document), FOwner(owner) {}
    virtual ~TQV_DocOpcode() = default;
    TQV_DocOpcode(const TQV_DocOpcode&) = delete;
    TQV_DocOpcode& operator=(const TQV_DocOpcode&) = delete;

    // Produces the node's stream into sink.
    virtual void Execute(ILayoutSink* sink) = 0;

    TQV_Document* FDocument;
    ILayoutSink* FDocHandle = nullptr;
    TQV_DocCommand* FOwner;
};

// Character data between tags, as the XML parser delivered it; printed unchanged.
class TQV_DocText : public TQV_DocOpcode {
public:
    TQV_DocText(TQV_Document* document, TQV_DocCommand* owner, const QString& text)
        : TQV_DocOpcode(document, owner), FText(text) {}
    void Execute(ILayoutSink* sink) override;
    QString FText;
};

// The markup collected from a "QV_XML" element, handed on as XML.
class TQV_DocXML : public TQV_DocOpcode {
public:
    using TQV_DocOpcode::TQV_DocOpcode;
    void Execute(ILayoutSink* sink) override;
    QString FWriter;
};

using TQVAttribute = QPair<QString, QString>;

// One element of the template.
class TQV_DocCommand : public TQV_DocOpcode {
public:
    TQV_DocCommand(TQV_Document* document, TQV_DocCommand* owner, const QString& command,
                   QList<TQVAttribute> attribs);
    void Execute(ILayoutSink* sink) override;

    // Appends a child and gives it back.
    template <class T> T* AddChild(std::unique_ptr<T> child) {
        T* raw = child.get();
        FCommandList.push_back(std::move(child));
        return raw;
    }

    // Attributes by name, without regard to letter case.
    bool HasAttr(const QString& name) const;
    QString RawAttr(const QString& name) const;
    // The attribute's value evaluated (report_values.h); empty when absent.
    QString EvalAttr(const QString& name) const;
    // Sets an attribute, keeping the list sorted.
    void SetAttr(const QString& name, const QString& value);

    // Runs the children in order, stopping after one that left break or continue here.
    void ExecuteBlock(ILayoutSink* sink);
    // Runs every child, whatever flags they leave.
    void ExecuteAll(ILayoutSink* sink);
    // The element as a layout element: start, attributes, children as a block, end.
    void ExecuteLayout(ILayoutSink* sink);

    QString FCommand;
    TQVCommandKind FKind;
    // Sorted by name without regard to letter case (equal names keep their order).
    QList<TQVAttribute> FAttribs;
    std::vector<std::unique_ptr<TQV_DocOpcode>> FCommandList;
    TControlFlags FControlFlags = cfNone;
    // Where the element starts in its file, for messages.
    qint64 FLine = 0;
    qint64 FColumn = 0;
    // The element's nesting depth, counted from the template's root (includes continue the
    // count of their place).
    int FDepth = 0;
    // Of an "include": the name of the template or plan whose content is loaded as its
    // children, and the file the element is written in (for messages).
    QString FCachedReportName;
    QString FFileName;
};

// An "include" is an element like any other; its content, loaded from a template or plan file
// when it runs, becomes its children.
using TQV_IncludeCommand = TQV_DocCommand;

// Builds the tree of a template from its text.
class TQV_DocumentParser {
public:
    explicit TQV_DocumentParser(TQV_Document* document) : FCurrentDocument(document) {}

    // Parses a whole template; gives its "QV_REPORT" element (nullptr when it has none).
    // Raises EReportTemplateError; nothing is kept then.
    std::unique_ptr<TQV_DocCommand> ParseTemplate(const QString& text, const QString& filename);

    // Parses a place-card template: its "QV_PLACECARDS" element, whose "QV_PLACECARD" children
    // are the card positions (nullptr when it has none). Raises EReportTemplateError.
    std::unique_ptr<TQV_DocCommand> ParsePlaceCards(const QString& text, const QString& filename);

    // Parses an included file into a new list of children of include; raises
    // EReportTemplateError and leaves include unchanged then.
    std::vector<std::unique_ptr<TQV_DocOpcode>> ParseInclude(const QString& text,
                                                             const QString& filename,
                                                             TQV_IncludeCommand* include);

private:
    // Runs the XML reader; elements go under FCurrentCommand (or become FRoot).
    void Run(const QString& text, const QString& filename, int basedepth);

    TQV_Document* FCurrentDocument;
    TQV_DocCommand* FCurrentCommand = nullptr;
    std::unique_ptr<TQV_DocCommand> FRoot;
    TQV_DocXML* FCurrentXML = nullptr;
    bool bInXML = false;
    // Parsing a place-card template: "QV_PLACECARDS" is the root, "QV_PLACECARD" an element.
    bool bPlaceCards = false;
};

} // namespace qv::report
