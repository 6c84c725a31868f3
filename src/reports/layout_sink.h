#pragma once

// The element stream a report produces. A report template turns into calls of this interface:
// elements with attributes, text and XML markup, in template order. The layout engine
// implements it to lay the stream out into pages; TRecordingSink writes it down as text, for
// tests and for reading what a template produces.

#include <QString>
#include <QStringList>

namespace qv {

class ILayoutSink {
public:
    virtual ~ILayoutSink() = default;
    // Opens an element (the stream's element and attribute names are passed as given).
    virtual void StartElement(const QString& objtype) = 0;
    // An attribute of the element opened last.
    virtual void SetAttribute(const QString& attr, const QString& value) = 0;
    // Text; the report engine never passes an empty text.
    virtual void PrintText(const QString& text) = 0;
    // XML markup, well-formed on its own; never empty.
    virtual void PrintXml(const QString& text) = 0;
    // Closes an element. The table stream is not balanced: a row's start also ends the row
    // before it, and a table's end closes what is still open inside it.
    virtual void EndElement(const QString& objtype) = 0;
};

// Records the stream, one line a call:
//   start NAME
//   NAME "value"        (an attribute)
//   text "..."
//   xml "..."
//   end NAME
// Values are quoted; a backslash, a double quote, a line feed, a carriage return and a tab are
// written as \\, \", \n, \r and \t.
class TRecordingSink : public ILayoutSink {
public:
    void StartElement(const QString& objtype) override;
    void SetAttribute(const QString& attr, const QString& value) override;
    void PrintText(const QString& text) override;
    void PrintXml(const QString& text) override;
    void EndElement(const QString& objtype) override;

    const QStringList& Lines() const { return FLines; }
    // The lines, each ended by a line feed.
    QString Text() const;
    void Clear() { FLines.clear(); }

    static QString Quote(const QString& value);

private:
    QStringList FLines;
};

} // namespace qv
