/*
 * Arranges a page's texts, images, bevels and fields with a pen that runs through the layout list,
 * and paints the parts that are not widgets. AddObject fills the list, InstantiatePage runs
 * LayoutFormObjects over it to store positions in the objects, and paintEvent draws from those
 * positions. The pass also yields the design size, the lower bound for FitToArea. ApplyAnchors
 * then records a reference size, and resizeEvent hands the fields their distance from it. FObjects
 * owns the objects, while FFields points at the fields among them in the same order.
 */
#include "dynforms/form_page.h"

#include "dynforms/dynamic_frame.h"
#include "dynforms/form_conditions.h"
#include "dynforms/form_field.h"
#include "dynforms/form_field_types.h"
#include "dynforms/form_layout_objects.h"
#include "eventdata/generic_data_set.h"
#include "foundation/conversions.h"
#include "foundation/paths.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace qv {

// An empty name or a failed load leaves FImage null; its size is then 0 x 0, so layout gives it no
// room and paintEvent skips it.
TFormImage::TFormImage(const QString& imgname) : FImgName(imgname) {
    if (!imgname.isEmpty()) FImage.load(GetImagePath(imgname, QString()));
}

void LayoutFormObjects(const std::vector<std::unique_ptr<TFormLayoutObject>>& objects,
                       TFormLayoutState& s, bool isPage, QSize* extent) {
    // Moves the pen right past an item and raises the line height to the tallest item so far; y
    // stays until a line break or table command adds nlheight. The cell width is the farthest pen
    // x, measured from the left margin.
    const auto place = [&s](QSize size) {
        s.pos.rx() += size.width();
        s.nlheight = std::max(s.nlheight, size.height());
        s.cellsize.setWidth(std::max(s.cellsize.width(), s.pos.x() - s.margins.left()));
        s.cellsize.setHeight(std::max(s.cellsize.height(), s.pos.y() - s.margins.top()));
    };
    const auto grow = [extent, &s](int itemheight) {
        if (!extent) return;
        extent->setWidth(std::max(extent->width(), s.pos.x()));
        extent->setHeight(std::max(extent->height(), s.pos.y() + itemheight));
    };
    for (const auto& object : objects) {
        TFormLayoutObject* o = object.get();
        if (auto* text = dynamic_cast<TText*>(o)) {
            if (text->IsLineBreak()) {
                // With left margin 10, y 20 and a tallest item of 18, a page goes on at (10, 41)
                // and a frame at (10, 42). The reset to 10 gives an empty line some height, so
                // repeated breaks still move down.
                s.pos = QPoint(s.margins.left(), s.pos.y() + s.nlheight + (isPage ? 3 : 4));
                s.nlheight = 10;
            } else {
                text->fpos = s.pos;
                const QFontMetrics fm(text->FFont);
                const QSize size(fm.horizontalAdvance(text->FText), fm.height());
                place(size);
                if (isPage) grow(size.height());
            }
        } else if (auto* label = dynamic_cast<TFormLabel*>(o)) {
            // A free label stays where it was put when it was read.
            label->Instantiate();
        } else if (auto* field = dynamic_cast<TFormField*>(o)) {
            field->SetPos(s.pos);
            field->Instantiate();
            const QSize size = field->CalcSize();
            place(size);
            if (isPage) grow(size.height());
        } else if (auto* bevel = dynamic_cast<TFormBevel*>(o)) {
            bevel->fpos = s.pos;
            // A bevel takes no width and no line height: the pen drops 4 pixels, so what follows
            // lies over the frame instead of beside it.
            s.pos.ry() += 4;
        } else if (auto* image = dynamic_cast<TFormImage*>(o)) {
            image->fpos = s.pos;
            place(image->FImage.size());
        } else if (auto* space = dynamic_cast<TSpace*>(o)) {
            s.pos += QPoint(space->fAmount.width(), space->fAmount.height());
        } else if (auto* position = dynamic_cast<TPosition*>(o)) {
            if (position->fpos.x() != -1) s.pos.setX(position->fpos.x());
            if (position->fpos.y() != -1) s.pos.setY(position->fpos.y());
        } else if (auto* command = dynamic_cast<TCommand*>(o)) {
            const QString& c = command->fcmd;
            if (c == QLatin1String("tr_start")) {
                s.pos = QPoint(s.margins.left(), s.pos.y() + s.nlheight);
                s.cellsize = QSize();
            } else if (c == QLatin1String("td_start")) {
                // The next cell's margin is where the previous cell's widest line ended: margin 10
                // and a pen that reached x 130 give a cell width of 120 and a new margin of 130.
                s.margins.setLeft(s.margins.left() + s.cellsize.width());
                if (!isPage) s.pos.setY(s.margins.top());
                s.cellsize = QSize();
            } else if (c == QLatin1String("td_end")) {
                s.nlheight = 0;
            } else if (c == QLatin1String("tr_end")) {
                s.cellsize = QSize();
                if (isPage) {
                    s.pos = QPoint(s.margins.left(), s.pos.y() + s.nlheight);
                    // Undoes the shifts td_start made for the row's cells, so later lines start at
                    // the left again.
                    s.margins.setLeft(10);
                }
            }
        }
        // Counts pen moves that carry no item height, such as a space or a position.
        grow(0);
    }
}

// Qt fills the page with the palette's Window color before paintEvent runs, which is why SetColor
// writes to the palette. The form is read here and must not be null.
TFormPage::TFormPage(TdynamicFrame* form, QWidget* parent) : QWidget(parent), FForm(form) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);
    SetColor(form->BackgroundColor());
    setFont(form->font());
}

TFormPage::~TFormPage() {
    // Fields delete their controls, which are children of this page: free them first.
    FObjects.clear();
}

void TFormPage::SetColor(const QColor& color) {
    FColor = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

TFormField* TFormPage::CreateFormField(const QString& fieldid, const QStringList& properties) {
    return FForm->CreateFieldOn(this, fieldid, properties);
}

void TFormPage::AddObject(std::unique_ptr<TFormLayoutObject> object) {
    // The raw pointer has to be taken before the move empties object.
    if (auto* field = dynamic_cast<TFormField*>(object.get())) FFields.push_back(field);
    FObjects.push_back(std::move(object));
}

void TFormPage::InstantiatePage() {
    // The background image sets the least extent, so a page with few objects still shows the whole
    // picture.
    QSize extent = FBackgroundImage ? FBackgroundImage->FImage.size() : QSize(0, 0);
    FState.pos = QPoint(FState.margins.left(), FState.margins.top());
    FState.nlheight = 10;
    FState.cellsize = QSize();
    LayoutFormObjects(FObjects, FState, true, &extent);
    const QSize size(extent.width() + FState.margins.left() + FState.margins.right(),
                     extent.height() + FState.margins.top() + FState.margins.bottom());
    // An extent of 300 x 200 with margins of 10 gives 320 x 220; a minimum of 400 x 100 then makes
    // it 400 x 220.
    FDesignSize = size.expandedTo(FMinSize);
    resize(FDesignSize);
}

TFormField* TFormPage::GetField(const QString& fid) const {
    for (TFormField* field : FFields)
        if (field->Id() == fid) return field;
    return nullptr;
}

bool TFormPage::Activate() {
    for (TFormField* field : FFields)
        if (field->SetFocus()) return true;
    return false;
}

void TFormPage::EnablePage(bool enable) {
    fenabled = enable;
    for (TFormField* field : FFields) field->UpdateControlState();
}

void TFormPage::SetFormFieldProperties(const QString& id, const QStringList& properties) {
    // Unlike GetField, this does not stop at the first match: fields sharing the id get the same
    // properties.
    for (TFormField* field : FFields)
        if (field->Id() == id) field->SetFieldProperties(properties);
}

void TFormPage::UpdatePageField(const QString& fid) {
    // The first matching branch wins, so a list view whose whole id equals fid takes the data
    // set's value and does not reach the comma-list branch, which also marks the form modified.
    for (TFormField* field : FFields) {
        if (field->Id().compare(fid, Qt::CaseInsensitive) == 0) {
            field->SetData(FForm->LocalFormData()->GetField(field->Id()));
            field->UpdateDependencies();
        } else if (field->Id().contains(u',') && field->Type() == fftListView) {
            field->SetData(QString());
            FForm->SetModified(true);
        } else if (field->ListsField(fid)) {
            field->SetData(QString());
        }
    }
}

void TFormPage::UpdateTabState() {
    // Without a condition the tab keeps its present state.
    if (FEnableConditions) FForm->SetTabEnabled(this, FEnableConditions->Evaluate(FForm));
    if (FVisibleConditions) FForm->SetTabVisible(this, FVisibleConditions->Evaluate(FForm));
}

void TFormPage::ApplyAnchors() {
    FAnchorSize = size();
    for (TFormField* field : FFields) field->ApplyAnchors();
}

void TFormPage::FitToArea(QSize area) {
    // Starting from the design size, not the current one, lets the page shrink again with its tab.
    // A design of 400 x 300 in an area of 500 x 250 with both anchors gives 500 x 300.
    QSize target = FDesignSize;
    if (fanchors & akRight) target.setWidth(std::max(target.width(), area.width()));
    if (fanchors & akBottom) target.setHeight(std::max(target.height(), area.height()));
    if (target != size()) resize(target);
}

void TFormPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // FAnchorSize is invalid until ApplyAnchors, so the resize in InstantiatePage moves no fields.
    if (!FAnchorSize.isValid()) return;
    // The delta is the total since anchoring, not the last step: 400 wide, then 450, then 500
    // gives 50 and then 100.
    const QSize delta = size() - FAnchorSize;
    for (TFormField* field : FFields) field->FollowOwnerResize(delta);
}

void TFormPage::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter p(this);
    if (FBackgroundImage && !FBackgroundImage->FImage.isNull())
        p.drawImage(QPoint(0, 0), FBackgroundImage->FImage);
    for (const auto& object : FObjects) {
        if (auto* text = dynamic_cast<TText*>(object.get())) {
            if (text->IsLineBreak()) continue;
            p.setFont(text->FFont);
            p.setPen(palette().color(QPalette::WindowText));
            const QFontMetrics fm(text->FFont);
            // drawText expects the baseline, while fpos is the top of the line, hence the ascent.
            p.drawText(text->fpos + QPoint(0, fm.ascent()), text->FText);
        } else if (auto* image = dynamic_cast<TFormImage*>(object.get())) {
            if (!image->FImage.isNull()) p.drawImage(image->fpos, image->FImage);
        } else if (auto* bevel = dynamic_cast<TFormBevel*>(object.get())) {
            const QRect r(bevel->fpos.x() - 5, bevel->fpos.y() + 7, bevel->fwidth, bevel->fheight);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(palette().color(QPalette::Mid), 1));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(QPen(palette().color(QPalette::Light), 1));
            // This rectangle shares the right and bottom edges with the darker one and covers
            // them, leaving the dark line at the left and top; that makes the frame look lowered.
            p.drawRect(r.adjusted(1, 1, -1, -1));
            if (!bevel->FCaption.isEmpty()) {
                const QFontMetrics fm(font());
                p.setFont(font());
                // Painting the page color behind the caption, one pixel wider on both sides, cuts
                // the gap into the top edge, so it must come after the rectangles and before the
                // text.
                p.fillRect(QRect(bevel->fpos.x() - 1, bevel->fpos.y(),
                                 fm.horizontalAdvance(bevel->FCaption) + 2, fm.height()),
                           FColor);
                p.setPen(QColor(0x00, 0x00, 0x80));
                p.drawText(bevel->fpos + QPoint(0, fm.ascent()), bevel->FCaption);
            }
        }
    }
}

} // namespace qv
