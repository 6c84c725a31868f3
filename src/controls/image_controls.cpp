/*
 * Paints pictures of image lists in two widgets: one stretches a single picture over its whole
 * area, the other is a combo box that shows pictures at their own size. Filling the combo box
 * stores each picture's index as item data, which the delegate reads for the popup and the combo's
 * own paint reads for the closed field. Lists are held by bare pointer, so a list must outlive the
 * widget or be replaced by another or by null first.
 */
#include "controls/image_controls.h"

#include "foundation/gp_image_list.h"
#include "foundation/named_image_list.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace qv {

namespace {

// Draws an item of an image combo box: its background, then the picture whose index the item
// carries at (left + 1, top + 1).
class TImageItemDelegate : public QStyledItemDelegate {
public:
    TImageItemDelegate(const TImageComboBox* combo) : QStyledItemDelegate(nullptr), FCombo(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect,
                          option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        const TNamedImageList* list = FCombo->ImageList();
        if (list && index.row() >= 0)
            list->Draw(*painter, option.rect.left() + 1, option.rect.top() + 1,
                       index.data(Qt::UserRole).toInt());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const TNamedImageList* list = FCombo->ImageList();
        if (!list) return QStyledItemDelegate::sizeHint(option, index);
        // One pixel of margin on each side, matching the offset in paint: a 16 x 16 picture gives
        // an 18 x 18 item.
        return QSize(list->Width() + 2, list->Height() + 2);
    }

private:
    const TImageComboBox* FCombo;
};

} // namespace

TImageListDisplay::TImageListDisplay(QWidget* parent) : QWidget(parent) {}

void TImageListDisplay::SetImages(TGPImageList* images) {
    FImages = images;
    // A null or empty-sized list leaves the control at its present size.
    if (images && images->Width() > 0 && images->Height() > 0)
        resize(images->Width(), images->Height());
    update();
}

void TImageListDisplay::SetImageIndex(int index) {
    FImageIndex = index;
    update();
}

void TImageListDisplay::paintEvent(QPaintEvent*) {
    if (!FImages) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    FImages->Draw(p, FImageIndex, 0, 0, width(), height(), fsSelected);
}

TImageComboBox::TImageComboBox(QWidget* parent) : QComboBox(parent) {
    auto* delegate = new TImageItemDelegate(this);
    // setItemDelegate takes no ownership, so the combo box becomes the parent and deletes the
    // delegate.
    delegate->setParent(this);
    setItemDelegate(delegate);
}

void TImageComboBox::SetImageList(const TNamedImageList* list) {
    FImageList = list;
    // Clearing and refilling move the current index, ending on the first item; listeners are not
    // told, so a caller that needs the new index reads it afterwards.
    const QSignalBlocker block(this);
    setUpdatesEnabled(false);
    clear();
    if (list) {
        for (int i = 0; i < list->Count(); ++i)
            addItem(QString::number(i), i);
        setIconSize(QSize(list->Width(), list->Height()));
        setMinimumHeight(list->Height() + 2 + 6);
    }
    setUpdatesEnabled(true);
    update();
}

void TImageComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The style draws only the frame and arrow; the picture replaces the index text in the edit
    // field.
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.fillRect(field, palette().brush(QPalette::Base));
    // Centred vertically: a field 20 high with a picture 16 high starts it 2 pixels down.
    if (FImageList && currentIndex() >= 0)
        FImageList->Draw(painter, field.left() + 1,
                         field.top() + (field.height() - FImageList->Height()) / 2,
                         currentData().toInt());
}

} // namespace qv
