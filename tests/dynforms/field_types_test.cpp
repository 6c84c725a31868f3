/*
 * Checks how form field controls turn user input into stored text and stored text back into what
 * they show. The fixture writes one form in two languages, builds it in a real window and binds it
 * to a data set. A test then works a control with keys, mouse or setters and reads the local form
 * data, or goes the other way by storing text there and calling updatefield. Steps of a test share
 * one live frame, so later steps start from the state left by earlier ones. The last test paints
 * the form to picture files.
 */
#include "dynforms/dynamic_frame.h"

#include "common/scripted_prompts.h"
#include "controls/color_pick_combo.h"
#include "controls/flat_page_control.h"
#include "controls/numeric_edit.h"
#include "controls/time_edit.h"
#include "dynforms/form_field_pickers.h"
#include "dynforms/form_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLocale>
#include <QPainter>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

// One field of every type this suite covers, in English and German.
const char* const kFieldsForm = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<form caption="%1" left-margin="10" top-margin="10" right-margin="10" bottom-margin="10">
  <PAGE id="main" description="%2">
    <field id="WEIGHT" type="NUMERIC" description="%3" label-width="130" width="110" decpos="2" min-value="100" max-value="100000" unit="kg" unit-width="20" spin-edit="true"/><br/>
    <field id="PRICE" type="AMOUNT" description="%4" label-width="130" width="110"/><br/>
    <field id="DAY" type="DATE" description="%5" label-width="130" width="110"/><br/>
    <field id="START" type="TIME" description="%6" label-width="130" width="60"/><br/>
    <field id="FOLDER" type="FILEPATH" description="%7" label-width="130" width="200"/><br/>
    <field id="FLAG_A,FLAG_B,FLAG_C" type="MULTICHECK" description="%9" label-width="130" width="200"/><br/>
    <field id="LEVEL" type="TRACKBAR" description="%10" label-width="130" width="200" min-value="2"/><br/>
    <field id="TINT" type="COLOR" description="%8" label-width="130" width="110"/><br/>
    <field id="MEAL" type="COMBO" description="%11" label-width="130" width="110">
      <option choice="a" display="Alpha"/>
      <option choice="b" display="Beta"/>
    </field><br/>
  </PAGE>
</form>
)xml";

// QString::arg fills the lowest-numbered marker still left, so texts go in by number and not by
// place in the XML: the eighth text lands on TINT although %9 and %10 stand above it. Two-digit
// markers are read whole, so filling %1 leaves %10 and %11 alone. The form needs eleven texts, and
// none may hold a percent sign followed by a number, since a later round would fill that too.
QByteArray FieldsForm(const QStringList& texts) {
    QString xml = QString::fromUtf8(kFieldsForm);
    for (const QString& text : texts) xml = xml.arg(text);
    return xml.toUtf8();
}

// Gives each test a newly built form under the US English locale, plus an edit outside the form,
// so that a test can also check what a field does when it loses the focus.
class FieldTypesTest : public test::FormFolderTest {
protected:
    // The base SetUp must run first, because it sets up the program and user folders and the shell
    // services. Build comes last: by then both form files, the language texts and the locale have
    // to be in place.
    void SetUp() override {
        test::FormFolderTest::SetUp();
        WriteForm(QStringLiteral("FIELDS_EN.xml"),
                  FieldsForm({"Field types", "Fields", "Weight", "Price", "Day", "Start", "Folder",
                              "Colour", "All flags", "Level", "Meal"}));
        WriteForm(QStringLiteral("FIELDS_DE.xml"),
                  FieldsForm({"Feldarten", "Felder", "Gewicht", "Preis", "Tag", "Beginn", "Ordner",
                              "Farbe", "Alle Merkmale", "Stufe", "Essen"}));
        // The shipped texts, so that the pictures show the program's own words.
        for (const char* lang : {"EN", "DE"}) {
            const QString name = QStringLiteral("qvlang_%1.ini").arg(QLatin1String(lang));
            // QFile::copy does not overwrite, and the base SetUp has already written a short
            // qvlang_EN.ini, so without the remove that short version would stay.
            QFile::remove(Config(name));
            QFile::copy(test::SourceDir() + QStringLiteral("/config/") + name, Config(name));
        }
        // Number input depends on the default locale, so it is pinned here; otherwise typed texts
        // such as "0.5" could be read differently from one machine to the next.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Build();
    }
    // The frame goes before the window: the window is its parent, and a Qt parent deletes its
    // children, so the other order would leave FFrame to delete the frame a second time. The base
    // TearDown runs last, when no control is left that could use the shell services or the log
    // sink it takes away.
    void TearDown() override {
        FFrame.reset();
        FWindow.reset();
        QLocale::setDefault(FOldLocale);
        test::FormFolderTest::TearDown();
    }
    // Can be called again within a test, as the picture test does for each language. The old frame
    // is dropped before the old window for the same reason as in TearDown. FData is kept across
    // calls, so values set before Build show up in the new form. A failed ASSERT in here returns
    // from Build only, not from the calling test.
    void Build() {
        FFrame.reset();
        FWindow = std::make_unique<QWidget>();
        FFrame.reset(new TdynamicFrame(FWindow.get()));
        FFrame->LoadForm2(QStringLiteral("FIELDS"));
        FFrame->BuildForm();
        FFrame->FitSize();
        // With FLAG_A "1", FLAG_B "0" and FLAG_C left unset, the three flags disagree, which gives
        // the MULTICHECK its mixed starting state. Both are set again on every Build.
        FData.SetField(QStringLiteral("FLAG_A"), QStringLiteral("1"));
        FData.SetField(QStringLiteral("FLAG_B"), QStringLiteral("0"));
        FFrame->SetDataSet(&FData);
        FSink = new QLineEdit(FWindow.get());
        // Placed directly below the frame, in the 20 pixels by which the window is made taller, so
        // it covers no field.
        FSink->setGeometry(0, FFrame->height(), 40, 20);
        FWindow->resize(FFrame->width(), FFrame->height() + 20);
        FWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
    }
    // Gives null when the field's control is of another type. The field itself must exist, since
    // the result of GetField is used unchecked.
    template <class T> T* Control(const char* id) const {
        return qobject_cast<T*>(FFrame->GetField(QLatin1String(id))->GetWinControl());
    }
    // Reads the frame's own local form data and not FData, so it shows what a control has written
    // without regard to the bound data set.
    QString Local(const char* id) const { return FFrame->LocalFormData()->GetField(QLatin1String(id)); }
    // Types into a control and leaves it for the next one, as a user would.
    void TypeAndLeave(QWidget* control, const QString& text) {
        // Focus comes first, and pending events are handled before any typing, so that the
        // control's focus handling is over when the keys arrive. In a line edit the old text is
        // selected, so the typed text replaces it instead of being inserted.
        control->setFocus();
        QCoreApplication::processEvents();
        if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
        QTest::keyClicks(control, text);
        Leave();
    }

    // Moves the focus to an edit outside the form.
    void Leave() {
        FSink->setFocus();
        QCoreApplication::processEvents();
    }

    // A default-constructed QLocale takes the default locale of that moment. The member is made
    // with the fixture, before SetUp changes the default, so it holds the one to restore.
    QLocale FOldLocale;
    // Owned by FWindow as its child, so it is valid only until the window is replaced; Build then
    // sets it anew.
    QLineEdit* FSink = nullptr;
    // Declared before the window and the frame, so it is destroyed after them; the frame is given
    // its address.
    TGenericDataSet FData;
    std::unique_ptr<QWidget> FWindow;
    std::unique_ptr<TdynamicFrame> FFrame;
};

TEST_F(FieldTypesTest, NumberAmountDateAndTimeWriteTheirFixedFormats) {
    // NUMERIC with two decimals and minimum 100 (1.00): one half is raised to the minimum.
    auto* weight = Control<TNumericStaticEdit>("WEIGHT");
    ASSERT_NE(weight, nullptr);
    // No number stored shows none (a 0 would be stored by the next Apply).
    EXPECT_EQ(weight->text(), QString());
    // The limits count in units of the last decimal: with decpos 2 a minimum of 100 means 1.00.
    // The input 0.5 is 50 such units and is raised to 100. The stored text carries the unit, the
    // edit does not.
    TypeAndLeave(weight, QStringLiteral("0.5"));
    EXPECT_EQ(Local("WEIGHT"), QStringLiteral("1.00kg"));
    EXPECT_EQ(weight->text(), QStringLiteral("1.00"));
    // A stored value that ends with the unit in any case reads as the number; the spin follows.
    FFrame->LocalFormData()->SetField(QStringLiteral("WEIGHT"), QStringLiteral("12.5KG"));
    FFrame->updatefield(QStringLiteral("WEIGHT"), true);
    EXPECT_EQ(weight->text(), QStringLiteral("12.50"));
    // The spin position counts in the same units: 12.50 with two decimals is 1250.
    EXPECT_EQ(weight->Spin()->Position(), 1250);
    // "99999999999" clamps to the maximum.
    TypeAndLeave(weight, QStringLiteral("99999999999"));
    // The maximum of 100000 units is 1000.00 with two decimals.
    EXPECT_EQ(Local("WEIGHT"), QStringLiteral("1000.00kg"));

    // AMOUNT writes "." and two decimals whatever the user's format.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto* price = Control<TAmountStaticEdit>("PRICE");
    ASSERT_NE(price, nullptr);
    // Under the German locale the comma is the decimal separator, so "12,5" is read as twelve and
    // a half, while the stored text keeps the point.
    TypeAndLeave(price, QStringLiteral("12,5"));
    EXPECT_EQ(Local("PRICE"), QStringLiteral("12.50"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // DATE writes "YYYY-MM-DD"; Delete writes empty.
    auto* day = Control<QDateEdit>("DAY");
    ASSERT_NE(day, nullptr);
    // The value is checked right after setDate, with no change of focus in between: a new date is
    // written at once.
    day->setDate(QDate(2024, 5, 17));
    EXPECT_EQ(Local("DAY"), QStringLiteral("2024-05-17"));

    // TIME writes the time on day 0 as ISO 8601 and reads it back.
    auto* start = Control<TTimeEdit>("START");
    ASSERT_NE(start, nullptr);
    start->setFocus();
    start->setCursorPosition(0);
    // Four digits typed from position 0 give 19:30; the colon is not typed.
    QTest::keyClicks(start, QStringLiteral("1930"));
    EXPECT_EQ(start->text(), QStringLiteral("19:30"));
    // Day 0 is 1899-12-30. Only the beginning is compared, so what follows the seconds is left
    // open.
    EXPECT_TRUE(Local("START").startsWith(QLatin1String("1899-12-30T19:30:00"))) << Local("START").toStdString();
    // Text that is no time leaves the time shown before in place, while a bare "08:05" without a
    // date is accepted.
    FFrame->LocalFormData()->SetField(QStringLiteral("START"), QStringLiteral("no time"));
    FFrame->updatefield(QStringLiteral("START"), true);
    EXPECT_EQ(start->text(), QStringLiteral("19:30"));
    FFrame->LocalFormData()->SetField(QStringLiteral("START"), QStringLiteral("08:05"));
    FFrame->updatefield(QStringLiteral("START"), true);
    EXPECT_EQ(start->text(), QStringLiteral("08:05"));
}

TEST_F(FieldTypesTest, DateDeleteKeyEmptiesTheValue) {
    auto* day = Control<QDateEdit>("DAY");
    day->setDate(QDate(2024, 5, 17));
    ASSERT_EQ(Local("DAY"), QStringLiteral("2024-05-17"));
    day->setFocus();
    // Just the day section is selected when Delete is pressed, yet the whole date has to go, not
    // merely the day.
    day->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClick(day, Qt::Key_Delete);
    EXPECT_EQ(Local("DAY"), QString());
}

// Delete on a drop-down list takes a listed choice, or a stored value the list does not
// offer, back to "not given", stored as empty; the list then offers its own entries only.
TEST_F(FieldTypesTest, ComboDeleteKeyTakesTheChoiceBackToNotGiven) {
    auto* meal = Control<QComboBox>("MEAL");
    ASSERT_NE(meal, nullptr);
    // The stored "B" finds the choice "b", so choices are matched without regard to case. "gone"
    // matches none and is shown as an extra entry with a note.
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {{"B", "Beta"}, {"gone", "gone (not in the list)"}};
    for (const auto& c : cases) {
        FFrame->LocalFormData()->SetField(QStringLiteral("MEAL"), QLatin1String(c.stored));
        FFrame->updatefield(QStringLiteral("MEAL"), true);
        ASSERT_EQ(meal->currentText(), QLatin1String(c.shown)) << c.stored;
        meal->setFocus();
        QTest::keyClick(meal, Qt::Key_Delete);
        EXPECT_EQ(meal->currentIndex(), -1) << c.stored;
        // Two is the number of options in the form. For "gone" this shows that the extra entry has
        // been removed along with the choice.
        EXPECT_EQ(meal->count(), 2) << c.stored;
        EXPECT_EQ(Local("MEAL"), QString()) << c.stored;
        // The choice made again after clearing is stored as before.
        QTest::keyClick(meal, Qt::Key_End);
        EXPECT_EQ(Local("MEAL"), QStringLiteral("b")) << c.stored;
    }
}

// The prompts are scripted: Answers holds the replies to come and Asked collects each prompt
// shown. Asked is not emptied between the steps, so the expected counts are running totals.
TEST_F(FieldTypesTest, FolderAsksOnceMakesTheWholePathAndRestoresOnCancelOrFailure) {
    test::TScriptedPrompts prompts;
    auto* field = static_cast<TFormField_Folder*>(FFrame->GetField(QStringLiteral("FOLDER")));
    QLineEdit* edit = field->Edit();
    ASSERT_NE(edit, nullptr);
    // Starts from a folder that exists, so that the cancelled step has a valid value to return to.
    const QString existing = FUser.path();
    FFrame->LocalFormData()->SetField(QStringLiteral("FOLDER"), existing);
    FFrame->updatefield(QStringLiteral("FOLDER"), true);

    // Cancel restores the previous folder.
    const QString nested = FUser.path() + QStringLiteral("/a/b/c");
    prompts.Answers = {mrCancel};
    TypeAndLeave(edit, nested);
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked[0].key, QStringLiteral("CONFIRM_DIR_CREATE"));
    EXPECT_EQ(edit->text(), existing);
    EXPECT_FALSE(QFileInfo::exists(nested));

    // OK makes every missing level; leaving again asks nothing.
    prompts.Answers = {mrOk};
    TypeAndLeave(edit, nested);
    EXPECT_EQ(prompts.Asked.size(), 2);
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_EQ(Local("FOLDER"), nested);
    // The folder exists by now, so entering and leaving the edit leaves the count at 2.
    edit->setFocus();
    Leave();
    EXPECT_EQ(prompts.Asked.size(), 2);

    // A path below a file cannot be made: "DIR_CREATE_ERROR" with the path, last folder back.
    test::WriteFile(FUser.path() + QStringLiteral("/plain.txt"), "x");
    const QString impossible = FUser.path() + QStringLiteral("/plain.txt/sub");
    prompts.Answers = {mrOk};
    TypeAndLeave(edit, impossible);
    // The total rises from 2 to 4 in this step, and the error is the last of the new entries, at
    // index 3.
    ASSERT_EQ(prompts.Asked.size(), 4);
    EXPECT_EQ(prompts.Asked[3].key, QStringLiteral("DIR_CREATE_ERROR"));
    ASSERT_FALSE(prompts.Asked[3].args.isEmpty());
    EXPECT_TRUE(prompts.Asked[3].args[0].toString().contains(QStringLiteral("plain.txt")));
    // The folder that comes back is the one made in the step before, not the one the test began
    // with.
    EXPECT_EQ(edit->text(), nested);
    EXPECT_EQ(Local("FOLDER"), nested);
}

TEST_F(FieldTypesTest, MultiCheckStandsForItsFieldsAndWritesThemAll) {
    // Finds the field by its class through AllFields, so no key has to be known for a field whose
    // id attribute lists three names. It gives null when the form has no such field.
    auto* field = [&]() -> TFormField_MultiCheck* {
        for (TFormField* f : FFrame->AllFields())
            if (auto* m = dynamic_cast<TFormField_MultiCheck*>(f)) return m;
        return nullptr;
    }();
    ASSERT_NE(field, nullptr);
    QCheckBox* box = field->CheckBox();
    EXPECT_EQ(field->DependentFields(), (QStringList{"FLAG_A", "FLAG_B", "FLAG_C"}));
    // "1", "0" and empty: greyed.
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    // Clicks 8 pixels from the left edge, where the box is drawn. The centre of a wide check box
    // can lie outside the part that reacts to a click. From the greyed state the first click
    // checks the box, the second unchecks it, and each click writes all three fields.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    for (const char* id : {"FLAG_A", "FLAG_B", "FLAG_C"}) EXPECT_EQ(Local(id), QStringLiteral("1")) << id;
    EXPECT_EQ(box->checkState(), Qt::Checked);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    for (const char* id : {"FLAG_A", "FLAG_B", "FLAG_C"}) EXPECT_EQ(Local(id), QStringLiteral("0")) << id;
    // A change of one listed field greys the box again.
    FFrame->LocalFormData()->SetField(QStringLiteral("FLAG_B"), QStringLiteral("1"));
    // The update names FLAG_B, not the MULTICHECK itself, so the box has to follow its dependent
    // fields. One "1" among two "0" is mixed again.
    FFrame->updatefield(QStringLiteral("FLAG_B"), false);
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
}

TEST_F(FieldTypesTest, TrackBarRangeAndProperties) {
    auto* slider = Control<QSlider>("LEVEL");
    ASSERT_NE(slider, nullptr);
    // The minimum comes from min-value in the form. The form gives no max-value, so the upper end
    // is the default of 32767.
    EXPECT_EQ(slider->minimum(), 2);
    EXPECT_EQ(slider->maximum(), 32767);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(Local("LEVEL"), QStringLiteral("32767"));
    // Text that is no number puts the slider on its minimum, which is 2 here and not 0.
    FFrame->LocalFormData()->SetField(QStringLiteral("LEVEL"), QStringLiteral("lots"));
    FFrame->updatefield(QStringLiteral("LEVEL"), true);
    EXPECT_EQ(slider->value(), 2);
    // Properties are given as "@name=value", with the attribute names of the form, and act on the
    // live control without a new Build.
    FFrame->SetFormFieldProperties(QStringLiteral("LEVEL"),
                                   {QStringLiteral("@max-value=10"), QStringLiteral("@description=Volume"),
                                    QStringLiteral("@visible=false")});
    EXPECT_EQ(slider->maximum(), 10);
    EXPECT_TRUE(slider->isHidden());
}

TEST_F(FieldTypesTest, ColourReadsArgbTextAndWritesItOpaqueInUpperCase) {
    auto* combo = Control<TColorPickCombo>("TINT");
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->AllowNoColor());
    // Stores a text behind the control's back and has the field read it again, the way a change
    // from outside reaches it.
    const auto bind = [&](const char* value) {
        FFrame->LocalFormData()->SetField(QStringLiteral("TINT"), QLatin1String(value));
        FFrame->updatefield(QStringLiteral("TINT"), true);
    };
    bind("#ff00ff00");
    EXPECT_EQ(combo->GetActiveGPColor(), 0xFF00FF00u);
    EXPECT_EQ(FFrame->GetField(QStringLiteral("TINT"))->GetData(), QStringLiteral("#FF00FF00"));
    // A text that starts with "#" but holds no hex number becomes opaque black, while "255",
    // without the "#", counts as no colour, even though this field does not offer that choice.
    bind("#ZZ");
    EXPECT_EQ(combo->GetActiveGPColor(), 0xFF000000u);
    bind("255");
    EXPECT_TRUE(combo->NoColor());
    // Picking a colour of the palette writes it made opaque.
    combo->showPopup();
    // The palette is one shared instance and not a child made by this combo, so it is fetched
    // through Instance once the popup is open.
    TColorPickerForm& palette = TColorPickerForm::Instance();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
    TColBtn* button = palette.ColBtn(12);
    const QColor picked = ColorFromRef(button->SqareColor());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(combo->NoColor());
    // The expected text is "#" with eight hex digits, alpha first and padded with zeros. Setting
    // the top byte to FF makes the colour opaque: red 2E, green 7D and blue 32 give "#FF2E7D32".
    EXPECT_EQ(Local("TINT"), u'#' + QStringLiteral("%1").arg(picked.rgba() | 0xFF000000u, 8, 16, QLatin1Char('0')).toUpper());
}

// The fixture form in English and German with a greyed MULTICHECK, a trackbar and the colour
// palette open.
TEST_F(FieldTypesTest, ReviewPictures) {
    // QImage::save does not create folders, so the target folder has to exist beforehand.
    QDir().mkpath(test::ArtifactDir() + "/forms");
    for (const char* lang : {"EN", "DE"}) {
        // Language and locale are set before Build, because the form file is chosen by language
        // when the form is loaded. No pixels are compared; the test requires a page, an open
        // palette and a saved file.
        SetLanguage(QLatin1String(lang));
        QLocale::setDefault(QLatin1String(lang) == QLatin1String("DE") ? QLocale(QLocale::German, QLocale::Germany)
                                                                      : QLocale(QLocale::English, QLocale::UnitedStates));
        FData.SetField(QStringLiteral("WEIGHT"), QStringLiteral("72.5kg"));
        FData.SetField(QStringLiteral("PRICE"), QStringLiteral("1234.50"));
        FData.SetField(QStringLiteral("DAY"), QStringLiteral("2026-07-18"));
        FData.SetField(QStringLiteral("START"), QStringLiteral("18:30"));
        FData.SetField(QStringLiteral("FOLDER"), QStringLiteral("/home/planner/Events"));
        FData.SetField(QStringLiteral("TINT"), QStringLiteral("#FF2E7D32"));
        FData.SetField(QStringLiteral("LEVEL"), QStringLiteral("12000"));
        Build();
        EXPECT_FALSE(FFrame->Pages().empty());
        auto* combo = Control<TColorPickCombo>("TINT");
        // Keeps the helper edit out of the picture.
        FSink->hide();
        combo->showPopup();
        TColorPickerForm& palette = TColorPickerForm::Instance();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
        // The window with the palette over it, where it stands on the screen.
        const QPoint offset = palette.mapToGlobal(QPoint()) - FWindow->mapToGlobal(QPoint());
        // Large enough for both parts: with a window 360 wide and a palette 250 wide that starts
        // at x 150, the picture is 400 wide. The white fill covers the areas neither part reaches,
        // since a new QImage holds undefined pixels.
        QImage picture(std::max(FWindow->width(), offset.x() + palette.width()),
                       std::max(FWindow->height(), offset.y() + palette.height()), QImage::Format_ARGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, FWindow->grab());
        painter.drawPixmap(offset, palette.grab());
        // Painting has to end before the image is saved.
        painter.end();
        // The shared palette outlives this pass, while the next Build deletes the window and the
        // combo it was opened from.
        palette.hide();
        const QString path = QStringLiteral("%1/forms/field_types_%2.png").arg(test::ArtifactDir(), QLatin1String(lang));
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
    }
}

} // namespace
} // namespace qv
