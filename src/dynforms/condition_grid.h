#pragma once

// Selection conditions built from rows: each row is a join word, a field, an operator and a
// value, or, for a choice field, a field and one of its named choices. "AND(" opens a group,
// "OR" continues it and "OR)" closes it, so that a condition is a conjunction of single
// conditions and bracketed disjunctions. The grid reads and writes the whole condition as one
// text of row texts joined by "│".

#include "eventdata/data_types.h"

#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;

namespace qv {

class TFlatComboBox;
class TQV_Guest;

// One field the rows offer. A name beginning with "%" marks a choice field, whose choices are
// lines of the choice key, "|" and the display text.
class TFieldData {
public:
    explicit TFieldData(const QString& fieldname) : FFieldName(fieldname) {}
    void AddChoice(const QString& line) { FChoices.append(line); }
    const QString& GetTitle() const { return FGroupTitle; }
    void SetTitle(const QString& title) { FGroupTitle = title; }
    const QString& FieldName() const { return FFieldName; }
    const QStringList& Choices() const { return FChoices; }
    bool IsChoiceField() const { return FFieldName.startsWith(u'%'); }

    QString FFieldName;
    TQVDatatype Fdatatype = qvString;
    QStringList FChoices;
    QString FGroupTitle;
};

// The field list of a grid: titles with their fields, in list order.
struct TFieldListEntry {
    QString title;
    TFieldData* data = nullptr;
};
using TConditionFieldList = std::vector<TFieldListEntry>;

// The separator of the row texts in a condition text.
inline constexpr char16_t kConditionSeparator = u'\u2502';

// The sign an operator keyword writes (empty for an unknown keyword).
QString ConditionOpSign(const QString& op);
// Splits a condition text into its row texts: at "│" when the text has one, otherwise at
// every ":" that a join prefix ("&&", "||") follows, so that values like "18:30" stay whole.
QStringList SplitConditionText(const QString& text);

class TConditionFrame : public QWidget {
    Q_OBJECT
public:
    TConditionFrame(const TConditionFieldList& fieldlist, QWidget* parent = nullptr);

    // The row's condition text.
    QString GetECondition() const;
    QString GetControlData() const { return GetECondition(); }
    void SetCondition(const QString& text);
    void SetBoolOp(const QString& boolop);
    void SetFieldName(const QString& name);
    void SetOp(const QString& op);
    void SetContents(const QString& contents);
    void SetCondChoice(const QString& choice);
    void SetRowIndex(int index) { FRowIndex = index; }
    int RowIndex() const { return FRowIndex; }
    // Refills the join list for the join of the row above.
    void UpdateBoolOpCombo(const QString& previous);
    // Join "AND", no field, no operator, empty value.
    void Clear();
    void EnableRow(bool enable);
    void BeginUpdate() {}
    void EndUpdate() { update(); }

    const QString& BoolOp() const { return FBoolOp; }
    const QString& FieldName() const { return FFieldName; }
    const QString& Op() const { return fOp; }
    const QString& Contents() const { return FContents; }
    const QString& CondChoice() const { return FCondChoice; }
    TFieldData* FieldData() const { return FFieldData; }
    bool HasField() const { return !FFieldName.isEmpty(); }

    TFlatComboBox* BoolOpCombo = nullptr;
    TFlatComboBox* FieldCombo = nullptr;
    TFlatComboBox* OpCombo = nullptr;
    QLineEdit* ContentEdit = nullptr;
    TFlatComboBox* CondChoiceCombo = nullptr;

    std::function<void(TConditionFrame*)> FOnFieldComboChange;
    std::function<void(TConditionFrame*)> FOnBoolOpComboChange;
    // Any change made by the user.
    std::function<void(TConditionFrame*)> FOnChange;
    // The join of the row above (set by the grid).
    std::function<QString()> FPreviousJoin;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowChoiceControls(bool choice);
    void FillChoices();
    void BoolOpChosen();
    void FieldChosen();
    void OpChosen();
    void ChoiceChosen();
    void ContentsLeft();
    void Changed();

    QString FBoolOp;
    QString FFieldName;
    QString fOp;
    QString FContents;
    QString FCondChoice;
    TFieldData* FFieldData = nullptr;
    TConditionFieldList FFieldList;
    int FRowIndex = 0;
    bool FInSet = false;
};

class TConditionGrid : public QScrollArea {
    Q_OBJECT
public:
    TConditionGrid(QWidget* owner, int rowcount);
    ~TConditionGrid() override;

    int AddRow();
    QString GetControlData() const;
    QString GetConditions() const { return GetControlData(); }
    void SetConditions(const QString& text);
    void SetControlData(const QString&) {}
    QString GetBoolOp(int rowindex) const;
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    void EnableRows();
    void SetEnabled(bool enabled);
    void DoChange(TConditionFrame* row);
    void SetGuest(TQV_Guest* guest) { FCurrentGuest = guest; }
    TQV_Guest* CurrentGuest() const { return FCurrentGuest; }

    // The field list: titles with fields owned by the grid. Fill it before the first row.
    void ClearFieldList();
    TFieldData* AddField(const QString& title, std::unique_ptr<TFieldData> data);
    const TConditionFieldList& FieldList() const { return FFieldList; }
    // The entry of the field name, searched from the end; null when there is none.
    TFieldData* FindField(const QString& fieldname) const;

    int RowCount() const { return static_cast<int>(Frows.size()); }
    TConditionFrame* Row(int index) const { return Frows.at(static_cast<size_t>(index)); }
    void SetOnChange(std::function<void(TConditionFrame*)> handler) { FOnChange = std::move(handler); }

private:
    void RowBoolOpChanged(TConditionFrame* row);
    void RowFieldChanged(TConditionFrame* row);
    void NormaliseJoins();

    QWidget* FRowsHost = nullptr;
    std::vector<TConditionFrame*> Frows;
    TConditionFieldList FFieldList;
    std::vector<std::unique_ptr<TFieldData>> FOwnedFields;
    bool FInUpdate = false;
    std::function<void(TConditionFrame*)> FOnChange;
    TQV_Guest* FCurrentGuest = nullptr;
};

} // namespace qv
