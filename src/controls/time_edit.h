#pragma once

// The time edit: a masked edit whose mask knows three time-digit characters that Qt's input
// masks cannot express ("2": hour tens 0-2, "3": hour units 0-3, or 0-9 after 0 or 1, "5":
// minute and second tens 0-5), and converts between its text, a time and the digits as one
// number. The mask has three parts separated by ";": the mask, "0"/"1" whether literals stay
// in the unmasked text, and the blank character.

#include <QLineEdit>
#include <QTime>

namespace qv {

class TMaskEdit2 : public QLineEdit {
    Q_OBJECT
public:
    explicit TMaskEdit2(QWidget* parent = nullptr);

    const QString& EditMask() const { return FEditMask; }
    void SetEditMask(const QString& mask);
    // The text without the literal characters.
    QString UnmaskedText() const;
    // Puts the characters of text into the editable positions, in order; false (nothing
    // changed) when one of them does not fit its position.
    bool PlaceText(const QString& text);
    // How many characters the edit refused (each with a beep); tests read it.
    static int RefusedCount();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    struct TMaskPos {
        QChar Ch;
        bool Literal = false;
    };
    bool IsEditable(int pos) const { return pos >= 0 && pos < FMask.size() && !FMask[pos].Literal; }
    int NextEditable(int pos) const;
    int PrevEditable(int pos) const;
    // Whether c may stand at pos of text; "2" may rewrite the following hour digit.
    bool Accepts(const QString& text, int pos, QChar c) const;
    bool TypeChar(QString& text, int& pos, QChar c) const;
    void Refuse();
    QString BlankText() const;

    QString FEditMask;
    QList<TMaskPos> FMask;
    QChar FBlank = u' ';
    bool FKeepLiterals = false;
    QString FBeforeEdit;
};

class TTimeEdit : public TMaskEdit2 {
    Q_OBJECT
public:
    explicit TTimeEdit(QWidget* parent = nullptr);

    // Builds the mask for length digits of which decpos follow the hours.
    void SetRange(int length, int decpos);
    int ELength() const { return FLength; }
    int EDecPos() const { return FDecPos; }
    // The delimiters before the minutes, the seconds and the fractions; a missing one is a space.
    const QString& Delimiters() const { return FDelimiters; }
    void SetDelimiters(const QString& text) { FDelimiters = text; }
    // The digits of the text as one number.
    qint64 ETimeComp() const;
    void SetETimeComp(qint64 value);
    // The time shown, read by the edit's own digit positions (midnight when it is none).
    QTime Time() const;
    void SetTime(QTime time);

    // The mask SetRange builds.
    static QString BuildMask(int length, int decpos, const QString& delimiters);

private:
    QChar Delimiter(int i) const;

    int FLength = 0;
    int FDecPos = 0;
    QString FDelimiters;
};

} // namespace qv
