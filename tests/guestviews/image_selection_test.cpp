// The role pictures window and the face builder on the main window's role configuration:
// importing picture files (numbered on, bad files refused), the cell layout, which pictures may
// be renamed, edited and deleted, deleting a picture guests show, building and changing faces,
// and review pictures.

#include "guestviews_fixture.h"

#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field_grids.h"
#include "dynforms/form_field_pickers.h"
#include "eventdata/face_factory.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "guestviews/face_form.h"
#include "guestviews/image_selection.h"

#include <QAction>
#include <QListWidget>
#include <QContextMenuEvent>
#include <QApplication>
#include <QTimer>
#include <QMenu>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QToolBar>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Runs the picture list frame and the face builder against the role configuration and compares
// what they show with that configuration's own picture list. Each list item carries its picture's
// pointer under Qt::UserRole, which ties the two sides together. Source files are written to a
// temporary folder and have to be copied by an import into the user's pictures folder, which the
// tests then read back. Questions and messages go through the scripted prompts: a test sets
// Answers beforehand and reads Asked afterwards. FaceBuilder builds on the same fixture and adds
// the shared face form.
class ImageSelection : public test::GuestViewsTest {
protected:
    // The base comes first because it makes the main window. A failed ASSERT here keeps the test
    // body from running, so no test works with an invalid folder.
    void SetUp() override {
        GuestViewsTest::SetUp();
        ASSERT_TRUE(FDir.isValid());
    }
    // The frame has to go before the base resets Form. Left to the member's destructor, it would
    // outlive the main window.
    void TearDown() override {
        Frame.reset();
        GuestViewsTest::TearDown();
    }
    TRoleConfig* Config() const { return CurrentRoleConfig(); }
    TQV_RoleImageList* Images() const { return Config()->RoleImageList(); }
    // A frame of its own, shown at the size given.
    TFrameImageSelection* MakeFrame(int w, int h) {
        // The fixture owns the frame. The returned pointer holds until the next MakeFrame or
        // TearDown.
        Frame = std::make_unique<TFrameImageSelection>();
        Frame->resize(w, h);
        Frame->show();
        // EXPECT and not ASSERT, since the ASSERT macros only compile in functions returning void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Frame.get()));
        // The list is filled here, after the frame has its size. Tests that add or hide pictures
        // directly in the configuration therefore do so before they call MakeFrame.
        Frame->UpdateImageList();
        return Frame.get();
    }
    // Writes a real 64 x 48 JPEG outside the pictures folder and returns its full path. The format
    // is given explicitly, so it does not depend on the suffix of the name.
    QString Photo(const QString& name) {
        const QString path = FDir.filePath(name);
        EXPECT_TRUE(test::SolidImage(64, 48, 0xFF2080C0).save(path, "JPG"));
        return path;
    }
    // Counts exact matches by adding each comparison as 0 or 1. Names need not be unique:
    // importing one file twice gives two pictures of the same name.
    int Count(const QString& name) const {
        int n = 0;
        for (int i = 0; i < Images()->GetCount(); ++i) n += Images()->GetImage(i)->ImageName() == name;
        return n;
    }
    // Finds the item by pointer identity, not by text, as names can repeat. Returns null when the
    // list does not show the picture, which callers use as a test for that. Needs a frame from
    // MakeFrame.
    QListWidgetItem* ItemOf(const TQV_RoleImage* image) const {
        for (int i = 0; i < Frame->ImageSelListView()->count(); ++i) {
            QListWidgetItem* item = Frame->ImageSelListView()->item(i);
            if (item->data(Qt::UserRole).value<void*>() == image) return item;
        }
        return nullptr;
    }
    // Only the folder part of the path is used, so no file named x has to exist.
    static QString UserImages() { return QFileInfo(GetUserImagePath("x")).absolutePath(); }

    QTemporaryDir FDir;
    // Null until a test calls MakeFrame.
    std::unique_ptr<TFrameImageSelection> Frame;
};

TEST_F(ImageSelection, ImportNumbersFilesOnAndRefusesWhatIsNoPicture) {
    TFrameImageSelection* frame = MakeFrame(400, 300);
    const QString photo = Photo("photo.jpg");
    test::WriteFile(FDir.filePath("empty.jpg"), QByteArray());
    QByteArray truncated = test::ReadAll(photo);
    // Keeps the first third, so the file begins like a JPEG but lacks most of its data.
    truncated.truncate(truncated.size() / 3);
    test::WriteFile(FDir.filePath("truncated.jpg"), truncated);
    // A header that claims 20,000 x 20,000 pixels.
    QByteArray huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0N\x20\0\0N\x20\x08\x06\0\0\0", 29);
    // Four zero bytes follow where PNG keeps the checksum of the header chunk. No pixel data comes
    // after them, so the file is tiny whatever size it claims.
    test::WriteFile(FDir.filePath("huge.png"), huge + QByteArray(4, '\0'));
    const QString fifo = FDir.filePath("pipe.jpg");
    // A named pipe with a picture's suffix. Opening it to read would block while nobody writes to
    // it, so an import that does not look at the kind of file first would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int before = Images()->GetCount();
    // Cleared so that the modified flag checked below can only come from the import.
    Event()->SetModified(false);

    // One stored picture is enough for true: of these seven paths only the two mentions of photo
    // succeed, and a refused file does not stop the ones after it.
    EXPECT_TRUE(frame->ImportImageFiles({photo, FDir.filePath("empty.jpg"), FDir.filePath("truncated.jpg"),
                                         FDir.filePath("huge.png"), fifo, photo, FDir.filePath("gone.jpg")}));
    // Sorted by name, "(" comes before ".", so the numbered file is first. The exact list also
    // shows that the refused files left nothing behind.
    EXPECT_EQ(QDir(UserImages()).entryList(QDir::Files), (QStringList{"photo(1).jpg", "photo.jpg"}));
    EXPECT_EQ(Images()->GetCount(), before + 2);
    // The number goes into the file name only; both pictures are called "photo".
    EXPECT_EQ(Count("photo"), 2);
    EXPECT_TRUE(Event()->IsModified());
    // The list shows them, the last one selected.
    ASSERT_NE(frame->SelectedImage(), nullptr);
    EXPECT_EQ(frame->SelectedImage()->FileName(), UserImages() + "/photo(1).jpg");

    // Every number up to 99 taken: the next import takes 100; a file of the folder itself is
    // copied under the next free name too.
    for (int n = 2; n <= 99; ++n) test::WriteFile(UserImages() + QStringLiteral("/photo(%1).jpg").arg(n), "x");
    // The planted files hold just an "x" and are no pictures, yet their names count as taken. With
    // photo.jpg and photo(1) to photo(99) there, the two imports get 100 and 101.
    EXPECT_TRUE(frame->ImportImageFiles({photo, UserImages() + "/photo.jpg"}));
    EXPECT_TRUE(QFileInfo::exists(UserImages() + "/photo(100).jpg"));
    EXPECT_TRUE(QFileInfo::exists(UserImages() + "/photo(101).jpg"));
    // Two from the first import and two from this one; the 98 planted files added no picture.
    EXPECT_EQ(Count("photo"), 4);
    // Nothing at all to import changes nothing.
    EXPECT_FALSE(frame->ImportImageFiles({FDir.filePath("empty.jpg")}));
}

// A picture the pictures folder has no room for (a full disk) is not imported, and that is said,
// naming the file and the folder; nothing half copied stays.
TEST_F(ImageSelection, APictureThatCannotBeStoredIsSaid) {
    TFrameImageSelection* frame = MakeFrame(400, 300);
    const QString photo = Photo("beach.jpg");
    // A file of 64 bytes or less would fit under the limit set below, and the import would not
    // fail.
    ASSERT_GT(QFileInfo(photo).size(), 64);
    const int before = Images()->GetCount();
    // Emptied so that entry 0 below is the message of this import.
    Prompts.Asked.clear();
    // Starts as true, so a false afterwards proves that the callback ran and the import reported
    // failure.
    bool imported = true;
    ASSERT_TRUE(test::WithFileSizeLimitOnThisProcess(64, [&] { imported = frame->ImportImageFiles({photo}); }));
    EXPECT_FALSE(imported);
    EXPECT_EQ(Images()->GetCount(), before);
    EXPECT_EQ(QDir(UserImages()).entryList(QDir::Files), QStringList());
    ASSERT_EQ(Prompts.Asked.size(), 1);
    EXPECT_EQ(Prompts.Asked[0].key, QStringLiteral("IMAGE_IMPORT_NOT_STORED"));
    EXPECT_TRUE(Prompts.Asked[0].text.contains(photo)) << Prompts.Asked[0].text.toStdString();
    EXPECT_TRUE(Prompts.Asked[0].text.contains(UserImages())) << Prompts.Asked[0].text.toStdString();
}

TEST_F(ImageSelection, SelectablePicturesLieInNinetyPixelCells) {
    // Only five pictures stay selectable; hidden ones never show.
    int shown = 0;
    for (int i = 0; i < Images()->GetCount(); ++i) {
        TQV_RoleImage* image = Images()->GetImage(i);
        // Pictures with a negative index are neither counted nor hidden here. The list count of 5
        // below therefore also shows that the list leaves them out.
        if (image->ImageIndex() < 0) continue;
        // The first five selectable pictures stay as they are. The others get the hidden bit added
        // to their usage, which keeps their other bits.
        if (shown < 5 && !image->GetNoSelection())
            ++shown;
        else
            image->SetImageUsage(image->ImageUsage() | riuHidden);
    }
    // The configuration has to offer at least five selectable pictures, or the positions below
    // make no sense.
    ASSERT_EQ(shown, 5);
    TFrameImageSelection* frame = MakeFrame(200, 400);
    TImageSelListView* list = frame->ImageSelListView();
    // The column count rests on this width: 200 holds two cells of 90 (180), while a third would
    // need 270.
    ASSERT_EQ(list->width(), 200);
    ASSERT_EQ(list->count(), 5);
    const int row = RoleImageSize + 30;
    // With two columns, item 2 starts the second row at (0, row) and item 4 the third at (0, 2 *
    // row).
    const QPoint expected[] = {{0, 0}, {90, 0}, {0, row}, {90, row}, {0, 2 * row}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list->ItemPosition(i), expected[i]) << i;
    // The info tip is the picture's number.
    const auto* first = static_cast<TQV_RoleImage*>(list->item(0)->data(Qt::UserRole).value<void*>());
    EXPECT_EQ(list->item(0)->toolTip(), QString::number(first->ImageId()));
}

TEST_F(ImageSelection, OnlyImportedPicturesAndFacesMayBeRenamedOrDeleted) {
    // The colour and the face are added before the frame is made, so its first filling already
    // lists them.
    TQV_RoleImage* colour = Config()->AddRoleImage(QUuid(), "Red", "circle", "#FF0000", ritColor);
    TQV_RoleImage* face = Config()->AddRoleImage(QUuid(), "Anna", QString(), "FACE_F_1111", ritConstruct);
    ASSERT_TRUE(colour && face);
    TFrameImageSelection* frame = MakeFrame(500, 400);
    ASSERT_TRUE(frame->ImportImageFiles({Photo("beach.jpg")}));
    // An import leaves its last picture selected, which is how the test gets hold of it.
    TQV_RoleImage* file = frame->SelectedImage();
    TQV_RoleImage* system = nullptr;
    // Takes the first system picture that also has a list item; one the list leaves out could not
    // be selected below.
    for (int i = 0; i < Images()->GetCount() && !system; ++i)
        if (Images()->GetImage(i)->ImageType() == ritSystem && ItemOf(Images()->GetImage(i))) system = Images()->GetImage(i);
    ASSERT_TRUE(file && system);

    // The rename value is also what is expected of the delete action. Only the face may be edited
    // as well.
    struct Case {
        TQV_RoleImage* image;
        bool rename, edit;
    };
    for (const Case& c : {Case{system, false, false}, Case{colour, false, false}, Case{file, true, false},
                          Case{face, true, true}}) {
        QListWidgetItem* item = ItemOf(c.image);
        ASSERT_NE(item, nullptr) << c.image->ImageName().toStdString();
        // The enabled state of the actions depends on the selected picture, so the selection comes
        // before the checks.
        frame->SelectImage(c.image);
        EXPECT_EQ(bool(item->flags() & Qt::ItemIsEditable), c.rename) << c.image->ImageName().toStdString();
        EXPECT_EQ(frame->FindAction("DELETE_IMAGE")->isEnabled(), c.rename) << c.image->ImageName().toStdString();
        EXPECT_EQ(frame->FindAction("EDIT_IMAGE")->isEnabled(), c.edit) << c.image->ImageName().toStdString();
    }

    // Renaming in place with the keyboard.
    TImageSelListView* list = frame->ImageSelListView();
    frame->SelectImage(file);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F2);
    QLineEdit* editor = list->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Selects the whole old name, so that the typed text replaces it and is not added to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "Lake");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits after the key
    EXPECT_EQ(file->ImageName(), "Lake");
    // A name another picture has: the old name stays and the user is told.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frame->SelectImage(file);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F2);
    // The first editor must be gone by now, which is why the deferred deletes were sent above.
    // Otherwise findChild could return the old editor and the keys would go to the wrong widget.
    editor = list->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "Anna");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits after the key
    EXPECT_EQ(file->ImageName(), "Lake");
    // The item has to go back too; otherwise the list would show "Anna" while the picture is still
    // "Lake".
    EXPECT_EQ(ItemOf(file)->text(), "Lake");
    ASSERT_FALSE(Prompts.Asked.isEmpty());
    EXPECT_EQ(Prompts.Asked.last().text, PromptText("NAME_ALREADY_EXISTS", {"Anna"}));
}

TEST_F(ImageSelection, DeletingAPictureGuestsShowGivesThemTheirDefault) {
    TFrameImageSelection* frame = MakeFrame(500, 400);
    ASSERT_TRUE(frame->ImportImageFiles({Photo("portrait.jpg")}));
    TQV_RoleImage* image = frame->SelectedImage();
    const QUuid guid = image->UniqueID();
    TQV_Guest* guest = AddGuest("Eva", "Brandt");
    // The guest refers to the picture by GUID; UpdateGuestImages then turns that into the image
    // index checked below.
    guest->SetOwnImage(guid);
    Event()->GuestList()->UpdateGuestImages();
    // Kept as a number, because the picture is no longer in the list when the index is compared
    // after the deletion.
    const int index = image->ImageIndex();
    ASSERT_EQ(guest->GetImageIndex(), index);
    Event()->SetModified(false);

    // Answering No must leave the picture in place and return false.
    Prompts.Answers = {mrNo};
    EXPECT_FALSE(frame->DeleteImageExecute());
    EXPECT_NE(Images()->GetImageByGUID(guid), nullptr);
    EXPECT_EQ(Prompts.Asked.last().text, PromptText("CONFIRM_IMAGE_DELETE", {"portrait"}));

    Prompts.Answers = {mrYes};
    // The delete works on the selected picture, so the selection is set again before the second
    // try.
    frame->SelectImage(image);
    EXPECT_TRUE(frame->DeleteImageExecute());
    EXPECT_EQ(Images()->GetImageByGUID(guid), nullptr);
    EXPECT_NE(guest->GetImageIndex(), index);
    // The guest's stored field must drop the GUID as well, not just the shown index, or the event
    // would keep pointing to a picture that is gone.
    EXPECT_NE(guest->FGuestData->GetField("IMAGE"), guid.toString(QUuid::WithBraces));
    EXPECT_TRUE(Event()->IsModified());
    EXPECT_EQ(frame->SelectedImage(), nullptr);
}

// Adds helpers for the one shared TFormFaces. An edit runs in a fixed order: BeginEdit with the
// data, show, then the OK action or reject, and at last FinishEdit with the form's result, which
// returns the picture or null.
class FaceBuilder : public ImageSelection {
protected:
    TFormFaces* Builder() { return TFormFaces::Instance(); }
    // Sliders are the fields TRACK1 to TRACK10. Null when the field is missing or is no track bar.
    QSlider* Slider(int n) {
        auto* field = dynamic_cast<TFormField_TrackBar*>(Builder()->Frame()->GetField(QStringLiteral("TRACK%1").arg(n)));
        return field ? field->TrackBar() : nullptr;
    }
    // A null image means a new face, otherwise that picture is changed. Callers keep the set alive
    // until FinishEdit. A failed ASSERT leaves only this helper, not the test that called it.
    void Open(TGenericDataSet& set, TQV_RoleImage* image = nullptr) {
        Builder()->BeginEdit(&set, image);
        Builder()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Builder()));
    }
    // Writes into the form's data directly, without typing into the name field.
    void SetName(const QString& name) {
        Builder()->Frame()->LocalFormData()->SetField("FACE_NAME", name);
    }
};

TEST_F(FaceBuilder, SlidersFollowTheLayersOfTheFaceType) {
    TGenericDataSet set;
    set.SetField("FACETYPE_SEL", "FACE_M");
    set.SetField("TRACK2", "3");
    Open(set);
    // The factory is set to the same face type as the data, so the layer counts asked for below
    // are the ones the sliders should follow.
    FaceFactory().SetFaceType("FACE_M");
    for (int n = 1; n <= 10; ++n) {
        QSlider* slider = Slider(n);
        ASSERT_NE(slider, nullptr) << n;
        const int variants = FaceFactory().LayerVariantCount(n);
        // A layer without variants hides its slider. Positions count from 0, so four variants
        // would give a maximum of 3, and a single one a visible slider with maximum 0.
        EXPECT_EQ(slider->isVisible(), variants > 0) << n;
        if (variants > 0) {
            EXPECT_EQ(slider->maximum(), variants - 1) << n;
        }
    }
    EXPECT_EQ(Slider(2)->value(), 3);
    // The preview follows a slider moved with the keyboard.
    auto* preview = dynamic_cast<TFormField_RenderArea*>(Builder()->Frame()->GetField("FACE_PREVIEW"));
    ASSERT_NE(preview, nullptr);
    const QImage before = preview->RenderArea()->grab().toImage();
    Slider(2)->setFocus();
    // One key press moves the slider from 3 to 4, which needs at least five variants in layer 2.
    QTest::keyClick(Slider(2), Qt::Key_Right);
    EXPECT_EQ(Builder()->Frame()->LocalFormData()->GetField("TRACK2"), "4");
    QCoreApplication::processEvents();
    EXPECT_NE(preview->RenderArea()->grab().toImage(), before);
    Builder()->reject();
    // After a reject, FinishEdit returns null and no picture is made.
    EXPECT_EQ(Builder()->FinishEdit(Builder()->result()), nullptr);
}

TEST_F(FaceBuilder, NamesAreNeededAndUniqueAndChangesKeepTheGuid) {
    ASSERT_NE(Config()->AddRoleImage(QUuid(), "Anna", QString(), "FACE_F_1111", ritConstruct), nullptr);
    const int before = Images()->GetCount();
    TGenericDataSet set;
    set.SetField("FACETYPE_SEL", "FACE_M");
    Open(set);
    // Two blanks count as no name, and "Anna" belongs to the face added above. Both tries must
    // leave the form open, with one message each.
    for (const QString& name : {QString("  "), QString("Anna")}) {
        SetName(name);
        Builder()->FindFormAction("OK_BUTTON")->trigger();
        EXPECT_TRUE(Builder()->isVisible()) << name.toStdString();
    }
    ASSERT_EQ(Prompts.Asked.size(), 2);
    EXPECT_EQ(Prompts.Asked[0].text, PromptText("NAME_NEEDED"));
    EXPECT_EQ(Prompts.Asked[1].text, PromptText("NAME_ALREADY_EXISTS", {"Anna"}));
    // The blanks around the name are cut off: the picture is called "Tom".
    SetName(" Tom ");
    QTest::keyClick(Slider(1), Qt::Key_Right);
    Builder()->FindFormAction("OK_BUTTON")->trigger();
    EXPECT_FALSE(Builder()->isVisible());
    TQV_RoleImage* tom = Builder()->FinishEdit(Builder()->result());
    ASSERT_NE(tom, nullptr);
    EXPECT_EQ(tom->ImageName(), "Tom");
    EXPECT_EQ(tom->ImageType(), ritConstruct);
    // Each slider has one digit, in order. Slider 1 went from 0 to 1 and the other nine stayed at
    // 0, hence 1000000000.
    EXPECT_EQ(tom->FileName(), "FACE_M_1000000000");
    EXPECT_GE(tom->ImageIndex(), 0);
    EXPECT_EQ(Images()->GetCount(), before + 1);

    // Changing the face keeps its GUID and its own name; the picture is the new one.
    const QUuid guid = tom->UniqueID();
    // GUID and index are copied before the edit, since the picture object itself may be the one
    // that changes.
    const int oldIndex = tom->ImageIndex();
    TGenericDataSet change;
    // Turns the file name back into slider values. The face name is set separately on the next
    // line.
    FaceFactory().FillConstructData(tom->FileName(), change);
    change.SetField("FACE_NAME", tom->ImageName());
    Open(change, tom);
    QTest::keyClick(Slider(2), Qt::Key_Right);
    // The form still holds the name "Tom", which is in the list already. It is accepted because it
    // belongs to the picture being changed.
    Builder()->FindFormAction("OK_BUTTON")->trigger();
    TQV_RoleImage* changed = Builder()->FinishEdit(Builder()->result());
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->UniqueID(), guid);
    // Slider 1 kept its 1 from the first edit and slider 2 moved from 0 to 1.
    EXPECT_EQ(changed->FileName(), "FACE_M_1100000000");
    EXPECT_NE(changed->ImageIndex(), oldIndex);
    // Still one more than at the start: the change replaced the face and did not add another.
    EXPECT_EQ(Images()->GetCount(), before + 1);
}

// A face just built from the list's context menu is selected there and shows as it is drawn,
// not tinted by the selection into a grey silhouette: as a list built afresh shows it.
TEST_F(FaceBuilder, AFaceJustBuiltShowsAsDrawnWhileSelected) {
    ShowImageSelection();
    TFormImageSelection* window = TFormImageSelection::Instance(false);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    TImageSelListView* list = window->Frame()->ImageSelListView();
    QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(5, 5), list->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(window->Frame(), &open);
    QMenu* menu = nullptr;
    // The menu is found as the active popup. The condition assigns menu on each try, so it is set
    // once the wait succeeds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 2000));
    QAction* build = nullptr;
    for (QAction* a : menu->actions())
        if (QString(a->text()).remove(u'&') == QLatin1String("Build face...")) build = a;
    ASSERT_NE(build, nullptr) << "the list's menu offers no face to build";
    bool built = false;
    // Queued before the click, in case the click does not return until the builder has closed. The
    // timer then fires from the event loop running inside it and fills in the form.
    QTimer::singleShot(0, [&] {
        if (!QTest::qWaitFor([this] { return Builder()->isVisible(); }, 5000)) return;
        QLineEdit* name = nullptr;
        for (QLineEdit* e : Builder()->findChildren<QLineEdit*>())
            if (e->isVisible() && !name) name = e;
        // Without a name field the builder is closed again so that it cannot hold up the test.
        // built stays false, and the wait below reports the failure.
        if (!name) {
            Builder()->reject();
            return;
        }
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Tom"));
        Slider(1)->setFocus();
        QTest::keyClick(Slider(1), Qt::Key_Right);
        Builder()->FindFormAction("OK_BUTTON")->trigger();
        built = true;
    });
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(build).center());
    // Both conditions are needed: built says OK was triggered, and the hidden form says the input
    // was accepted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return built && !Builder()->isVisible(); }, 5000)) << "the face builder was not answered";
    QCoreApplication::processEvents();

    const TQV_RoleImage* tom = Config()->GetRoleImageByName("Tom");
    ASSERT_NE(tom, nullptr);
    QListWidgetItem* item = nullptr;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).value<void*>() == tom) item = list->item(i);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isSelected());
    // QIcon makes a tinted pixmap for the selected state when the icon brings none of its own.
    // Equal pixmaps in both states show that the item's icon does not fall back on that.
    const QImage drawn = item->icon().pixmap(list->iconSize(), QIcon::Normal).toImage();
    EXPECT_EQ(item->icon().pixmap(list->iconSize(), QIcon::Selected).toImage(), drawn) << "the selected face is tinted";
    // Compared with the configuration's own picture at the same size, so that two equally wrong
    // pixmaps would not pass.
    EXPECT_EQ(drawn, Images()->RoleImages().Pixmap(tom->ImageIndex()).toImage().scaled(drawn.size()));
    window->grab().save(test::ArtifactDir() + QStringLiteral("/image_selection_face_built.png"));
    window->hide();
}

TEST_F(ImageSelection, TheSeatingMenuOpensTheWindow) {
    QAction* action = Form->WindowServices()->FindAction("WINDOW_ROLEIMAGES");
    ASSERT_NE(action, nullptr);
    // Brings the enabled states up to date before the action is checked and triggered.
    Form->WindowServices()->UpdateActions();
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    TFormImageSelection* window = TFormImageSelection::Instance(false);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Nothing was imported here; the configuration brings pictures of its own.
    EXPECT_GT(window->Frame()->ImageSelListView()->count(), 0);
    // The toolbars come from the menu definitions.
    EXPECT_FALSE(window->Frame()->ToolBar1()->actions().isEmpty());
    EXPECT_FALSE(window->Frame()->Toolbar2()->actions().isEmpty());
    window->FindAction("CANCEL_BUTTON")->trigger();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ImageSelection, ReviewPictures) {
    Config()->AddRoleImage(QUuid(), "Anna", QString(), "FACE_F_2231", ritConstruct);
    Config()->AddRoleImage(QUuid(), "Tom", QString(), "FACE_M_3103", ritConstruct);
    Config()->AddRoleImage(QUuid(), "Blue", "hexagon", "#3060C0", ritColor);
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QString::fromLatin1(lang));
        Form->ApplyLanguage();
        ShowImageSelection();
        TFormImageSelection* window = TFormImageSelection::Instance(false);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The name becomes part of the file name, as in image_selection_icons_EN.png. Four styles
        // in two languages give eight pictures of the window, next to two of the builder.
        const struct {
            TFrameImageSelection::TViewStyle style;
            const char* name;
        } styles[] = {{TFrameImageSelection::vsIcons, "icons"},
                      {TFrameImageSelection::vsLargeIcons, "largeicons"},
                      {TFrameImageSelection::vsList, "list"},
                      {TFrameImageSelection::vsDetails, "details"}};
        for (const auto& s : styles) {
            window->Frame()->SetViewStyle(s.style);
            QCoreApplication::processEvents();
            EXPECT_TRUE(window->grab().save(
                QStringLiteral("%1/image_selection_%2_%3.png").arg(test::ArtifactDir(), s.name, lang)));
        }
        window->hide();
        TGenericDataSet set;
        FaceFactory().FillConstructData("FACE_F_2231", set);
        set.SetField("FACE_NAME", "Anna");
        TFormFaces* builder = TFormFaces::Instance();
        // The builder is one shared form, so in the second round it still exists from the first
        // and has to take on the new language.
        builder->UpdateFormUIL();
        builder->BeginEdit(&set, nullptr);
        builder->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(builder));
        EXPECT_TRUE(builder->grab().save(QStringLiteral("%1/face_builder_%2.png").arg(test::ArtifactDir(), lang)));
        builder->reject();
        // Closes the edit begun above without making a picture, so that the next round can begin a
        // new one.
        builder->FinishEdit(QDialog::Rejected);
    }
    // The language is not part of the fixture, so it is set back for the tests that follow.
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
