/*
 * Sets up the table library window for choosing segments: its own style and categories, a preview
 * that grows with its text, and closing that keeps it in the designer. The categories live in one
 * shared list that LoadSegmentCategories replaces, so they must be loaded before a window is
 * constructed for its tabs to show them. Changes of the preview or of the window's size lead to
 * UpdatePreviewSize, which computes the height from the template's proportions and the wrapped
 * text.
 */
#include "views/segment_library_form.h"

#include "foundation/ini_file.h"
#include "plan/qv_object.h"
#include "shell/window_shell.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QMainWindow>

#include <algorithm>

namespace qv {

namespace {

QStringList& SegmentCategoryStore() {
    static QStringList categories;
    return categories;
}

TLibraryWindowStyle SegmentLibraryStyle() {
    TLibraryWindowStyle style;
    style.Kind = TDockKind::SegmentLibrary;
    style.CaptionID = QStringLiteral("SEGMENT_LIBRARY");
    style.ObjectName = QStringLiteral("FormSegmentLibrary");
    style.ToolbarID = QStringLiteral("SEGMENTLIBRARY_TOOLBAR");
    style.DragSource = dsSegmentLibrary;
    style.PreviewBelow = true;
    style.SmallIcons = true;
    style.HintID = QStringLiteral("SEGMENTS_GLOBAL");
    style.HintDefault = QStringLiteral("Drag a segment onto the design to build a table.");
    return style;
}

} // namespace

// The list is built aside and then replaces the old one whole. References handed out by
// SegmentCategories stay valid and see the new content. Without a shell or settings file the list
// becomes empty; blank values are dropped, but duplicates stay.
void LoadSegmentCategories() {
    QStringList categories;
    IQVWindowShell* shell = WindowShell();
    if (TCustomIniFile* ini = shell ? shell->ProgramIni() : nullptr)
        for (const QString& key : ini->ReadSection(QStringLiteral("Segment Categories")))
            categories.append(ini->ReadString(QStringLiteral("Segment Categories"), key, QString()).trimmed());
    categories.removeAll(QString());
    SegmentCategoryStore() = categories;
}

const QStringList& SegmentCategories() {
    return SegmentCategoryStore();
}

TFormSegmentLibrary::TFormSegmentLibrary(QWidget* parent) : TFormTableLibrary(SegmentLibraryStyle(), parent) {
    // The base filled the tabs before this window's categories could answer.
    RefillTabs();
    // Virtual calls made while the base is constructed do not reach this class, so the first
    // height has to be computed here.
    UpdatePreviewSize();
}

QStringList TFormSegmentLibrary::CategoryList() const {
    return SegmentCategories();
}

void TFormSegmentLibrary::UpdatePreviewSize() {
    TLibraryPreview* box = Preview();
    QWidget* panel = PreviewPanel();
    const int width = std::max(panel->width() - 4, 40);
    qint32 used = 0;
    if (TQV_Object* obj = SelectedObject()) {
        const int side = std::min(width, 100);
        // At least 1 each, so a template without a size cannot cause a division by zero.
        const double w = std::max(1, obj->EWidth()), h = std::max(1, obj->EHeight());
        // The picture fits a square of at most 100 pixels. In a panel 204 wide, a template of 200
        // by 100 gives 100 * 100 / 200 = 50, plus 4, so used is 54; a tall one is capped at 100
        // plus 4.
        used = qint32(std::min<double>(side, side * h / w)) + 4;
    }
    const QString text = box->PreviewText();
    // The huge height leaves the wrapped text unclipped, so only the width limits it. With used at
    // 54 the text starts at 70; if it ends at 117 the box becomes 137 high, and without text 54 +
    // 16 + 20 = 90.
    const QRect area(2, used + 16, std::max(width - 20, 20), 100000);
    const QRect needed = QFontMetrics(box->font()).boundingRect(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    box->setFixedHeight((text.isEmpty() ? used + 16 : needed.bottom()) + 20);
    box->update();
}

void TFormSegmentLibrary::resizeEvent(QResizeEvent* event) {
    TFormTableLibrary::resizeEvent(event);
    // A new width wraps the text differently and so changes the height it needs.
    UpdatePreviewSize();
}

void TFormSegmentLibrary::closeEvent(QCloseEvent* event) {
    // Docked in the designer it only hides; floating it docks back there.
    if (isFloating()) {
        // Ignoring the event keeps the window open while it is docked again. Adding it to the left
        // area afterwards puts it there even if it had been docked elsewhere before it floated.
        event->ignore();
        setFloating(false);
        if (auto* main = qobject_cast<QMainWindow*>(parentWidget())) main->addDockWidget(Qt::LeftDockWidgetArea, this);
        return;
    }
    event->accept();
    hide();
}

} // namespace qv
