#pragma once

// Two small controls that show pictures of image lists: one picture of a picture list filling
// the control, and a combo box whose items are the pictures of a named image list.

#include <QComboBox>
#include <QWidget>

namespace qv {

class TGPImageList;
class TNamedImageList;

class TImageListDisplay : public QWidget {
    Q_OBJECT
public:
    explicit TImageListDisplay(QWidget* parent = nullptr);

    TGPImageList* Images() const { return FImages; }
    // Stores the list (not owned), sizes the control to one picture of it and repaints.
    void SetImages(TGPImageList* images);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TGPImageList* FImages = nullptr;
    int FImageIndex = 0;
};

class TImageComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TImageComboBox(QWidget* parent = nullptr);

    const TNamedImageList* ImageList() const { return FImageList; }
    // Stores the list (not owned) and replaces the items by one per picture: its index as text
    // and as data. Items are the picture's height + 2 pixels high.
    void SetImageList(const TNamedImageList* list);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TNamedImageList* FImageList = nullptr;
};

} // namespace qv
