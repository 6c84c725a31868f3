#include "server/part_merge.h"

#include "foundation/text_helpers.h"

#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <vector>

namespace qv {

namespace {

QHash<QString, QString> PartsByKey(const TValueParts& parts) {
    QHash<QString, QString> byKey;
    for (const TValuePart& part : parts) byKey.insert(part.Key, part.Content);
    return byKey;
}

std::optional<QString> PartOf(const QHash<QString, QString>& parts, const QString& key) {
    const auto it = parts.constFind(key);
    return it == parts.constEnd() ? std::nullopt : std::optional<QString>(it.value());
}

} // namespace

TValueParts MergeValueParts(const TValueParts& basemine, const TValueParts& mine, const TValueParts& basetheirs,
                            const TValueParts& theirs, const TPartClashSettler& both) {
    const QHash<QString, QString> bm = PartsByKey(basemine);
    const QHash<QString, QString> m = PartsByKey(mine);
    const QHash<QString, QString> bt = PartsByKey(basetheirs);
    const QHash<QString, QString> t = PartsByKey(theirs);
    // Every key of the four versions, once.
    QStringList keys;
    QSet<QString> seen;
    for (const TValueParts* parts : {&theirs, &mine, &basetheirs, &basemine})
        for (const TValuePart& part : *parts)
            if (!seen.contains(part.Key)) {
                seen.insert(part.Key);
                keys << part.Key;
            }
    QHash<QString, QString> merged;
    for (const QString& key : std::as_const(keys)) {
        TPartClash clash{key, PartOf(bm, key), PartOf(m, key), PartOf(bt, key), PartOf(t, key)};
        std::optional<QString> content;
        if (clash.Mine == clash.BaseMine)
            content = clash.Theirs;
        else if (clash.Theirs == clash.BaseTheirs || clash.Mine == clash.Theirs)
            content = clash.Mine;
        else
            content = both(clash);
        if (content) merged.insert(key, *content);
    }
    // Their order; a part only mine has follows the part it follows in mine.
    TValueParts out;
    QSet<QString> placed;
    for (const TValuePart& part : theirs)
        if (merged.contains(part.Key)) {
            out.append({part.Key, merged.value(part.Key)});
            placed.insert(part.Key);
        }
    QString previous;
    for (const TValuePart& part : mine) {
        if (merged.contains(part.Key) && !placed.contains(part.Key)) {
            qsizetype at = 0;
            if (!previous.isEmpty())
                for (qsizetype i = 0; i < out.size(); ++i)
                    if (out[i].Key == previous) at = i + 1;
            out.insert(at, {part.Key, merged.value(part.Key)});
            placed.insert(part.Key);
        }
        if (placed.contains(part.Key)) previous = part.Key;
    }
    // A part settled into a version neither side's order holds (seldom: the bases alone had it).
    for (const QString& key : std::as_const(keys))
        if (merged.contains(key) && !placed.contains(key)) out.append({key, merged.value(key)});
    return out;
}

// ---- Keyed XML ---------------------------------------------------------------------------------

namespace {

void AddContent(TXmlPart& part, const QString& raw) {
    const QString after = part.Children.isEmpty() ? QString() : part.Children.last().Key;
    if (!part.Content.isEmpty() && part.Content.last().first == after)
        part.Content.last().second += raw;
    else
        part.Content.append({after, raw});
}

// The element the reader stands on, whole, as XML text (the reader then stands on its end);
// none when elements inside it nest more than `levels` deep, itself counted.
std::optional<QString> CopiedElement(QXmlStreamReader& reader, int levels) {
    QString raw;
    QXmlStreamWriter writer(&raw);
    writer.writeCurrentToken(reader);
    for (int depth = 1; depth > 0 && !reader.atEnd();) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > levels) return std::nullopt;
        if (token == QXmlStreamReader::EndElement) --depth;
        if (token != QXmlStreamReader::Invalid) writer.writeCurrentToken(reader);
    }
    return raw;
}

// The key attribute of an element, its name compared without regard to case; -1 when it has none.
qsizetype KeyAttributeIndex(const QXmlStreamAttributes& attributes, const QString& name) {
    for (qsizetype i = 0; i < attributes.size(); ++i)
        if (attributes[i].qualifiedName().compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void WritePart(const TXmlPart& part, QString& out) {
    out += u'<' + part.Name;
    for (const auto& [name, value] : part.Attributes) out += u' ' + name + QLatin1String("=\"") + XMLAttributeText(value) + u'"';
    out += QLatin1String(" >");
    // The element's own text goes as written, without line breaks of this writer's in it (a
    // text object's words); each child element on lines of its own.
    QSet<QString> children;
    for (const TXmlPart& child : part.Children) children.insert(child.Key);
    const auto runsAfter = [&part, &out](const QString& key) {
        for (const auto& [after, raw] : part.Content)
            if (after == key) out += raw;
    };
    runsAfter(QString());
    for (const TXmlPart& child : part.Children) {
        if (!out.endsWith(u'\n')) out += u'\n';
        WritePart(child, out);
        runsAfter(child.Key);
    }
    // Runs after a child that is gone stay, at the end.
    for (const auto& [after, raw] : part.Content)
        if (!after.isEmpty() && !children.contains(after)) out += raw;
    if (part.Children.isEmpty() && part.Content.isEmpty()) out += u'\n';
    out += QLatin1String("</") + part.Name + QLatin1String(">\n");
}

QString ContentText(const TXmlPart& part) {
    QString text;
    for (const auto& [after, raw] : part.Content) text += after + u'\x1f' + raw + u'\x1e';
    return text;
}

// One version of a keyed tree, element by element: each element by its key, with the key of
// its parent (none for the root), in the order of the text.
struct TFlatTree {
    QHash<QString, const TXmlPart*> Parts;
    QHash<QString, QString> Parents;
    QStringList Order;

    void Add(const TXmlPart& part, const QString& parent) {
        Parts.insert(part.Key, &part);
        Parents.insert(part.Key, parent);
        Order.append(part.Key);
        for (const TXmlPart& child : part.Children) Add(child, part.Key);
    }
    bool Has(const QString& key) const { return Parts.contains(key); }
    const TXmlPart* Part(const QString& key) const { return Parts.value(key); }
};

QStringList ChildKeys(const TXmlPart* part) {
    QStringList keys;
    if (part != nullptr)
        for (const TXmlPart& child : part->Children) keys << child.Key;
    return keys;
}

// The element and everything in it as written; none when the version lacks it.
std::optional<QString> SubtreeText(const TXmlPart* part) {
    if (part == nullptr) return std::nullopt;
    QString text;
    WritePart(*part, text);
    return text;
}

// Elements a side moved into, out of or between elements: the element they went into or came
// out of (its group), how, and the elements moved. Settled as one by `Winner` (the version
// whose placing of them the merge takes).
struct TPlaceMove {
    int Side = 0;
    QString Group;
    TXmlPlaceChange Change = TXmlPlaceChange::None;
    QStringList Members;
    // Elements the side took apart as its members left them for the group (ungrouped and
    // grouped anew in one go): they go or stay with the move.
    QStringList TakenApart;
    // Every element the move concerns: its group, its members, the elements taken apart and,
    // for a move between two elements that stay, those two.
    QSet<QString> Keys;
    int Winner = -1;
};

class TXmlPartMerger {
public:
    enum { BM = 0, M = 1, BT = 2, T = 3 };

    TXmlPartMerger(const TXmlPart* versions[4], const TXmlPartKeys& keys, const std::function<QString(const QString&)>& group,
                   const std::function<bool(const QString&)>& placing, const std::function<bool(const TXmlPartClash&)>& keepmine,
                   const std::function<void(TXmlPart&, const TXmlPart&)>& carry)
        : FHasParts(keys.HasParts), FGroup(group), FPlacing(placing), FKeepMine(keepmine), FCarry(carry) {
        for (int v = 0; v < 4; ++v) FTrees[v].Add(*versions[v], QString());
        FRoot = versions[T]->Key;
    }

    TXmlPart Merge() {
        FindMoves(M);
        FindMoves(T);
        SettleMoves();
        // Every element of the four versions, in the order their texts have them.
        QStringList keys;
        QSet<QString> seen;
        for (int v : {T, M, BT, BM})
            for (const QString& key : FTrees[v].Order)
                if (!seen.contains(key)) {
                    seen.insert(key);
                    keys << key;
                }
        for (const QString& key : std::as_const(keys)) Exists(key);
        for (const QString& key : std::as_const(keys))
            if (FExists.value(key) && key != FRoot) FChildren[FParentOf.value(key)].append(key);
        return Build(FRoot);
    }

private:
    // ---- Moves between parents ----

    void FindMoves(int side) {
        const TFlatTree& now = FTrees[side];
        const TFlatTree& base = FTrees[side - 1];
        for (const QString& key : now.Order) {
            if (!base.Has(key)) continue;
            const QString to = now.Parents.value(key);
            const QString from = base.Parents.value(key);
            if (to == from) continue;
            TPlaceMove move;
            move.Side = side;
            if (!base.Has(to)) {
                move.Group = to;
                move.Change = TXmlPlaceChange::Grouped;
            } else if (!now.Has(from)) {
                move.Group = from;
                move.Change = TXmlPlaceChange::Ungrouped;
            } else {
                move.Group = key;
                move.Change = TXmlPlaceChange::Moved;
            }
            auto it = std::find_if(FMoves.begin(), FMoves.end(), [&move](const TPlaceMove& m) {
                return m.Side == move.Side && m.Group == move.Group && m.Change == move.Change;
            });
            if (it == FMoves.end()) {
                move.Keys.insert(move.Group);
                FMoves.append(move);
                it = FMoves.end() - 1;
            }
            it->Members.append(key);
            it->Keys.insert(key);
            if (move.Change == TXmlPlaceChange::Grouped && !now.Has(from) && from != it->Group && !it->TakenApart.contains(from)) {
                it->TakenApart.append(from);
                it->Keys.insert(from);
            }
            if (move.Change == TXmlPlaceChange::Moved) {
                it->Keys.insert(to);
                it->Keys.insert(from);
            }
        }
    }

    // The attribute groups of a version of an element that place it within its parent.
    QHash<QString, QString> Placing(const TXmlPart* part) const {
        QHash<QString, QString> placing;
        if (part == nullptr || !FPlacing) return placing;
        for (const TValuePart& g : Groups(*part))
            if (FPlacing(g.Key)) placing.insert(g.Key, g.Content);
        return placing;
    }
    QString Unplaced(const TXmlPart* part) const {
        QString text;
        if (part == nullptr) return text;
        for (const TValuePart& g : Groups(*part))
            if (!FPlacing || !FPlacing(g.Key)) text += g.Key + u'\x1d' + g.Content;
        return text + u'\x1c' + ContentText(*part);
    }

    // What the other side changed of what the move concerns: nothing (None), only where its
    // elements lie (Placed), removed some of them (Deleted, the elements in `removed`), or more
    // (Changed).
    TXmlPlaceChange OtherChange(const TPlaceMove& move, int other, QStringList* removed) const {
        const TFlatTree& now = FTrees[other];
        const TFlatTree& base = FTrees[other - 1];
        bool placed = false;
        bool changed = false;
        QStringList groups = move.TakenApart;
        if (!move.Members.contains(move.Group)) groups.prepend(move.Group);
        for (const QString& group : std::as_const(groups)) {
            if (!base.Has(group)) continue;
            const TXmlPart* was = base.Part(group);
            const TXmlPart* is = now.Part(group);
            if (is == nullptr) removed->append(group);
            changed = changed || is == nullptr || Unplaced(is) != Unplaced(was) || ChildKeys(is) != ChildKeys(was);
            placed = placed || (is != nullptr && Placing(is) != Placing(was));
        }
        for (const QString& key : move.Members) {
            if (!base.Has(key)) continue;
            if (!now.Has(key)) removed->append(key);
            changed = changed || !now.Has(key) || now.Parents.value(key) != base.Parents.value(key);
            placed = placed || (now.Has(key) && Placing(now.Part(key)) != Placing(base.Part(key)));
        }
        if (!removed->isEmpty()) return TXmlPlaceChange::Deleted;
        if (changed) return TXmlPlaceChange::Changed;
        return placed ? TXmlPlaceChange::Placed : TXmlPlaceChange::None;
    }

    // Whether the two sides made the same move (both took one group apart).
    bool SameMove(const TPlaceMove& a, const TPlaceMove& b) const {
        if (a.Group != b.Group || a.Change != b.Change || QSet<QString>(a.Members.cbegin(), a.Members.cend()) !=
                                                              QSet<QString>(b.Members.cbegin(), b.Members.cend()))
            return false;
        for (const QString& key : a.Members)
            if (FTrees[M].Parents.value(key) != FTrees[T].Parents.value(key)) return false;
        return FTrees[M].Has(a.Group) == FTrees[T].Has(a.Group);
    }

    // Each move goes as its side made it unless the other side changed what it concerns: then
    // the planner is asked once, and the answer settles the move and every move of the other
    // side that concerns the same elements.
    void SettleMoves() {
        for (int side : {M, T})
            for (qsizetype i = 0; i < FMoves.size(); ++i) {
                TPlaceMove& move = FMoves[i];
                if (move.Side != side || move.Winner >= 0) continue;
                const int other = side == M ? T : M;
                QList<qsizetype> crossing;
                for (qsizetype j = 0; j < FMoves.size(); ++j)
                    if (FMoves[j].Side == other && FMoves[j].Winner < 0 && FMoves[j].Keys.intersects(move.Keys)) crossing << j;
                int winner = side;
                if (crossing.size() == 1 && SameMove(move, FMoves[crossing.first()])) {
                    winner = M;
                } else {
                    QStringList removed;
                    const TXmlPlaceChange theirs =
                        crossing.isEmpty() ? OtherChange(move, other, &removed) : FMoves[crossing.first()].Change;
                    if (theirs != TXmlPlaceChange::None) {
                        TXmlPartClash clash{move.Group, QString(), FTrees[M].Part(move.Group), FTrees[T].Part(move.Group)};
                        clash.MineChange = side == M ? move.Change : theirs;
                        clash.TheirsChange = side == M ? theirs : move.Change;
                        clash.Removed = removed;
                        winner = FKeepMine(clash) ? M : T;
                    }
                }
                move.Winner = winner;
                for (qsizetype j : std::as_const(crossing)) FMoves[j].Winner = winner;
            }
        for (const TPlaceMove& move : std::as_const(FMoves))
            for (const QString& key : move.Keys)
                if (!FSettled.contains(key)) FSettled.insert(key, move.Winner);
        for (const TPlaceMove& move : std::as_const(FMoves)) {
            if (move.Change != TXmlPlaceChange::Moved && !FTrees[move.Winner].Has(move.Group)) FDissolved.insert(move.Group);
            for (const QString& apart : move.TakenApart)
                if (!FTrees[move.Winner].Has(apart)) FDissolved.insert(apart);
        }
    }

    // ---- Which elements stay, and where ----

    // The parent an element has in the versions that hold it.
    QString ParentIn(const QString& key, std::initializer_list<int> versions) const {
        for (int v : versions)
            if (FTrees[v].Has(key)) return FTrees[v].Parents.value(key);
        return QString();
    }

    bool Exists(const QString& key) {
        if (const auto it = FExists.constFind(key); it != FExists.constEnd()) return it.value();
        if (key == FRoot) return FExists[key] = true;
        // A tree that no version holds as one (each side moved the other's element into its
        // own) keeps neither link of the loop.
        if (FDeciding.contains(key)) return false;
        FDeciding.insert(key);
        const bool exists = Decide(key);
        FDeciding.remove(key);
        FExists.insert(key, exists);
        return exists;
    }

    bool Decide(const QString& key) {
        if (const auto settled = FSettled.constFind(key); settled != FSettled.constEnd()) {
            const TFlatTree& winner = FTrees[settled.value()];
            if (!winner.Has(key)) return false;
            QString parent = winner.Parents.value(key);
            if (!Exists(parent)) return false;
            FParentOf.insert(key, parent);
            FSource.insert(key, settled.value());
            TakeWhole(key, settled.value());
            return true;
        }
        QString parent = ParentIn(key, {T, M, BT, BM});
        // The element went into a group the merge does not make, or out of one it took apart:
        // it goes where that group is. Parts never leave what they are parts of.
        QStringList carried;
        while (!Exists(parent)) {
            if (!FDissolved.contains(parent) || HasParts(parent)) return false;
            carried << parent;
            parent = ParentIn(parent, {T, M, BT, BM});
        }
        if (const int side = carried.isEmpty() ? FollowedSide(parent, key) : -1;
            side >= 0 && (!FTrees[side].Has(key) || FTrees[side].Parents.value(key) == parent)) {
            if (!FTrees[side].Has(key)) return false;
            FParentOf.insert(key, parent);
            FSource.insert(key, side);
            if (FWhole.contains(parent)) FWhole.insert(key, side);
            return true;
        }
        const std::optional<QString> bm = SubtreeText(FTrees[BM].Part(key));
        const std::optional<QString> m = SubtreeText(FTrees[M].Part(key));
        const std::optional<QString> bt = SubtreeText(FTrees[BT].Part(key));
        const std::optional<QString> t = SubtreeText(FTrees[T].Part(key));
        int source = T;
        if (m == bm)
            source = T;
        else if (t == bt || m == t)
            source = M;
        else if (bm && m && bt && t)
            source = -1;
        else
            source = FKeepMine({key, QString(), FTrees[M].Part(key), FTrees[T].Part(key)}) ? M : T;
        if (source >= 0 && !FTrees[source].Has(key)) return false;
        FParentOf.insert(key, parent);
        FSource.insert(key, source);
        if (!carried.isEmpty()) FCarried.insert(key, carried);
        if (source < 0) TakeWhole(key, -1);
        return true;
    }

    // ---- Objects and their parts ----

    bool HasParts(const QString& key) const {
        for (int v : {T, M, BT, BM})
            if (const TXmlPart* part = FTrees[v].Part(key)) return FHasParts && FHasParts(*part);
        return false;
    }

    // The side the element's children come from, whatever each side did to them: that of an
    // element with parts taken whole, or, for a child the other side removed together with the
    // element, the side the element is kept from; -1: each child is merged on its own.
    int FollowedSide(const QString& parent, const QString& key) const {
        if (const auto whole = FWhole.constFind(parent); whole != FWhole.constEnd() && HasParts(parent)) return whole.value();
        const int source = FSource.value(parent, -1);
        if (source != M && source != T) return -1;
        const TFlatTree& other = FTrees[source == M ? T : M];
        return !other.Has(parent) && !other.Has(key) ? source : -1;
    }

    // An element all four versions hold is taken whole from one side (`settled`, or asked)
    // where both sides made it up otherwise (its own content and, for an element with parts,
    // its parts in order), or one side changed a part the other removed: its attributes,
    // content and parts then come from that side alone.
    void TakeWhole(const QString& key, int settled) {
        const TXmlPart* versions[4] = {FTrees[BM].Part(key), FTrees[M].Part(key), FTrees[BT].Part(key), FTrees[T].Part(key)};
        for (const TXmlPart* part : versions)
            if (part == nullptr) return;
        const bool parts = HasParts(key);
        const auto makeup = [parts](const TXmlPart* part) {
            return ContentText(*part) + u'\x1c' + (parts ? ChildKeys(part).join(u'\x1d') : QString());
        };
        const bool mine = makeup(versions[M]) != makeup(versions[BM]);
        const bool theirs = makeup(versions[T]) != makeup(versions[BT]);
        bool clash = mine && theirs && makeup(versions[M]) != makeup(versions[T]);
        if (!clash && parts && mine != theirs) {
            const int made = mine ? M : T;
            const int other = mine ? T : M;
            for (const QString& child : ChildKeys(versions[other - 1]))
                clash = clash || (!FTrees[made].Has(child) && FTrees[other].Has(child) &&
                                  SubtreeText(FTrees[other].Part(child)) != SubtreeText(FTrees[other - 1].Part(child)));
        }
        if (clash) FWhole.insert(key, settled >= 0 ? settled : FKeepMine({key, QString(), versions[M], versions[T]}) ? M : T);
    }

    // ---- The merged tree ----

    TXmlPart Build(const QString& key) {
        TXmlPart out = Own(key);
        // Out of the groups the merge took apart, innermost first, as each lay there.
        if (FCarry)
            for (const QString& group : FCarried.value(key))
                for (int v : {T, M, BT, BM})
                    if (const TXmlPart* part = FTrees[v].Part(group)) {
                        FCarry(out, *part);
                        break;
                    }
        for (const QString& child : OrderedChildren(key)) out.Children.append(Build(child));
        return out;
    }

    // The element without its children: merged where all four versions have it, else the
    // version that decided it.
    TXmlPart Own(const QString& key) const {
        const TXmlPart* bm = FTrees[BM].Part(key);
        const TXmlPart* m = FTrees[M].Part(key);
        const TXmlPart* bt = FTrees[BT].Part(key);
        const TXmlPart* t = FTrees[T].Part(key);
        const auto settled = FSettled.constFind(key);
        const int winner = settled != FSettled.constEnd() ? settled.value() : -1;
        TXmlPart out;
        if (const auto whole = FWhole.constFind(key); whole != FWhole.constEnd()) {
            const TXmlPart* from = FTrees[whole.value()].Part(key);
            out.Name = from->Name;
            out.Key = from->Key;
            out.Attributes = from->Attributes;
            out.Content = from->Content;
            return out;
        }
        if (!(bm && m && bt && t)) {
            int source = FSource.value(key, T);
            if (source < 0 || !FTrees[source].Has(key)) source = FTrees[T].Has(key) ? T : M;
            const TXmlPart* from = FTrees[source].Part(key);
            out.Name = from->Name;
            out.Key = from->Key;
            out.Attributes = from->Attributes;
            out.Content = from->Content;
            return out;
        }
        out.Name = t->Name;
        out.Key = t->Key;
        // The attributes, group by group; where a move was settled, its side's answer holds for
        // every group, and its placing groups are its side's whatever the other side did.
        TValueParts attributes = MergeValueParts(
            Groups(*bm), Groups(*m), Groups(*bt), Groups(*t), [&](const TPartClash& c) -> std::optional<QString> {
                if (winner >= 0) return winner == M ? c.Mine : c.Theirs;
                return FKeepMine({t->Key, c.Key, m, t}) ? c.Mine : c.Theirs;
            });
        if (winner >= 0 && FPlacing) {
            const TValueParts placed = Groups(winner == M ? *m : *t);
            attributes.removeIf([this](const TValuePart& g) { return FPlacing(g.Key); });
            for (const TValuePart& g : placed)
                if (FPlacing(g.Key)) attributes.append(g);
        }
        for (const TValuePart& g : std::as_const(attributes))
            for (const QString& pair : g.Content.split(u'\x1e', Qt::SkipEmptyParts)) {
                const qsizetype split = pair.indexOf(u'\x1f');
                out.Attributes.append({pair.left(split), pair.mid(split + 1)});
            }
        // The element's own text as one part.
        const bool minechanged = ContentText(*m) != ContentText(*bm);
        const bool theirschanged = ContentText(*t) != ContentText(*bt);
        const auto keepmine = [&] {
            return !theirschanged || ContentText(*m) == ContentText(*t) ||
                   (winner >= 0 ? winner == M : FKeepMine({t->Key, QString(), m, t}));
        };
        out.Content = minechanged && keepmine() ? m->Content : t->Content;
        return out;
    }

    // The children the merge keeps under the element: in the order the other user's version
    // has them, each one only this user's version has there after the child it follows in it.
    // The parts of an element are in the order of the side whose make-up of it the merge takes
    // (their order counts).
    QStringList OrderedChildren(const QString& key) const {
        const QStringList kept = FChildren.value(key);
        int first = T;
        if (HasParts(key)) {
            if (const auto whole = FWhole.constFind(key); whole != FWhole.constEnd())
                first = whole.value();
            else if (FTrees[M].Has(key) && (!FTrees[T].Has(key) || ChildKeys(FTrees[M].Part(key)) != ChildKeys(FTrees[BM].Part(key))))
                first = M;
        }
        QStringList out;
        QSet<QString> placed;
        for (const QString& child : ChildKeys(FTrees[first].Part(key)))
            if (kept.contains(child)) {
                out << child;
                placed.insert(child);
            }
        QString previous;
        for (const QString& child : ChildKeys(FTrees[first == T ? M : T].Part(key))) {
            if (kept.contains(child) && !placed.contains(child)) {
                const qsizetype at = previous.isEmpty() ? 0 : out.indexOf(previous) + 1;
                out.insert(at, child);
                placed.insert(child);
            }
            if (placed.contains(child)) previous = child;
        }
        for (const QString& child : kept)
            if (!placed.contains(child)) out << child;
        return out;
    }

    TValueParts Groups(const TXmlPart& p) const {
        TValueParts groups;
        for (const auto& [name, value] : p.Attributes) {
            const QString g = FGroup ? FGroup(name) : name;
            const QString pair = name + u'\x1f' + value + u'\x1e';
            auto it = std::find_if(groups.begin(), groups.end(), [&g](const TValuePart& v) { return v.Key == g; });
            if (it == groups.end())
                groups.append({g, pair});
            else
                it->Content += pair;
        }
        return groups;
    }

    const std::function<bool(const TXmlPart&)>& FHasParts;
    const std::function<QString(const QString&)>& FGroup;
    const std::function<bool(const QString&)>& FPlacing;
    const std::function<bool(const TXmlPartClash&)>& FKeepMine;
    const std::function<void(TXmlPart&, const TXmlPart&)>& FCarry;
    TFlatTree FTrees[4];
    QString FRoot;
    QList<TPlaceMove> FMoves;
    // The elements a settled move concerns, and the version whose placing of them holds.
    QHash<QString, int> FSettled;
    // Groups a settled move leaves out of the merge: taken apart, or made on the side that
    // gave way.
    QSet<QString> FDissolved;
    QHash<QString, bool> FExists;
    QSet<QString> FDeciding;
    QHash<QString, QString> FParentOf;
    // The version an element that not all four have is taken from (-1: merged from all four).
    QHash<QString, int> FSource;
    // Elements taken whole from one side (see TakeWhole), with the parts of those that have them.
    QHash<QString, int> FWhole;
    QHash<QString, QStringList> FChildren;
    // The groups an element left because the merge took them apart.
    QHash<QString, QStringList> FCarried;
};

} // namespace

std::optional<TXmlPart> ReadXmlParts(const QString& text, const TXmlPartKeys& keys) {
    QXmlStreamReader reader(text);
    TXmlPart root;
    bool rooted = false;
    QSet<QString> seen;
    // The open keyed elements, innermost last; the merge and the writer walk as deep as they
    // go, so that the depth bound holds for them too.
    std::vector<TXmlPart*> open;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD: return std::nullopt;
        case QXmlStreamReader::StartElement: {
            if (int(open.size()) >= keys.MaxDepth) return std::nullopt;
            const QXmlStreamAttributes attributes = reader.attributes();
            const qsizetype keyat = KeyAttributeIndex(attributes, keys.Attribute);
            const QString spelled = keyat < 0 ? QString() : attributes[keyat].value().toString();
            const QString key = keyat < 0 ? QString() : keys.KeyOf ? keys.KeyOf(spelled) : spelled.trimmed().toLower();
            if (open.empty()) {
                if (rooted || key.isEmpty()) return std::nullopt;
                rooted = true;
                open.push_back(&root);
            } else if (!key.isEmpty()) {
                // A sibling is appended only once this element is closed: the pointer holds.
                open.back()->Children.append(TXmlPart());
                open.push_back(&open.back()->Children.last());
            } else {
                const std::optional<QString> copied = CopiedElement(reader, keys.MaxDepth - int(open.size()));
                if (!copied) return std::nullopt;
                AddContent(*open.back(), *copied);
                break;
            }
            // One element per key: a second one would be merged as the first.
            if (seen.contains(key)) return std::nullopt;
            seen.insert(key);
            TXmlPart& part = *open.back();
            part.Name = reader.name().toString();
            part.Key = key;
            for (qsizetype i = 0; i < attributes.size(); ++i)
                part.Attributes.append({attributes[i].qualifiedName().toString(), i == keyat ? key : attributes[i].value().toString()});
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty()) open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty() && !reader.isWhitespace()) {
                QString raw;
                QXmlStreamWriter writer(&raw);
                writer.writeCurrentToken(reader);
                AddContent(*open.back(), raw);
            }
            break;
        default: break;
        }
    }
    if (reader.hasError() || !rooted) return std::nullopt;
    return root;
}

QString WriteXmlParts(const TXmlPart& root) {
    QString out;
    WritePart(root, out);
    return out;
}

std::optional<QString> MergeXmlParts(const QString& basemine, const QString& mine, const QString& basetheirs,
                                     const QString& theirs, const TXmlPartKeys& keys,
                                     const std::function<QString(const QString&)>& group,
                                     const std::function<bool(const TXmlPartClash&)>& keepmine,
                                     const std::function<bool(const QString&)>& placing,
                                     const std::function<void(TXmlPart& element, const TXmlPart& group)>& carry) {
    // Each version, the bases as well as the sides, passes the same bounds before the merge.
    const std::optional<TXmlPart> bm = ReadXmlParts(basemine, keys);
    const std::optional<TXmlPart> m = ReadXmlParts(mine, keys);
    const std::optional<TXmlPart> bt = ReadXmlParts(basetheirs, keys);
    const std::optional<TXmlPart> t = ReadXmlParts(theirs, keys);
    if (!bm || !m || !bt || !t) return std::nullopt;
    if (bm->Key != m->Key || bm->Key != bt->Key || bm->Key != t->Key) return std::nullopt;
    const TXmlPart* versions[4] = {&*bm, &*m, &*bt, &*t};
    return WriteXmlParts(TXmlPartMerger(versions, keys, group, placing, keepmine, carry).Merge());
}

} // namespace qv
