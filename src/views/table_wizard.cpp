/*
 * Asks for a table type and its counts on the pages of a dynamic form, then builds a rectangular
 * or L-shaped table in a new room of the event. Each showing creates a fresh record with defaults
 * and hands it to the frame, which works on local form data. The make methods take the typed input
 * and copy the local data back into the record, and only then can ReadCount check the numbers.
 * Success stores the new room and accepts the dialog; a failure leaves it open with the entries in
 * place.
 */
#include "views/table_wizard.h"

#include "dynforms/dynamic_frame.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/room_list.h"
#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "plan/room_group.h"
#include "plan/table.h"
#include "plan/table_factory.h"
#include "plan/table_params.h"

#include <QAction>
#include <QShowEvent>

namespace qv {

namespace {

const QString kTableType = QStringLiteral("TABLETYPE");
const QString kTableName = QStringLiteral("TABLENAME");
const QString kHorzSeats = QStringLiteral("HORZ_SEATCOUNT");
const QString kVertSeats = QStringLiteral("VERT_SEATCOUNT");
const QString kVertWidth = QStringLiteral("VERT_TABLEWIDTH");
const QString kHorzWidth = QStringLiteral("HORZ_TABLEWIDTH");
const QString kTableStyle = QStringLiteral("RCTABLE2");
constexpr qint32 kTableLeft = 30;
constexpr qint32 kTableTop = 30;

QString DefaultDescription(const QString& key, const QString& def) {
    return LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"), key, def);
}

// The label the form shows for the field.
QString FieldLabel(const QString& field) {
    // The field name itself is the fallback text: HORZ_SEATCOUNT is looked up as TW_HORZ_SEATCOUNT
    // and shown as HORZ_SEATCOUNT when no text exists.
    return LocalizeString(QStringLiteral("DATA_TEXT"), QStringLiteral("TW_") + field, field);
}

} // namespace

TFormTableWizard::TFormTableWizard(TQV_Event* event, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FEvent(event) {
    setObjectName(QStringLiteral("FormTableWizard"));
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"TABLEWIZARD_SHOWDETAILS", [this] { ShowDetails(); }},
        {"TABLEWIZARD_BACK", [this] { fdynform->ShowPage(QStringLiteral("SELECT_TABLETYPE")); }},
        {"TABLEWIZARD_MAKERECTTABLE", [this] { if (MakeRectTable()) accept(); }},
        {"TABLEWIZARD_MAKELTABLE", [this] { if (MakeLTable()) accept(); }},
        {"TABLEWIZARD_CANCEL", [this] { reject(); }}};
    for (const auto& [name, handler] : actions) {
        auto* action = new QAction(QString::fromLatin1(name), this);
        // The object name is the key Action searches for, with regard to case.
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        TableWizardActions.append(action);
    }
    fdynform = new TdynamicFrame(this);
    fdynform->setObjectName(QStringLiteral("TableWizardFrame"));
    // The frame gets the actions before it loads and builds the form, so they have to be created
    // first.
    fdynform->SetCustomActions(TableWizardActions);
    fdynform->LoadForm2(QStringLiteral("tablewiz.xml"));
    fdynform->BuildForm();
    fdynform->FitSize();
    fdynform->move(0, 0);
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), QStringLiteral("tablewiz"),
                                  QStringLiteral("Table Wizard")));
    FormShow();
}

TFormTableWizard::~TFormTableWizard() {
    // The frame goes before the record it shows.
    delete fdynform;
}

// Gives null for an unknown name. The callers here use the result unchecked, so the names they
// pass have to stay in the constructor's list.
QAction* TFormTableWizard::Action(const QString& name) const {
    for (QAction* action : TableWizardActions)
        if (action->objectName() == name) return action;
    return nullptr;
}

void TFormTableWizard::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. They must not reset what the user has typed.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

void TFormTableWizard::FormShow() {
    // Every showing starts from the defaults.
    fdataset = std::make_unique<TGenericDataSet>();
    fdataset->SetField(kTableType, QStringLiteral("RECT_TABLE"));
    fdataset->SetField(kTableName, DefaultDescription(QStringLiteral("NEW_TABLE"), QStringLiteral("New Table")));
    fdataset->SetField(kHorzSeats, QStringLiteral("10"));
    fdataset->SetField(kVertSeats, QStringLiteral("2"));
    fdataset->SetField(kVertWidth, QStringLiteral("2"));
    fdataset->SetField(kHorzWidth, QStringLiteral("2"));
    fdynform->SetDataSet(fdataset.get());
    // Keeps the details action in step with the chosen type: it is enabled only while the new
    // value is not blank. The handler is attached after SetDataSet, to the local data the frame
    // then holds.
    fdynform->LocalFormData()->SetOnDataChange([this](const QString& field, const QString&, QString& value) {
        if (field.compare(kTableType, Qt::CaseInsensitive) == 0)
            Action(QStringLiteral("TABLEWIZARD_SHOWDETAILS"))->setEnabled(!value.trimmed().isEmpty());
    });
    fdynform->ShowPage(QStringLiteral("SELECT_TABLETYPE"));
    // Cleared so that a showing that is cancelled does not report the room of an earlier one.
    FCreatedRoom = nullptr;
    // The handler above reacts only to changes, so the state for the starting value is set here.
    UpdateActions();
    setFixedSize(std::max(fdynform->width(), fdynform->FormWidth()),
                 std::max(fdynform->height(), fdynform->FormHeight()));
}

void TFormTableWizard::UpdateActions() {
    Action(QStringLiteral("TABLEWIZARD_SHOWDETAILS"))
        ->setEnabled(!fdynform->LocalFormData()->GetField(kTableType).trimmed().isEmpty());
}

void TFormTableWizard::ShowDetails() {
    const QString type = fdynform->LocalFormData()->GetField(kTableType).trimmed();
    // The page name is derived from the type: RECT_TABLE opens RECT_TABLE_DATA. A new type
    // therefore needs a page named the same way.
    if (!type.isEmpty()) fdynform->ShowPage(type + QStringLiteral("_DATA"));
}

bool TFormTableWizard::ReadCount(const QString& field, qint32 min, qint32 max, qint32& value) const {
    bool ok = false;
    value = fdataset->GetField(field).trimmed().toInt(&ok);
    if (ok && value >= min && value <= max) return true;
    ShowErrorFmt(QStringLiteral("TABLEWIZARD_BAD_NUMBER"),
                 {FieldLabel(field), QString::number(min), QString::number(max)});
    return false;
}

// The callers have checked FEvent. The table stays owned by the pointer until the room exists, so
// it is freed if AddRoom throws. FitSize comes after AddChild, so that the room is fitted with the
// table in it.
void TFormTableWizard::PlaceInNewRoom(std::unique_ptr<TQV_Table> table, const QString& roomname) {
    table->SetTopLeft(TPoint{kTableLeft, kTableTop});
    TQV_Group* plan = FEvent->RoomList()->AddRoom(roomname);
    plan->AddChild(table.release());
    plan->FitSize();
    FCreatedRoom = plan;
}

bool TFormTableWizard::MakeRectTable() {
    if (!FEvent || !fdynform->TakeTypedInput()) return false;
    fdataset->Assign(fdynform->LocalFormData());
    qint32 h = 0;
    qint32 v = 0;
    // Evaluation stops at the first bad field, so the user gets one message at a time.
    if (!ReadCount(kHorzSeats, 1, MaxTableSideCount, h) || !ReadCount(kVertSeats, 1, MaxTableSideCount, v))
        return false;
    try {
        if (!TableFactory) return false;
        // The same two counts are passed three times in turn: the defaults of 10 horizontal and 2
        // vertical seats arrive as 2, 10, 2, 10, 2, 10.
        PlaceInNewRoom(TableFactory->CreateRectTable(v, h, v, h, v, h, kTableStyle, 0, 0, false),
                       DefaultDescription(QStringLiteral("NEW_ROOM"), QStringLiteral("New Room")));
    } catch (const EQVError& e) {
        ShowErrorFmt(QStringLiteral("TABLEWIZARD_FAILED"), {e.Message()});
        return false;
    }
    return true;
}

bool TFormTableWizard::MakeLTable() {
    if (!FEvent || !fdynform->TakeTypedInput()) return false;
    fdataset->Assign(fdynform->LocalFormData());
    qint32 h = 0;
    qint32 v = 0;
    qint32 bottom = 0;
    qint32 right = 0;
    // The horizontal width goes to bottom and the vertical width to right, so the defaults call
    // CreateLTable with 10, 2, 2, 2.
    if (!ReadCount(kHorzSeats, 1, MaxTableSideCount, h) || !ReadCount(kVertSeats, 1, MaxTableSideCount, v) ||
        !ReadCount(kHorzWidth, 1, MaxTableSideCount, bottom) || !ReadCount(kVertWidth, 1, MaxTableSideCount, right))
        return false;
    QString name = fdataset->GetField(kTableName).trimmed();
    // A blank name falls back to the default the record started with, so the room created below
    // does not get an empty name.
    if (name.isEmpty()) name = DefaultDescription(QStringLiteral("NEW_TABLE"), QStringLiteral("New Table"));
    try {
        if (!TableFactory) return false;
        PlaceInNewRoom(TableFactory->CreateLTable(h, v, bottom, right, kTableStyle, 0, 0, false), name);
    } catch (const EQVError& e) {
        ShowErrorFmt(QStringLiteral("TABLEWIZARD_FAILED"), {e.Message()});
        return false;
    }
    return true;
}

} // namespace qv
