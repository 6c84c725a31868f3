#pragma once

// The segment library: the tool window of the table designer from which table segments and
// other templates are dragged into the design. It lists the table library by the segment
// categories ("Segment Categories" of the program settings) with the preview below the list,
// growing with the template's hint inside a scroll box, and offers small icons as a third
// look. It lives in the designer's left dock; closing it there hides it.

#include "views/table_library_form.h"

namespace qv {

// The segment categories of the program settings, in their order; read once.
const QStringList& SegmentCategories();
// Reads them again (the designer window at its creation).
void LoadSegmentCategories();

class TFormSegmentLibrary : public TFormTableLibrary {
    Q_OBJECT
public:
    explicit TFormSegmentLibrary(QWidget* parent = nullptr);
    bool CanCloseForm() const override { return false; }
    // The preview's height for the selected template and its hint.
    void UpdatePreviewSize();
    TLibraryPreview* PreviewBox() const { return Preview(); }

protected:
    QStringList CategoryList() const override;
    void PreviewChanged() override { UpdatePreviewSize(); }
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace qv
