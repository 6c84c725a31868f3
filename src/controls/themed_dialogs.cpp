#include "controls/themed_dialogs.h"

#include "foundation/localization.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qv {

namespace {

QString Label(const char* key, const char* def) {
    return LocalizeString(QStringLiteral("UI_LABELS"), QString::fromLatin1(key),
                          QString::fromUtf8(def));
}

} // namespace

QColor SystemButtonFace() {
    return QApplication::palette().color(QPalette::Button);
}

void ApplyDialogBackground(QWidget* dialog, const QColor& color) {
    // The static texts draw on the dialog's background, so they take its colour; edit fields
    // keep theirs (the base colour).
    QPalette pal = dialog->palette();
    const bool system = !color.isValid() || color == SystemButtonFace();
    pal.setColor(QPalette::Window,
                 system ? QApplication::palette(dialog).color(QPalette::Window) : color);
    dialog->setPalette(pal);
    dialog->setAutoFillBackground(!system);
}

TQVOpenDialog::TQVOpenDialog(QWidget* parent) : TBackgroundColored(parent) {
    // The system's own dialog cannot take the program's colours.
    setOption(QFileDialog::DontUseNativeDialog, true);
}

TQVFindDialog::TQVFindDialog(QWidget* parent) : TBackgroundColored(parent) {
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(Label("FIND_CAPTION", "Find"));
    FFindEdit = new QLineEdit(this);
    FFindEdit->setObjectName(QStringLiteral("FindText"));
    auto* what = new QLabel(Label("FIND_WHAT", "Fi&nd what:"), this);
    what->setBuddy(FFindEdit);
    FWholeWord = new QCheckBox(Label("FIND_WHOLE_WORD", "Match &whole word only"), this);
    FMatchCase = new QCheckBox(Label("FIND_MATCH_CASE", "Match &case"), this);
    auto* direction = new QGroupBox(Label("FIND_DIRECTION", "Direction"), this);
    FUp = new QRadioButton(Label("FIND_UP", "&Up"), direction);
    FDown = new QRadioButton(Label("FIND_DOWN", "&Down"), direction);
    FDown->setChecked(true);
    auto* dirLayout = new QHBoxLayout(direction);
    dirLayout->addWidget(FUp);
    dirLayout->addWidget(FDown);
    FFindNextButton = new QPushButton(Label("FIND_NEXT", "&Find Next"), this);
    FFindNextButton->setDefault(true);
    FFindNextButton->setEnabled(false);
    auto* cancel =
        new QPushButton(LocalizeString(QStringLiteral("BUTTON_CAPTIONS"),
                                       QStringLiteral("Cancel_BUTTON"), QStringLiteral("Cancel")),
                        this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(what, 0, 0);
    grid->addWidget(FFindEdit, 0, 1, 1, 2);
    grid->addWidget(FFindNextButton, 0, 3);
    grid->addWidget(FWholeWord, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2, 2, 1);
    grid->addWidget(cancel, 1, 3);
    grid->addWidget(FMatchCase, 2, 0, 1, 2);

    connect(FFindEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { FFindNextButton->setEnabled(!text.isEmpty()); });
    connect(FFindNextButton, &QPushButton::clicked, this,
            [this] { emit FindNext(FindText(), WholeWord(), MatchCase(), Down()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TQVFindDialog::FindText() const {
    return FFindEdit->text();
}

void TQVFindDialog::SetFindText(const QString& text) {
    FFindEdit->setText(text);
}

bool TQVFindDialog::WholeWord() const {
    return FWholeWord->isChecked();
}

bool TQVFindDialog::MatchCase() const {
    return FMatchCase->isChecked();
}

bool TQVFindDialog::Down() const {
    return FDown->isChecked();
}

} // namespace qv
