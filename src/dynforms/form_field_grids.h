#pragma once

// The field types that host a larger part: GRID (a read-only table whose columns are data-set
// fields, declared by the "column" elements after it), CONDITIONGRID (rows of selection
// conditions) and RENDERAREA (a panel the window hosting the form draws on).

#include "controls/small_controls.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field_types.h"

#include <memory>
#include <vector>

namespace qv {

class TConditionGrid;
class TGridFrame;
class TformField_GridColumn;

class TFormField_Grid : public TFormFieldLabelled {
public:
    explicit TFormField_Grid(const TFormFieldArgs& a);
    void Instantiate() override;
    // The grid takes its values through its columns and gives nothing back.
    void SetData(const QString&) override {}
    QString GetData() const override { return QString(); }
    bool SetFocus() override { return false; }
    void UpdateControlState() override;
    void UpdateAction() {}

    // A column of a "column" element that follows the grid; the caller lists it among the
    // fields under its id.
    std::unique_ptr<TformField_GridColumn> CreateColumnField(const QStringList& attribs);
    TformField_GridColumn* GetGridColumn(int colidx) const;
    QString GetGridColId(int colidx) const;
    int ColumnCount() const { return static_cast<int>(FGridColumns.size()); }
    const QString& DetailsPrompt() const { return FDetailsPrompt; }
    TGridFrame* GridFrame() const;

private:
    std::vector<TformField_GridColumn*> FGridColumns;
    QString FDetailsPrompt;
};

// One column of a GRID: its value fills the grid's column; it has no control of its own.
class TformField_GridColumn : public TFormField {
public:
    TformField_GridColumn(const TFormFieldArgs& a, TFormField_Grid* owner, int colidx)
        : TFormField(a), fOwner(owner), FColIdx(colidx) {}
    void Instantiate() override {}
    void SetData(const QString& datval) override;
    QString GetData() const override { return QString(); }
    // It takes no room in the layout.
    bool GetControlSize(QSize& cs) const override {
        cs = QSize(0, 0);
        return true;
    }
    int ColIdx() const { return FColIdx; }

private:
    TFormField_Grid* fOwner;
    int FColIdx;
};

class TFormField_ConditionGrid : public TFormFieldLabelled {
public:
    explicit TFormField_ConditionGrid(const TFormFieldArgs& a);
    void Instantiate() override;
    void SetData(const QString& datval) override;
    QString GetData() const override;
    bool GetControlSize(QSize& cs) const override;
    bool SetFocus() override;
    void UpdateControlState() override;
    void UpdateAction() {}
    TConditionGrid* Grid() const;

private:
    void FillFieldList();

    QString fContents;
    int FRowCount = 5;
};

class TRenderArea : public TchdXPPanel {
    Q_OBJECT
public:
    TRenderArea(QWidget* owner, TFormField* ownerfield);
    // The working copy of the form the area belongs to; null without a field.
    TGenericDataSet* GetFormDataset() const;
    void SetBlackAndWhite(bool value) { FBlackAndWhite = value; }
    bool BlackAndWhite() const { return FBlackAndWhite; }
    void SetBackground(const QColor& color) { FBackground = color; }

    TRenderAreaPaintEvent FOnPaint;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TFormField* FField;
    bool FBlackAndWhite = false;
    QColor FBackground = Qt::white;
};

class TFormField_RenderArea : public TFormFieldLabelled {
public:
    explicit TFormField_RenderArea(const TFormFieldArgs& a);
    void Instantiate() override;
    void SetData(const QString&) override {}
    QString GetData() const override { return QString(); }
    bool GetControlSize(QSize& cs) const override;
    bool SetFocus() override { return false; }
    // Repaints the area, so that a preview follows the values it shows.
    void UpdateVisibility() override;
    TRenderArea* RenderArea() const;
    QColor BackgroundColor() const { return fBackgroundColor; }

private:
    QColor fBackgroundColor;
};

} // namespace qv
