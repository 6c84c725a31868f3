#pragma once

// The field selection box: the fields of a list in their order, ticked when shown, with the
// width of the selected one. Buttons move the selected field up or down and show or hide it.
// With a field mapping the box shows each mapped field under the program field it fills, in
// blue. The box keeps its own copy of the fields and reports every change the user makes.

#include <QFrame>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QSpinBox;
class QToolButton;

namespace qv {

class TFieldItems;

class TFieldSelListBox : public QFrame {
    Q_OBJECT
public:
    explicit TFieldSelListBox(QWidget* owner = nullptr);
    ~TFieldSelListBox() override;

    // Rebuilds the list from a field list text, unless it is the text the box produced last.
    void SetFields(const QString& fields);
    QString GetFields() const;
    // Shows mapped fields under their program fields; empty text for the plain list.
    void SetfieldMapping(const QString& mapping);

    std::function<void()> FOnChange;

    QListWidget* CheckListBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QSpinBox* WidthEdit = nullptr;
    QAction* MoveUpAction = nullptr;
    QAction* MoveDownAction = nullptr;
    QAction* ShowFieldAction = nullptr;
    QAction* HideFieldAction = nullptr;
    // The field of a row of the list.
    int FieldIndexOfRow(int row) const;
    void UpdateActions();

private:
    void FillList(int selectField);
    void Move(int delta);
    void SetSelectedVisible(bool visible);
    void CheckStatesChanged();
    void SelectionChanged();
    void WidthChanged(int width);
    void Changed();
    QString RowCaption(int field) const;

    std::unique_ptr<TFieldItems> FFields;
    QString FFieldContent;
    bool FMapped = false;
    bool FFilling = false;
};

} // namespace qv
