// The picture open dialog: its preview pane follows the selection (loading each file once),
// shows "(None)" for names it cannot read, scales pictures down only, and its preview window
// stays within three quarters of the screen.

#include "common/test_support.h"
#include "controls/picture_dialog.h"
#include "foundation/localization.h"
#include "shell/program_folders.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

class PictureDialog : public test::ProgramFolders {
protected:
    void SetUp() override {
        ProgramFolders::SetUp();
        SetLanguage(QStringLiteral("EN"));
        ASSERT_TRUE(FDir.isValid());
    }
    void TearDown() override {
        SetLanguage(QStringLiteral("EN"));
        ProgramFolders::TearDown();
    }
    QString Picture(const QString& name, int w, int h, QRgb colour = 0xFF3366CC) {
        const QString path = FDir.filePath(name);
        EXPECT_TRUE(test::SolidImage(w, h, colour).save(path));
        return path;
    }
    QTemporaryDir FDir;
};

TEST(PictureDrawRect, ReducesOnlyAndCentresTheShorterSide) {
    struct Case {
        QSize image, client;
        QRectF rect;
    };
    const Case cases[] = {
        // 2:1 and wider than the pane: the pane's width, moved down by half the difference.
        {{400, 200}, {157, 145}, {0, 100 * 157.0 / 400, 157, 200 * 157.0 / 400}},
        // Smaller than the pane: its own size, moved by half the difference of its sides.
        {{40, 20}, {157, 145}, {0, 10, 40, 20}},
        {{20, 60}, {157, 145}, {20, 0, 20, 60}},
        {{0, 0}, {157, 145}, {}},
    };
    for (const Case& c : cases) {
        const QRectF r = TGDIPImage::DrawRect(c.image, c.client);
        EXPECT_NEAR(r.x(), c.rect.x(), 0.01) << c.image.width();
        EXPECT_NEAR(r.y(), c.rect.y(), 0.01) << c.image.width();
        EXPECT_NEAR(r.width(), c.rect.width(), 0.01) << c.image.width();
        EXPECT_NEAR(r.height(), c.rect.height(), 0.01) << c.image.width();
    }
}

TEST(PictureFilter, StoredFiltersBecomeDialogFilters) {
    EXPECT_EQ(PipeFilterToDialogFilter("All|*.jpg;*.png|JPEG (*.jpg;*.jpeg)|*.jpg,*.jpeg"),
              "All (*.jpg *.png);;JPEG (*.jpg *.jpeg)");
    EXPECT_EQ(PipeFilterToDialogFilter("Pictures (*.png)"), "Pictures (*.png)");
    // The shipped filter offers what the image readers decode, and no metafiles.
    const QString filter = ImageFileDialogFilter();
    EXPECT_TRUE(filter.contains("*.png")) << filter.toStdString();
    EXPECT_FALSE(filter.contains("wmf") || filter.contains("emf")) << filter.toStdString();
}

TEST_F(PictureDialog, PreviewFollowsTheSelection) {
    TQVOpenPictureDialog dialog;
    dialog.setDirectory(FDir.path());
    const QString wide = Picture("wide.png", 400, 200);
    dialog.DoSelectionChange(wide);
    EXPECT_EQ(dialog.PictureLabel()->text().trimmed(), "(400x200)");
    EXPECT_TRUE(dialog.PreviewButton()->isEnabled());
    EXPECT_EQ(dialog.PaintPanel()->Caption(), "");
    // The same name again is not loaded again: a new picture under it is not seen.
    Picture("wide.png", 30, 30);
    dialog.DoSelectionChange(wide);
    EXPECT_EQ(dialog.PictureLabel()->text().trimmed(), "(400x200)");
    // A typed name without file, an empty file, a directory: nothing to show.
    test::WriteFile(FDir.filePath("empty.png"), QByteArray());
    test::WriteFile(FDir.filePath("broken.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0", 10));
    for (const QString& name : {FDir.filePath("missing.png"), FDir.filePath("empty.png"),
                                FDir.filePath("broken.png"), FDir.path()}) {
        dialog.DoSelectionChange(name);
        EXPECT_EQ(dialog.PictureLabel()->text(), "Picture:") << name.toStdString();
        EXPECT_EQ(dialog.PaintPanel()->Caption(), "(None)") << name.toStdString();
        EXPECT_FALSE(dialog.PreviewButton()->isEnabled()) << name.toStdString();
        EXPECT_TRUE(dialog.ImageCtrl()->GetImage().isNull()) << name.toStdString();
    }
}

TEST_F(PictureDialog, PreviewWindowFitsThePictureWithinTheScreen) {
    TQVOpenPictureDialog dialog;
    EXPECT_EQ(dialog.CreatePreviewForm(), nullptr);
    dialog.DoSelectionChange(Picture("small.png", 120, 80));
    std::unique_ptr<QDialog> small = dialog.CreatePreviewForm();
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->objectName(), "PreviewForm");
    EXPECT_EQ(small->windowTitle(), "Preview");
    EXPECT_GE(small->width(), 120);
    EXPECT_LT(small->width(), 180);
    const QSize screen = QApplication::primaryScreen()->geometry().size();
    dialog.DoSelectionChange(Picture("large.png", screen.width() * 2, 600));
    std::unique_ptr<QDialog> large = dialog.CreatePreviewForm();
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->width(), screen.width() * 3 / 4);
    // Escape closes it.
    large->show();
    QTest::keyClick(large.get(), Qt::Key_Escape);
    EXPECT_FALSE(large->isVisible());
}

TEST_F(PictureDialog, ReviewPictures) {
    const QString photo = FDir.filePath("photo.png");
    {
        QImage image(320, 200, QImage::Format_ARGB32);
        image.fill(QColor(120, 170, 220));
        QPainter p(&image);
        p.setBrush(QColor(250, 210, 80));
        p.drawEllipse(QPoint(240, 60), 30, 30);
        p.setBrush(QColor(60, 140, 70));
        p.drawRect(0, 140, 320, 60);
        p.end();
        ASSERT_TRUE(image.save(photo));
    }
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QString::fromLatin1(lang));
        TQVOpenPictureDialog dialog;
        dialog.setDirectory(FDir.path());
        dialog.resize(820, 460);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.selectFile(photo);
        QCoreApplication::processEvents();
        dialog.DoSelectionChange(photo);
        EXPECT_TRUE(dialog.PreviewButton()->isEnabled());
        EXPECT_TRUE(dialog.grab().save(QStringLiteral("%1/picture_dialog_%2.png").arg(test::ArtifactDir(), lang)));
        dialog.reject();
    }
}

} // namespace
} // namespace qv
