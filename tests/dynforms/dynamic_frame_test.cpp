/*
 * Builds forms from XML written into a test folder, works their controls and actions, and checks
 * what reaches the data. A frame is loaded, built and then bound to a data set; edits land in the
 * frame's local form data and reach the bound set when the apply action runs. Tests therefore read
 * three places: the control, the local data and the bound set. Questions to the user are answered
 * by scripted prompts, which also record what was asked. The last suite runs a modal dialog
 * instead and drives it from a timer.
 */
#include "dynforms/dynamic_frame.h"

#include "dialogs/dynamic_prompt.h"

#include "common/scripted_prompts.h"
#include "controls/flat_page_control.h"
#include "dynforms/form_field_types.h"
#include "dynforms/form_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTimer>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace Qt::StringLiterals;

const QByteArray kFixtureForm = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<form caption="Fixture" left-margin="8" top-margin="8" right-margin="8" bottom-margin="8">
  <field id="NODESC" type="COMBO"><option choice="x"/></field>
  <PAGE id="main" description="Main">
    <field id="KIND" type="COMBO" description="$NAME" label-width="90" width="120">
      <option choice="basic" display="Basic"/><option choice="full" display="Full"/>
    </field><br/>
    <for var="I" start="1" end="3">
      <select value="@I">
        <case value="1"><field id="AMT1" type="AMOUNT" description="Amount" label-width="90" width="80"/><br/><break/></case>
        <case value="2"><field id="AMT2" type="AMOUNT" description="Amount" label-width="90" width="80"/><br/><break/></case>
        <case value="@I"><field id="TOTAL" type="AMOUNT" description="Total" label-width="90" width="80" formula="SUM(AMT)" readonly="true"/><br/></case>
      </select>
    </for>
    <field id="MAIL" description="E-mail" label-width="90" width="160" validate="email-address"/><br/>
    <field id="NOTE" description="Note" label-width="90" width="160" ignore-modify="true"/><br/>
    <field id="APPLYBUTTON" type="BUTTON" description="Save" width="80"/>
  </PAGE>
  <include template="FIXTURE_PART"/>
</form>
)xml";

// The tab asks for KIND==full and the field for KIND!=basic. With just the two choices basic and
// full, both conditions turn at the same moment, so one change of KIND tests two kinds of
// condition.
const QByteArray kFixturePart = R"xml(<form>
  <PAGE id="extra" description="Extra" tab-visible="KIND==full">
    <field id="EXTRA" description="Extra" label-width="90" width="120" enabled="KIND!=basic"/>
  </PAGE>
</form>)xml";

// Gives each test a built frame already bound to FData, with KIND, AMT1 and AMT2 filled. MAIL,
// NOTE and EXTRA are left out of the record on purpose of the tests: a value found there later
// must have come through the form.
class DynamicFrameTest : public test::FormFolderTest {
protected:
    // Both files must exist before LoadForm2, because the main form includes the part. Files carry
    // the language suffix _EN, while LoadForm2 and the include name the form without it.
    void SetUp() override {
        test::FormFolderTest::SetUp();
        WriteForm(QStringLiteral("FIXTURE_EN.xml"), kFixtureForm);
        WriteForm(QStringLiteral("FIXTURE_PART_EN.xml"), kFixturePart);
        FFrame = std::make_unique<TdynamicFrame>();
        FFrame->LoadForm2(QStringLiteral("FIXTURE"));
        FFrame->BuildForm();
        FFrame->FitSize();
        // The record is filled before SetDataSet, so the frame starts from these values and counts
        // as unmodified.
        FData.SetField(QStringLiteral("KIND"), QStringLiteral("basic"));
        FData.SetField(QStringLiteral("AMT1"), QStringLiteral("12.50"));
        FData.SetField(QStringLiteral("AMT2"), QStringLiteral("1000.25"));
        FFrame->SetDataSet(&FData);
    }
    void TearDown() override {
        // The frame holds the address of FData and was built from the folder of the base fixture,
        // so it goes first, before either of them.
        FFrame.reset();
        test::FormFolderTest::TearDown();
    }
    // The result of GetField is used without a check, so the id must exist in the form. A field
    // whose control is no line edit gives null.
    QLineEdit* Edit(const char* id) const {
        return qobject_cast<QLineEdit*>(FFrame->GetField(QLatin1String(id))->GetWinControl());
    }
    QComboBox* Combo(const char* id) const {
        return qobject_cast<QComboBox*>(FFrame->GetField(QLatin1String(id))->GetWinControl());
    }
    // Reads the frame's working copy, not FData. Comparing the two shows whether an edit has been
    // applied yet.
    QString Local(const char* id) const { return FFrame->LocalFormData()->GetField(QLatin1String(id)); }
    // Types text into an edit and leaves it, as a user would.
    static void TypeInto(QLineEdit* edit, const QString& text) {
        // With everything selected, insert replaces the old text instead of adding to it. Neither
        // call moves the focus, so editingFinished is emitted by hand to make the field treat the
        // text as complete.
        edit->selectAll();
        edit->insert(text);
        emit edit->editingFinished();
    }
    // Uses the page's position in Pages() as its tab index, so both must keep the same order. An
    // unknown page id also gives false, so a false result alone does not prove that the page
    // exists.
    bool TabShown(const char* pageid) const {
        for (size_t i = 0; i < FFrame->Pages().size(); ++i)
            if (FFrame->Pages()[i]->Id() == QLatin1String(pageid))
                return FFrame->PageControl()->isTabVisible(int(i));
        return false;
    }

    // Declared before FFrame, so it is destroyed after it; the frame keeps a pointer to this set.
    TGenericDataSet FData;
    std::unique_ptr<TdynamicFrame> FFrame;
};

// Compares the built ids in order, which proves the loop, the case selection and the include in
// one list: two amounts, one total, then the plain fields, with the included page behind the main
// one.
TEST_F(DynamicFrameTest, FixtureBuildsTheFieldsAndPagesOfItsLoopsSelectionsAndInclude) {
    // An ASSERT, since the lines below index pages 0 and 1 and would read past the end if one were
    // missing.
    ASSERT_EQ(FFrame->Pages().size(), 2u);
    EXPECT_EQ(FFrame->Pages()[0]->Id(), QStringLiteral("main"));
    EXPECT_EQ(FFrame->Pages()[1]->Id(), QStringLiteral("extra"));
    QStringList ids;
    for (TFormField* field : FFrame->Pages()[0]->Fields()) ids.append(field->Id());
    EXPECT_EQ(ids, (QStringList{"KIND", "AMT1", "AMT2", "TOTAL", "MAIL", "NOTE", "APPLYBUTTON"}));
    EXPECT_EQ(FFrame->Pages()[1]->Fields().size(), 1u);
    // A frame-level field without description is not made, nor are its options kept.
    EXPECT_TRUE(FFrame->FrameFields().empty());
    EXPECT_EQ(FFrame->FormCaption(), QStringLiteral("Fixture"));
    // The fields stand one below the other on the page.
    int lastY = -1;
    // Starting from -1 lets the first field stand at 0. The comparison is strict, so two fields on
    // one row would fail; the br elements in the form are what separate the rows.
    for (TFormField* field : FFrame->Pages()[0]->Fields()) {
        EXPECT_GT(field->Pos().y(), lastY) << field->Id().toStdString();
        lastY = field->Pos().y();
    }
    // MAIL and NOTE ask for a label of 90 and a width of 160, together 250, and the form adds
    // margins of 8, so a fitted frame must be wider than 250.
    EXPECT_GT(FFrame->width(), 250);
}

// KIND starts as basic, so the tab condition and the field condition both fail at first. Going to
// full and back shows that the tab is evaluated again in both directions.
TEST_F(DynamicFrameTest, PageTabAndFieldConditionsFollowTheData) {
    EXPECT_FALSE(TabShown("extra"));
    EXPECT_FALSE(FFrame->GetField(QStringLiteral("EXTRA"))->GetEnabled());
    // QComboBox signals an index change made by code too, so no mouse is needed. Index 1 is the
    // second option; the data receives its choice "full", not the shown text "Full".
    Combo("KIND")->setCurrentIndex(1);
    EXPECT_EQ(Local("KIND"), QStringLiteral("full"));
    EXPECT_TRUE(TabShown("extra"));
    EXPECT_TRUE(FFrame->GetField(QStringLiteral("EXTRA"))->GetEnabled());
    Combo("KIND")->setCurrentIndex(0);
    EXPECT_FALSE(TabShown("extra"));
}

// Follows one edit through its stages: control, local data, bound record. Reverting returns to the
// last applied state, not to the state at the first binding.
TEST_F(DynamicFrameTest, ApplyWaitsForAnEditAndRevertRestoresTheBoundData) {
    EXPECT_FALSE(FFrame->IsModified());
    EXPECT_FALSE(FFrame->ApplyData()->isEnabled());
    // A change of an ignore-modify field is kept but does not count as an edit.
    Edit("NOTE")->setText(QStringLiteral("kept"));
    EXPECT_FALSE(FFrame->ApplyData()->isEnabled());
    Edit("MAIL")->setText(QStringLiteral("ann@example.org"));
    EXPECT_TRUE(FFrame->ApplyData()->isEnabled());
    // The typed address is still in the local data alone; the bound record has no MAIL field
    // before the action is triggered.
    EXPECT_FALSE(FData.ContainsField(QStringLiteral("MAIL")));
    FFrame->ApplyData()->trigger();
    EXPECT_EQ(FData.GetField(QStringLiteral("MAIL")), QStringLiteral("ann@example.org"));
    // NOTE did not enable the apply action, yet its value is written along with MAIL once another
    // edit has made applying possible.
    EXPECT_EQ(FData.GetField(QStringLiteral("NOTE")), QStringLiteral("kept"));
    EXPECT_FALSE(FFrame->IsModified());

    // Revert must bring back ann, which was applied above, and not the empty text the form began
    // with.
    Edit("MAIL")->setText(QStringLiteral("bob@example.org"));
    FFrame->RevertData()->trigger();
    EXPECT_EQ(Edit("MAIL")->text(), QStringLiteral("ann@example.org"));
    EXPECT_FALSE(FFrame->IsModified());

    // A host's own change with bIgnoreModify does not count either.
    FFrame->LocalFormData()->SetField(QStringLiteral("MAIL"), QStringLiteral("host@example.org"));
    // Writing to the local data does not by itself refresh the control here; updatefield brings
    // the new value into the edit, and its second argument keeps the form unmodified.
    FFrame->updatefield(QStringLiteral("MAIL"), true);
    EXPECT_EQ(Edit("MAIL")->text(), QStringLiteral("host@example.org"));
    EXPECT_FALSE(FFrame->IsModified());
}

// Calls the leave check four times. The first finds nothing modified and asks nothing; the other
// three each use up one scripted answer.
TEST_F(DynamicFrameTest, LeavingAsksOnlyWhenModified) {
    test::TScriptedPrompts prompts;
    EXPECT_TRUE(FFrame->LeaveFormCheck(QStringLiteral("SAVE_FORM_CHANGES")));
    EXPECT_TRUE(prompts.Asked.isEmpty());

    Edit("MAIL")->setText(QStringLiteral("x@example.org"));
    // Answers are taken in this order. Cancel refuses to leave and keeps the edit, No leaves and
    // drops it, Yes leaves and stores it in the bound record.
    prompts.Answers = {mrCancel, mrNo, mrYes};
    EXPECT_FALSE(FFrame->LeaveFormCheck(QStringLiteral("SAVE_FORM_CHANGES")));
    EXPECT_TRUE(FFrame->IsModified());
    EXPECT_TRUE(FFrame->LeaveFormCheck(QStringLiteral("SAVE_FORM_CHANGES")));
    // After No the edit shows the bound data again. MAIL was never stored there, so the text is
    // empty.
    EXPECT_EQ(Edit("MAIL")->text(), QString());
    // The form is unmodified after No, so a new edit is needed before the third answer can be
    // asked for.
    Edit("MAIL")->setText(QStringLiteral("y@example.org"));
    EXPECT_TRUE(FFrame->LeaveFormCheck(QStringLiteral("SAVE_FORM_CHANGES")));
    EXPECT_EQ(FData.GetField(QStringLiteral("MAIL")), QStringLiteral("y@example.org"));
    EXPECT_EQ(prompts.Asked.size(), 3);
    EXPECT_EQ(prompts.Asked.front().key, QStringLiteral("SAVE_FORM_CHANGES"));
}

// Clearing touches the local data and the controls, so a revert can still fetch the old amounts
// from the bound record.
TEST_F(DynamicFrameTest, ClearEmptiesTheFormAfterAskingAndInputCanBeSwitchedOff) {
    test::TScriptedPrompts prompts;
    // The first trigger meets Cancel and leaves AMT1 at 12.50; the second meets OK and empties the
    // form.
    prompts.Answers = {mrCancel, mrOk};
    FFrame->ClearData()->trigger();
    EXPECT_EQ(Local("AMT1"), QStringLiteral("12.50"));
    FFrame->ClearData()->trigger();
    EXPECT_EQ(prompts.Asked.size(), 2);
    EXPECT_EQ(prompts.Asked.back().key, QStringLiteral("CONFIRM_FORM_CLEAR"));
    EXPECT_TRUE(FFrame->LocalFormData()->IsEmpty());
    // With no stored value none of the options fits, so the combo shows no choice at all. Clearing
    // counts as an edit, and an empty form has nothing further to clear, so the action goes off.
    EXPECT_EQ(Combo("KIND")->currentIndex(), -1);
    EXPECT_TRUE(FFrame->IsModified());
    EXPECT_FALSE(FFrame->ClearData()->isEnabled());

    // One action does two things: it restores the bound values and then locks the form. An edit
    // becomes read-only, and the action itself goes off once input is disabled.
    FFrame->RevertDataDisableInput()->trigger();
    EXPECT_EQ(Local("AMT1"), QStringLiteral("12.50"));
    EXPECT_FALSE(FFrame->GetFormEnabled());
    EXPECT_TRUE(Edit("MAIL")->isReadOnly());
    EXPECT_FALSE(FFrame->RevertDataDisableInput()->isEnabled());
}

// Creates fields by hand, without a form file, and reads back their option lists. An option is
// kept as "choice|display", with the group and a section sign in front where there is a group.
TEST_F(DynamicFrameTest, OptionsTranslateGroupAndSortTheirChoices) {
    // The text file is written before the language is set, so that the texts are there for the
    // lookups below.
    test::WriteFile(Config(QStringLiteral("qvlang_EN.ini")),
              "[DATA_TEXT]\nred=Red\ngreen=Green\nKEY=Translated\nblue=Blue\n");
    SetLanguage(QStringLiteral("EN"));
    // The doubled comma leaves an empty entry, which must yield no option. $KEY stands for a text
    // key, and x|Shown brings its own display text.
    FServices.ValueSets.insert(QStringLiteral("Value Sets/COLOURS"), QStringLiteral("red,green,,$KEY,x|Shown"));
    // @LIST is replaced by the local field LIST, so the set becomes zeta, alpha, alpha, mid, with
    // alpha in it twice.
    FServices.ValueSets.insert(QStringLiteral("Value Sets/MIXED"), QStringLiteral("zeta,alpha,@LIST"));
    FServices.Local.SetField(QStringLiteral("LIST"), QStringLiteral("alpha,mid"));
    TFormField_Text field({FFrame.get(), nullptr, QStringLiteral("F"), fftCombo, QPoint(), 0, 0,
                           QString(), {}});
    // Without a display the choice itself is looked up, so red becomes "red|Red". A display
    // starting with $ is looked up by its key, while "plain" stays as written.
    field.AddOptionElement({QStringLiteral("@choice=red")});
    field.AddOptionElement({QStringLiteral("@choice=c"), QStringLiteral("@display=$KEY")});
    field.AddOptionElement({QStringLiteral("@choice=c2"), QStringLiteral("@display=plain")});
    // The title is given with m and appears in its entry alone; n joins the same group G without
    // repeating it.
    field.AddOptionElement({QStringLiteral("@choice=m"), QStringLiteral("@group=G"),
                            QStringLiteral("@group-title=Title")});
    field.AddOptionElement({QStringLiteral("@choice=n"), QStringLiteral("@group=G")});
    EXPECT_EQ(field.Options(), (QStringList{"red|Red", "c|Translated", "c2|plain",
                                            u"G/Title\u00A7m|m"_s, u"G\u00A7n|n"_s}));
    TFormField_Text set({FFrame.get(), nullptr, QStringLiteral("S"), fftCombo, QPoint(), 0, 0,
                         QString(), {}});
    // Here the set name has a leading $: red and green get their translated texts, and $KEY stays
    // literal. The name without it, used for the text field below, gives the reverse: red stays
    // red and $KEY becomes Translated.
    set.AddOptionSet({QStringLiteral("@choice-set=$COLOURS")});
    EXPECT_EQ(set.Options(), (QStringList{"red|Red", "green|Green", "$KEY|$KEY", "x|Shown"}));
    EXPECT_EQ(set.ChoiceSet(), QStringLiteral("$COLOURS"));
    TFormField_Text plain({FFrame.get(), nullptr, QStringLiteral("P"), fftText, QPoint(), 0, 0,
                           QString(), {}});
    plain.AddOptionSet({QStringLiteral("@choice-set=COLOURS")});
    EXPECT_EQ(plain.Options(), (QStringList{"red|red", "green|green", "$KEY|Translated", "x|Shown"}));
    TFormField_Text mixed({FFrame.get(), nullptr, QStringLiteral("M"), fftText, QPoint(), 0, 0,
                           QString(), {}});
    // Sorting turns zeta, alpha, alpha, mid into alpha, mid, zeta; the second alpha is dropped.
    mixed.AddOptionSet({QStringLiteral("@choice-set=MIXED"), QStringLiteral("@sorted=true")});
    EXPECT_EQ(mixed.Options(), (QStringList{"alpha|alpha", "mid|mid", "zeta|zeta"}));
}

// Amounts are stored with a decimal point whatever the language, while controls show and read the
// local format. A sum must therefore work on the stored form.
TEST_F(DynamicFrameTest, SumsUseTheStoredAmountFormatInAProgramWithADecimalComma) {
    SetLanguage(QStringLiteral("DE"));
    // Bound again after the language switch, so that the controls show their amounts in the German
    // format.
    FFrame->SetDataSet(&FData);
    // SUM(AMT) has one argument, a prefix, and picks the fields AMT1 and AMT2 by it.
    EXPECT_EQ(FFrame->GetField(QStringLiteral("TOTAL"))->Formula()->OperandIds(),
              (QStringList{"AMT1", "AMT2"}));
    EXPECT_EQ(Edit("AMT2")->text(), QStringLiteral("1.000,25"));
    // The typed 1.234,5 is stored as 1234.50. Adding 1000.25 gives 2234.75, which the total's
    // control shows as 2.234,75.
    TypeInto(Edit("AMT1"), QStringLiteral("1.234,5"));
    EXPECT_EQ(Local("AMT1"), QStringLiteral("1234.50"));
    EXPECT_EQ(Local("TOTAL"), QStringLiteral("2234.75"));
    EXPECT_EQ(Edit("TOTAL")->text(), QStringLiteral("2.234,75"));
    // Sets the language back, so that DE does not remain the last language chosen.
    SetLanguage(QStringLiteral("EN"));
}

// SUM with two arguments takes the ids that begin with the first and end with the second, and
// blanks around the arguments do not matter. A_GROSS fails on its end, B_NET on its start; A_NET
// counts although it stands outside the page.
TEST_F(DynamicFrameTest, SumTotalsPrefixAndPostfixFieldsOnFrameAndPages) {
    WriteForm(QStringLiteral("SUMS_EN.xml"), R"xml(<form>
      <field id="A_NET" type="AMOUNT" description="a" width="60"/>
      <PAGE id="p"><field id="A_TOTAL_NET" type="AMOUNT" formula="SUM( A_ , _NET )" width="60"/>
      <field id="A_GROSS" type="AMOUNT" width="60"/><field id="A_X_NET" type="AMOUNT" width="60"/>
      <field id="B_NET" type="AMOUNT" width="60"/></PAGE></form>)xml");
    TdynamicFrame frame;
    frame.LoadForm2(QStringLiteral("SUMS"));
    frame.BuildForm();
    TGenericDataSet data;
    data.SetField(QStringLiteral("A_NET"), QStringLiteral("1.10"));
    data.SetField(QStringLiteral("A_GROSS"), QStringLiteral("100"));
    data.SetField(QStringLiteral("A_X_NET"), QStringLiteral("2.20"));
    data.SetField(QStringLiteral("B_NET"), QStringLiteral("1000"));
    // The total's own id also begins with A_ and ends with _NET. Were it summed too, 9999 would
    // show up in the result; the expected 3.30 is 1.10 plus 2.20.
    data.SetField(QStringLiteral("A_TOTAL_NET"), QStringLiteral("9999"));
    frame.SetDataSet(&data);
    TFormField* total = frame.GetField(QStringLiteral("A_TOTAL_NET"));
    EXPECT_EQ(total->Formula()->OperandIds(), (QStringList{"A_NET", "A_X_NET"}));
    total->UpdateFormula();
    EXPECT_EQ(frame.LocalFormData()->GetField(QStringLiteral("A_TOTAL_NET")), QStringLiteral("3.30"));
}

// Evaluates conditions directly against the frame's data, covering operators, lists, missing
// fields and text that is no condition.
TEST_F(DynamicFrameTest, ConditionsCompareAsTheFormLanguageSays) {
    FFrame->LocalFormData()->SetField(QStringLiteral("K"), QStringLiteral("a"));
    FFrame->LocalFormData()->SetField(QStringLiteral("S"), QStringLiteral("value"));
    FServices.Event.SetField(QStringLiteral("MODE"), QStringLiteral("FULL"));
    // K holds "a", and letter case and a trailing blank do not matter. *= accepts any entry of a
    // list split by |, a comma demands that both parts hold, and a field or set that does not
    // exist reads as empty, so "EMPTY!=" fails and "NOSET.MODE==" holds. Text without an operator
    // or without a field id holds.
    struct TCase {
        const char* condition;
        bool holds;
    } cases[] = {
        {"K*=A|B", true},   {"K*=B|C", false},    {"K==A", true},      {"K==a ", true},
        {"K!=", true},      {"EMPTY!=", false},   {"K<>b", true},      {"K<>A", false},
        {"ANY", true},      {"no operator", true}, {"==a", true},      {"S==value,K==b", false},
        {"EVENTDATA.MODE==full", true}, {"NOSET.MODE==", true}, {"", true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TFieldConditions(QString::fromLatin1(c.condition)).Evaluate(FFrame.get()), c.holds)
            << c.condition;
}

// Checks the address list when the field is left. Semicolon and comma both separate addresses and
// an empty field is valid, but a separator at the end leaves an empty last address and is refused.
TEST_F(DynamicFrameTest, EmailValidationMarksAndWarnsButKeepsTheValue) {
    struct TCase {
        const char* value;
        bool valid;
    } cases[] = {
        {"ann@example.org", true}, {"ann@example.org; bob@example.com", true},
        {"ann@example.org,bob@example.com", true}, {"", true}, {"ann@example", false},
        {"ann example.org", false}, {"ann@example.org;", false},
    };
    TFormField* mail = FFrame->GetField(QStringLiteral("MAIL"));
    for (const TCase& c : cases) {
        // A new object per value starts with an empty record of questions, so the count below
        // belongs to this value alone.
        test::TScriptedPrompts prompts;
        Edit("MAIL")->setText(QString::fromLatin1(c.value));
        // Setting the text by code does not leave the field, so the exit step that validates is
        // called directly.
        mail->FieldExit();
        EXPECT_EQ(mail->Error(), !c.valid) << c.value;
        EXPECT_EQ(prompts.Asked.size(), c.valid ? 0 : 1) << c.value;
        if (!c.valid) {
            EXPECT_EQ(prompts.Asked.front().key, QStringLiteral("INVALID_EMAILADDRESS"));
        }
        // A refused address is still in the local data: validation marks the field and warns, but
        // does not take the typing back.
        EXPECT_EQ(Local("MAIL"), QString::fromLatin1(c.value));
    }
}

// Uses a form of its own in which two fields exclude each other's entries and one of them runs an
// action on change.
TEST_F(DynamicFrameTest, ExclusiveLinksAndEventsRunOnRealChangesOnly) {
    WriteForm(QStringLiteral("LINKS_EN.xml"), R"xml(<form><PAGE id="p">
      <field id="LEFT" exclude-link="LEFT|RIGHT" event="ONCHANGE" width="80"/>
      <field id="RIGHT" exclude-link="LEFT|RIGHT" width="80"/>
      <field id="R" type="RADIO" value="A" description="A" width="40"/>
      <field id="R" type="RADIO" value="B" description="B" width="40"/>
      <field id="C" type="CHECK" description="Check" width="80"/></PAGE></form>)xml");
    TdynamicFrame frame;
    QAction onchange;
    // The form's event says ONCHANGE and the action is named OnChange, so the match ignores letter
    // case. The actions are handed over before the form is loaded.
    onchange.setObjectName(QStringLiteral("OnChange"));
    QStringList runs;
    // Notes which field the frame names as the source while the action runs; after the run that
    // name is empty again.
    QObject::connect(&onchange, &QAction::triggered, [&] { runs.append(frame.CurrentEventField()); });
    frame.SetCustomActions({&onchange});
    frame.LoadForm2(QStringLiteral("LINKS"));
    frame.BuildForm();
    TGenericDataSet data;
    data.SetField(QStringLiteral("RIGHT"), QStringLiteral("x|y|z"));
    data.SetField(QStringLiteral("C"), QStringLiteral("7"));
    frame.SetDataSet(&data);
    // Anything that ran during binding is dropped, so the list counts the edits below alone.
    runs.clear();
    auto* left = qobject_cast<QLineEdit*>(frame.GetField(QStringLiteral("LEFT"))->GetWinControl());
    auto* right = qobject_cast<QLineEdit*>(frame.GetField(QStringLiteral("RIGHT"))->GetWinControl());
    // LEFT now holds y, so y is taken out of RIGHT and x|y|z becomes x|z. One edit gives one run,
    // named after LEFT and not after the linked field.
    left->setText(QStringLiteral("y"));
    EXPECT_EQ(right->text(), QStringLiteral("x|z"));
    EXPECT_EQ(runs, QStringList{"LEFT"});
    EXPECT_TRUE(frame.CurrentEventField().isEmpty());
    // Reports a change although the value is still y; since nothing really changed, the action
    // must not run again.
    frame.GetField(QStringLiteral("LEFT"))->FieldChange();
    EXPECT_EQ(runs.size(), 1);

    // Radio buttons of one id check exactly the one whose value is stored; a check box reads
    // any non-zero number as checked and writes "1".
    std::vector<QRadioButton*> radios;
    // Both buttons share the id R, so a lookup by id cannot tell them apart; they are collected
    // from the page in form order, A first and B second.
    for (TFormField* f : frame.Pages()[0]->Fields())
        if (f->Id() == QLatin1String("R")) radios.push_back(qobject_cast<QRadioButton*>(f->GetWinControl()));
    ASSERT_EQ(radios.size(), 2u);
    QTest::mouseClick(radios[1], Qt::LeftButton);
    EXPECT_EQ(frame.LocalFormData()->GetField(QStringLiteral("R")), QStringLiteral("B"));
    EXPECT_FALSE(radios[0]->isChecked());
    QTest::mouseClick(radios[0], Qt::LeftButton);
    EXPECT_TRUE(radios[0]->isChecked());
    EXPECT_FALSE(radios[1]->isChecked());
    EXPECT_TRUE(qobject_cast<QCheckBox*>(frame.GetField(QStringLiteral("C"))->GetWinControl())->isChecked());
    EXPECT_EQ(frame.LocalFormData()->GetField(QStringLiteral("C")), QStringLiteral("1"));
}

// A data-set dialog's OK with a date typed that is no date ("2/30/2027") refuses it and says so,
// and the dialog stays open with the text as typed: OK closed the dialog first, and the record
// then took nothing, the typing lost without the dialog to mend it in.
class DataSetDialog : public test::FormFolderTest {};

// ShowDynamicDialog does not return while the dialog is open, so the user's part is queued
// beforehand and the results are kept in locals that are checked after it returns.
TEST_F(DataSetDialog, OkRefusesADateThatIsNoneAndTheDialogStaysOpen) {
    WriteForm(QStringLiteral("DATEDLG_EN.xml"), R"xml(<?xml version="1.0" encoding="UTF-8"?>
<form caption="Date" left-margin="8" top-margin="8" right-margin="8" bottom-margin="8">
  <field id="DAY" type="DATE" description="Day" label-width="90" width="140"/><br/>
  <field id="OK_BUTTON" type="BUTTON" description="OK" width="80" default="true"/><field id="CANCEL_BUTTON" type="BUTTON" description="Cancel" width="80"/><br/>
</form>
)xml");
    test::TScriptedPrompts prompts;
    // One answer, for the warning about the date. It closes the warning, not the dialog.
    prompts.Answers = {mrOk};
    TGenericDataSet record;
    record.SetField(QStringLiteral("DAY"), QStringLiteral("2027-06-20"));
    bool openAfterOk = false;
    QString shown;
    // A zero timer fires once an event loop runs, here the dialog's own, so the active modal
    // widget is the dialog by then.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* date = dialog->findChild<QDateEdit*>();
        ASSERT_NE(date, nullptr);
        // The text is typed key by key because QDateEdit's setDate ignores an invalid date and
        // could not bring about this state.
        date->setFocus();
        QTest::keyClick(date, Qt::Key_Delete);
        QTest::keyClicks(date, QStringLiteral("2/30/2027"));
        QPushButton* ok = nullptr;
        QPushButton* cancel = nullptr;
        // The button whose text is OK goes to ok, any other to cancel. This works because the form
        // has exactly two buttons.
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) (b->text() == QLatin1String("OK") ? ok : cancel) = b;
        ASSERT_TRUE(ok && cancel);
        QTest::mouseClick(ok, Qt::LeftButton);
        // State and text are read between the two clicks; afterwards Cancel closes the dialog,
        // which lets ShowDynamicDialog return false.
        openAfterOk = dialog->isVisible();
        shown = date->findChild<QLineEdit*>()->text();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    EXPECT_FALSE(ShowDynamicDialog(QStringLiteral("DATEDLG"), record));
    EXPECT_TRUE(openAfterOk) << "OK closed the dialog";
    EXPECT_EQ(shown, QStringLiteral("2/30/2027"));
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked[0].key, QStringLiteral("INVALID_DATE"));
    // The record keeps the date it came with: neither the refused OK nor Cancel wrote to it.
    EXPECT_EQ(record.GetField(QStringLiteral("DAY")), QStringLiteral("2027-06-20"));
}

} // namespace
} // namespace qv
