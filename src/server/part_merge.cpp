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

class TXmlPartMerger {
public:
    TXmlPartMerger(const std::function<QString(const QString&)>& group, const std::function<bool(const TXmlPartClash&)>& keepmine)
        : FGroup(group), FKeepMine(keepmine) {}

    TXmlPart Merge(const TXmlPart& bm, const TXmlPart& m, const TXmlPart& bt, const TXmlPart& t) const {
        TXmlPart out;
        out.Name = t.Name;
        out.Key = t.Key;
        // The attributes, group by group.
        const TValueParts attributes = MergeValueParts(
            Groups(bm), Groups(m), Groups(bt), Groups(t), [&](const TPartClash& c) -> std::optional<QString> {
                return FKeepMine({t.Key, c.Key, &m, &t}) ? c.Mine : c.Theirs;
            });
        for (const TValuePart& g : attributes)
            for (const QString& pair : g.Content.split(u'\x1e', Qt::SkipEmptyParts)) {
                const qsizetype split = pair.indexOf(u'\x1f');
                out.Attributes.append({pair.left(split), pair.mid(split + 1)});
            }
        // The element's own text as one part.
        const bool minechanged = ContentText(m) != ContentText(bm);
        const bool theirschanged = ContentText(t) != ContentText(bt);
        out.Content = !minechanged                                                             ? t.Content
                      : !theirschanged || ContentText(m) == ContentText(t) || FKeepMine({t.Key, QString(), &m, &t}) ? m.Content
                                                                                                 : t.Content;
        // The children, merged deeper where all four versions have them.
        QHash<QString, TXmlPart> merged;
        const auto children = [](const TXmlPart& p) {
            QHash<QString, const TXmlPart*> byKey;
            for (const TXmlPart& c : p.Children) byKey.insert(c.Key, &c);
            return byKey;
        };
        const QHash<QString, const TXmlPart*> cbm = children(bm), cm = children(m), cbt = children(bt), ct = children(t);
        const TValueParts kept = MergeValueParts(
            ChildParts(bm), ChildParts(m), ChildParts(bt), ChildParts(t), [&](const TPartClash& c) -> std::optional<QString> {
                const TXmlPart* pbm = cbm.value(c.Key);
                const TXmlPart* pm = cm.value(c.Key);
                const TXmlPart* pbt = cbt.value(c.Key);
                const TXmlPart* pt = ct.value(c.Key);
                if (pbm && pm && pbt && pt) {
                    TXmlPart joined = Merge(*pbm, *pm, *pbt, *pt);
                    QString text;
                    WritePart(joined, text);
                    merged.insert(c.Key, std::move(joined));
                    return text;
                }
                return FKeepMine({c.Key, QString(), pm, pt}) ? c.Mine : c.Theirs;
            });
        for (const TValuePart& part : kept) {
            if (const auto it = merged.constFind(part.Key); it != merged.constEnd()) {
                out.Children.append(it.value());
                continue;
            }
            const TXmlPart* pm = cm.value(part.Key);
            const TXmlPart* pt = ct.value(part.Key);
            QString mtext;
            if (pm) WritePart(*pm, mtext);
            out.Children.append(pm && (!pt || mtext == part.Content) ? *pm : *pt);
        }
        return out;
    }

private:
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
    static TValueParts ChildParts(const TXmlPart& p) {
        TValueParts parts;
        for (const TXmlPart& c : p.Children) {
            QString text;
            WritePart(c, text);
            parts.append({c.Key, text});
        }
        return parts;
    }

    const std::function<QString(const QString&)>& FGroup;
    const std::function<bool(const TXmlPartClash&)>& FKeepMine;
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
                                     const std::function<bool(const TXmlPartClash&)>& keepmine) {
    // Each version, the bases as well as the sides, passes the same bounds before the merge.
    const std::optional<TXmlPart> bm = ReadXmlParts(basemine, keys);
    const std::optional<TXmlPart> m = ReadXmlParts(mine, keys);
    const std::optional<TXmlPart> bt = ReadXmlParts(basetheirs, keys);
    const std::optional<TXmlPart> t = ReadXmlParts(theirs, keys);
    if (!bm || !m || !bt || !t) return std::nullopt;
    if (bm->Key != m->Key || bm->Key != bt->Key || bm->Key != t->Key) return std::nullopt;
    return WriteXmlParts(TXmlPartMerger(group, keepmine).Merge(*bm, *m, *bt, *t));
}

} // namespace qv
