#pragma once

// The table wizard: a small modal dialog on the form "tablewiz.xml" that builds a rectangular
// or an L-shaped table from a few numbers and puts it into a new room of the event. The first
// page chooses the kind of table, the second takes its numbers.

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class QAction;

namespace qv {

class TdynamicFrame;
class TGenericDataSet;
class TQV_Event;
class TQV_Group;
class TQV_Table;

class TFormTableWizard : public QDialog {
    Q_OBJECT
public:
    explicit TFormTableWizard(TQV_Event* event, QWidget* parent = nullptr);
    ~TFormTableWizard() override;

    TdynamicFrame* Frame() const { return fdynform; }
    // One of the wizard's actions ("TABLEWIZARD_..."); null for another name.
    QAction* Action(const QString& name) const;
    // The plan of the room the wizard made; null until a table was built.
    TQV_Group* CreatedRoom() const { return FCreatedRoom; }

    // The build commands: false, with a message naming the field, when a number is refused;
    // the dialog then stays open with the values as typed.
    bool MakeRectTable();
    bool MakeLTable();
    // The kind chosen on the first page's detail page, "RECT_TABLE_DATA" by default.
    void ShowDetails();
    void UpdateActions();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    // The working value of the field as a whole number within [min, max]; false after
    // telling the user which field is wrong.
    bool ReadCount(const QString& field, qint32 min, qint32 max, qint32& value) const;
    // Puts the table at (30, 30) into a new room of that name.
    void PlaceInNewRoom(std::unique_ptr<TQV_Table> table, const QString& roomname);

    TQV_Event* FEvent;
    TdynamicFrame* fdynform = nullptr;
    std::unique_ptr<TGenericDataSet> fdataset;
    QList<QAction*> TableWizardActions;
    TQV_Group* FCreatedRoom = nullptr;
};

} // namespace qv
