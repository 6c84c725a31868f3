#pragma once

// Merging a list or composite value that two users changed, part by part: each side's
// additions, removals and changes against the value both last agreed on. Parts that only one
// side changed take that side's version; a part both changed, each otherwise, is settled by
// the caller (asked, or merged deeper).
//
// Each side brings its own base: the value as this client had it and the value as the server
// had it when they last agreed, each in its own spelling, so that a part's spelling never
// counts as a change.

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace qv {

// One part of a value: its key (unique within the value) and its content as text.
struct TValuePart {
    QString Key;
    QString Content;
};
using TValueParts = QList<TValuePart>;

// A part both sides changed, each otherwise: its key and its content in each version (none:
// the version lacks the part).
struct TPartClash {
    QString Key;
    std::optional<QString> BaseMine;
    std::optional<QString> Mine;
    std::optional<QString> BaseTheirs;
    std::optional<QString> Theirs;
};
// The content a clashing part takes; none: the part goes.
using TPartClashSettler = std::function<std::optional<QString>(const TPartClash&)>;

// Their parts with each of my changes where they left the part as their base had it. Order:
// theirs, with each part only mine has after the part it follows in mine (first when none).
TValueParts MergeValueParts(const TValueParts& basemine, const TValueParts& mine, const TValueParts& basetheirs,
                            const TValueParts& theirs, const TPartClashSettler& both);

// An element of an XML text whose elements carry a key attribute (a floor plan's objects by
// their "guid"): its name, its attributes in order, its keyed child elements and the rest of
// its content as written (text and elements without a key), each run after the child it
// follows.
struct TXmlPart {
    QString Name;
    QString Key;
    QList<std::pair<QString, QString>> Attributes;
    QList<TXmlPart> Children;
    // The key of the child a run follows (empty: before the first child) and the run's text.
    QList<std::pair<QString, QString>> Content;
};

// How the elements of a keyed XML text are told apart, and how deep they may nest.
struct TXmlPartKeys {
    // The key attribute, its name compared without regard to case.
    QString Attribute;
    // The key an attribute's text stands for, the same for every spelling of one key (empty:
    // the element has no key of its own); without it, the text trimmed, in lower case. A keyed
    // element's key attribute is written as its key.
    std::function<QString(const QString&)> KeyOf = nullptr;
    // A text whose elements nest deeper than this does not read.
    int MaxDepth = 256;
    // Whether an element's keyed children are parts of it rather than elements of their own (a
    // table's seats, which its drawn chairs count by their order): the parts go only with it,
    // and where both sides made it up otherwise (its content or its parts), or one side changed
    // a part the other removed, it is taken whole from one side. None: no element has parts.
    std::function<bool(const TXmlPart&)> HasParts = nullptr;
};

// The root element of the text; none when the text does not read, its elements nest deeper
// than the keys allow, the root has no key or two elements have one key.
std::optional<TXmlPart> ReadXmlParts(const QString& text, const TXmlPartKeys& keys);
QString WriteXmlParts(const TXmlPart& root);

// How a side changed where elements sit, when a clash is about that: elements that went into a
// new element together (a group of objects made of them), out of one the side took apart (a
// group ungrouped: its children went to its parent), from one element into another, or, on the
// side that did none of that, where the elements lie within their parents (only the placing
// attributes), that it removed some of them, or anything else about them.
enum class TXmlPlaceChange { None, Grouped, Ungrouped, Moved, Placed, Deleted, Changed };

// A part of a keyed element both sides changed, each otherwise: the element's key, the group of
// attributes (empty: the element itself, which one side removed, or its content) and each
// side's version of the element (null: removed). Where one side moved elements into, out of or
// between elements (see TXmlPlaceChange), the clash is about the element they went into or came
// out of (the group), with its members, as one: how each side changed them, and each side's
// version of the group.
struct TXmlPartClash {
    QString ElementKey;
    QString Group;
    const TXmlPart* Mine = nullptr;
    const TXmlPart* Theirs = nullptr;
    TXmlPlaceChange MineChange = TXmlPlaceChange::None;
    TXmlPlaceChange TheirsChange = TXmlPlaceChange::None;
    // The elements of the clash the side that said Deleted removed: the group, its members or
    // the groups its members came out of.
    QStringList Removed = {};
};

// Merges two versions of a keyed XML tree against their bases element by element and, within
// an element present in all four, attribute group by attribute group (`group` names the group
// of an attribute: "left" and "top" go together as a position). `keepmine` settles a clash
// (true: this side's version). An element the merge keeps from one side where the other side
// removed it keeps from that side everything in it the other side removed with it, unasked;
// an element with parts (see TXmlPartKeys) goes with its parts, and they with it. An element is the same element wherever it sits: one a side
// moved to another parent (grouped, ungrouped) is never held twice, and never lost. Such a move
// goes with the element it went into or came out of, and with the attribute groups that place
// an element within its parent (`placing`, none when not given): when the other side changed
// any of that meanwhile, the one clash about them settles all of it, for every element the
// move concerns. Children of an element taken apart that the other side added (or of one the
// merge does not make) go to its parent, `carry` placing each there as it lay in that element.
// None when a version does not read (ReadXmlParts) or the roots differ: the merge then does
// not run.
std::optional<QString> MergeXmlParts(const QString& basemine, const QString& mine, const QString& basetheirs,
                                     const QString& theirs, const TXmlPartKeys& keys,
                                     const std::function<QString(const QString&)>& group,
                                     const std::function<bool(const TXmlPartClash&)>& keepmine,
                                     const std::function<bool(const QString&)>& placing = nullptr,
                                     const std::function<void(TXmlPart& element, const TXmlPart& group)>& carry = nullptr);

} // namespace qv
