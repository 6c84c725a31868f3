/*
 * Shows one tip at a time in a form built from the definition "TIPOFTHEDAY", with a check box for
 * showing tips next time. FCurrentTip is the index into FTips; paging moves it, wraps it at both
 * ends and then binds FFormData to the frame again. PrepareShowing must run before the window is
 * shown, since it loads the stored settings and steps to the next tip. CloseForm writes the check
 * box and the index back, which is where the next start continues.
 */
#include "dialogs/tip_of_the_day_form.h"

#include "dynforms/dynamic_frame.h"
#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "foundation/checked_file.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "foundation/shell_services.h"

#include <QAction>

#include <algorithm>

namespace qv {

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kShowTip = QStringLiteral("ShowTipOfTheDay");
const QString kLastTip = QStringLiteral("LastTip");
// Tip files are a few kilobytes; a larger file is not read whole.
constexpr qint64 kMaxTipsFileSize = 4 * 1024 * 1024;

// The name serves as text and as object name, by which Action finds it again. The owner is also
// the connection's context, so the handler cannot run after the owner is gone.
QAction* MakeTipAction(QObject* owner, const char* name, std::function<void()> handler) {
    auto* action = new QAction(QString::fromLatin1(name), owner);
    action->setObjectName(QString::fromLatin1(name));
    QObject::connect(action, &QAction::triggered, owner, std::move(handler));
    return action;
}

// The caption falls back from the translation to the form's own caption, and from there to the id.
QString TipFormCaption(const QString& id, const TdynamicFrame* frame) {
    return LocalizeString(QStringLiteral("FORM_CAPTIONS"), id,
                          frame->FormCaption().isEmpty() ? id : frame->FormCaption());
}

} // namespace

// --- tip of the day -------------------------------------------------------------------------

TTipOfTheDayForm::TTipOfTheDayForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FFormData(std::make_unique<TGenericDataSet>()) {
    setObjectName(QStringLiteral("TipOfTheDayForm"));
    FActions = {MakeTipAction(this, "NEXT_TIP", [this] { NextTip(); }),
                MakeTipAction(this, "PREVIOUS_TIP", [this] { PreviousTip(); }),
                MakeTipAction(this, "CLOSE_FORM", [this] { CloseForm(); })};
    fdynform = new TdynamicFrame(this);
    fdynform->setObjectName(QStringLiteral("TipFrame"));
    fdynform->SetCustomActions(FActions);
    fdynform->LoadForm2(QStringLiteral("TIPOFTHEDAY"));
    fdynform->BuildForm();
    fdynform->FitSize();
    fdynform->move(0, 0);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The window can be larger than the frame: with a frame and a form width of 400 it becomes 410
    // wide. The same colour hides that margin.
    pal.setColor(QPalette::Window, fdynform->BackgroundColor());
    setPalette(pal);
    setWindowTitle(TipFormCaption(QStringLiteral("TIPOFTHEDAY"), fdynform));

    // Both values are placeholders; PrepareShowing replaces them before ShowTips runs the window.
    FFormData->SetField(QStringLiteral("SHOWNEXTTIME"), QStringLiteral("1"));
    FFormData->SetField(QStringLiteral("TIPTEXT"), QStringLiteral("Testtext"));
    FTips = ReadTips(GetConfigFilePath(QStringLiteral("tipoftheday_") + GetLanguage().toUpper() +
                                       QStringLiteral(".txt")));
    // The window keeps its size: the user cannot resize it.
    setFixedSize(std::max(fdynform->width(), fdynform->FormWidth() + 10),
                 std::max(fdynform->height(), fdynform->FormHeight() + 10));
}

TTipOfTheDayForm::~TTipOfTheDayForm() {
    // The frame goes before the data set it shows.
    delete fdynform;
}

QString TTipOfTheDayForm::MissingText() {
    return QStringLiteral("TIP OF THE DAY Textfile is missing");
}

QStringList TTipOfTheDayForm::ReadTips(const QString& path) {
    QByteArray bytes;
    QString error;
    if (ReadRegularFile(path, kMaxTipsFileSize, bytes, error) != TFileReadResult::Read) return {};
    QStringList tips;
    for (QString line : IniBytesToText(bytes).split(u'\n')) {
        // Trimming also removes the carriage return of Windows line ends, so a line holding
        // nothing else counts as blank.
        line = line.trimmed();
        if (!line.isEmpty()) tips.append(line);
    }
    return tips;
}

QAction* TTipOfTheDayForm::Action(const QString& name) const {
    for (QAction* action : FActions)
        if (action->objectName() == name) return action;
    return nullptr;
}

QString TTipOfTheDayForm::TipText() const {
    if (FTips.isEmpty()) return MissingText();
    // The default covers an index outside the list, such as the initial -1 before the first
    // NextTip.
    return FTips.value(FCurrentTip, MissingText());
}

// The user's click on the check box lives in the frame's local data. It is copied to FFormData
// before the binding, or paging would put the old state back.
void TTipOfTheDayForm::ShowCurrentTip() {
    // The check box's state goes with the data set that is bound again.
    FFormData->SetField(QStringLiteral("SHOWNEXTTIME"),
                        fdynform->LocalFormData()->GetField(QStringLiteral("SHOWNEXTTIME"),
                                                            FFormData->GetField(QStringLiteral("SHOWNEXTTIME"))));
    FFormData->SetField(QStringLiteral("TIPTEXT"), TipText());
    fdynform->SetDataSet(FFormData.get());
}

void TTipOfTheDayForm::NextTip() {
    ++FCurrentTip;
    // With 5 tips, index 4 steps to 5 and wraps to 0. A stored index beyond a shortened file also
    // ends at 0, and so does an empty list, where TipText gives the missing text.
    if (FCurrentTip < 0 || FCurrentTip >= FTips.size()) FCurrentTip = 0;
    ShowCurrentTip();
}

void TTipOfTheDayForm::PreviousTip() {
    --FCurrentTip;
    // With 5 tips, index 0 steps to -1 and wraps to 4. The lower bound of 0 keeps an empty list
    // from giving -1.
    if (FCurrentTip >= FTips.size() || FCurrentTip < 0) FCurrentTip = std::max<int>(0, int(FTips.size()) - 1);
    ShowCurrentTip();
}

void TTipOfTheDayForm::PrepareShowing() {
    TCustomIniFile* user = ShellServices().UserSettings();
    FFormData->SetField(QStringLiteral("SHOWNEXTTIME"),
                        user ? user->ReadString(kSettings, kShowTip, QStringLiteral("1")) : QStringLiteral("1"));
    // Bound before NextTip, because ShowCurrentTip reads the check box back from the frame and
    // would otherwise not find the stored setting there.
    fdynform->SetDataSet(FFormData.get());
    bool ok = false;
    const int last = user ? user->ReadString(kSettings, kLastTip, QString()).toInt(&ok) : 0;
    // A missing or non-numeric setting leaves the index at -1, so that NextTip starts with tip 0.
    if (ok) FCurrentTip = last;
    NextTip();
}

int TTipOfTheDayForm::ShowTips() {
    PrepareShowing();
    return exec();
}

void TTipOfTheDayForm::CloseForm() {
    const QString show = fdynform->LocalFormData()->GetField(QStringLiteral("SHOWNEXTTIME"));
    // Anything but "1", an empty field included, is stored as "0".
    const QString value = show == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
    if (TCustomIniFile* user = ShellServices().UserSettings())
        StoreSettingsOrSay(*user, [this, user, &value] {
            user->WriteString(kSettings, kShowTip, value);
            // This is the index of the tip on screen, not of the next one: 3 stored here makes
            // PrepareShowing open tip 4.
            user->WriteString(kSettings, kLastTip, QString::number(FCurrentTip));
            user->UpdateFile();
        });
    // The system data set gets the same value, so that forms reading it agree with the stored
    // setting; without services or data set this step is skipped.
    if (IQVDataServices* services = GetDataServices())
        if (TGenericDataSet* system = services->GetDataSetByName(QStringLiteral("SYSTEMDATA")))
            system->SetField(QStringLiteral("SYS_SHOWTIPOFTHEDAY"), value);
    accept();
}

void ShowTipOfTheDayWindow(QWidget* parent) {
    TCustomIniFile* user = ShellServices().UserSettings();
    const QString show = user ? user->ReadString(kSettings, kShowTip, QStringLiteral("1")) : QStringLiteral("1");
    // Decided before the form exists, so a user who switched the tips off does not pay for
    // building it and reading the tips file.
    if (show != QLatin1String("1")) return;
    TTipOfTheDayForm form(parent);
    form.ShowTips();
}

} // namespace qv
