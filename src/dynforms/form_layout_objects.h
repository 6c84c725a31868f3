#pragma once

// The objects a form's layout list holds besides fields: texts, images, bevels, spaces,
// positions and the table commands of tr and td.

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

namespace qv {

class TFormLayoutObject {
public:
    virtual ~TFormLayoutObject() = default;
};

// A text in the font that was current when it was read; "\n" is a line break.
class TText : public TFormLayoutObject {
public:
    TText(const QString& text, const QFont& font) : FText(text), FFont(font) {}
    bool IsLineBreak() const { return FText == QLatin1String("\n"); }
    QPoint fpos;
    QString FText;
    QFont FFont;
};

// A picture of the images folder at its natural size (size 0 when it did not load).
class TFormImage : public TFormLayoutObject {
public:
    explicit TFormImage(const QString& imgname);
    QPoint fpos;
    QString FImgName;
    QImage FImage;
};

// A lowered frame, optionally with a caption that interrupts its top edge.
class TFormBevel : public TFormLayoutObject {
public:
    QPoint fpos;
    int fwidth = 0;
    int fheight = 0;
    QString FCaption;
};

class TSpace : public TFormLayoutObject {
public:
    explicit TSpace(QSize amount) : fAmount(amount) {}
    QSize fAmount;
};

// Moves the pen; -1 keeps a coordinate.
class TPosition : public TFormLayoutObject {
public:
    explicit TPosition(QPoint pos) : fpos(pos) {}
    QPoint fpos;
};

// "tr_start", "tr_end", "td_start" or "td_end".
class TCommand : public TFormLayoutObject {
public:
    explicit TCommand(const QString& cmd) : fcmd(cmd) {}
    QString fcmd;
};

} // namespace qv
