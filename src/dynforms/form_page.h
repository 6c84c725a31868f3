#pragma once

// A page of a dynamic form (one per PAGE element, shown on a tab) or its bottom panel: the
// layout list of the page, its fields, and the conditions of its tab.

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QMultiMap>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace qv {

class TdynamicFrame;
class TFieldConditions;
class TFormField;
class TFormImage;
class TFormLayoutObject;

// The pen of a layout pass.
struct TFormLayoutState {
    QPoint pos;
    QMargins margins;
    int nlheight = 10;
    QSize cellsize;
};

// Lays out a layout list from the pen in state: the frame's rules, or a page's (which also
// grow extent to what the objects cover).
void LayoutFormObjects(const std::vector<std::unique_ptr<TFormLayoutObject>>& objects,
                       TFormLayoutState& state, bool isPage, QSize* extent);

class TFormPage : public QWidget {
    Q_OBJECT
public:
    TFormPage(TdynamicFrame* form, QWidget* parent);
    ~TFormPage() override;

    TdynamicFrame* EForm() const { return FForm; }
    QColor Color() const { return FColor; }
    void SetColor(const QColor& color);

    // Creates a field of the element's attributes on this page (nullptr when none is made).
    TFormField* CreateFormField(const QString& fieldid, const QStringList& properties);
    void AddObject(std::unique_ptr<TFormLayoutObject> object);
    // Lays out the page's objects and sizes the page.
    void InstantiatePage();
    // The first field with that id (exact); nullptr when none.
    TFormField* GetField(const QString& fid) const;
    // Focuses the first field that takes the focus.
    bool Activate();
    void EnablePage(bool enable);
    void SetFormFieldProperties(const QString& id, const QStringList& properties);
    // Gives the fields of that id (case ignored) the working copy's value and updates what
    // depends on them; comma-list ids are refreshed whatever fid is.
    void UpdatePageField(const QString& fid);
    // Re-evaluates the tab's enable and visibility conditions.
    void UpdateTabState();
    void ApplyAnchors();
    // Grows the page to the visible area of its tab by its own anchors (never below its
    // laid-out size).
    void FitToArea(QSize area);

    const std::vector<TFormField*>& Fields() const { return FFields; }
    const std::vector<std::unique_ptr<TFormLayoutObject>>& Objects() const { return FObjects; }
    const QString& Id() const { return FId; }
    const QString& Description() const { return FDescription; }
    bool Active() const { return FActive; }
    void SetActive(bool active) { FActive = active; }
    bool FormEnabled() const { return fenabled; }
    bool TabVisible() const { return FTabVisible; }
    QSize MinSize() const { return FMinSize; }
    TFieldConditions* TabEnableConditions() const { return FEnableConditions.get(); }
    TFieldConditions* TabVisibleConditions() const { return FVisibleConditions.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TdynamicFrame;

    TdynamicFrame* FForm;
    QString FId;
    int fanchors = 0;
    std::unique_ptr<TFormImage> FBackgroundImage;
    std::vector<TFormField*> FFields;
    std::vector<std::unique_ptr<TFormLayoutObject>> FObjects;
    TFormLayoutState FState;
    QString FDescription;
    bool FActive = true;
    bool fenabled = true;
    bool FTabVisible = true;
    std::unique_ptr<TFieldConditions> FEnableConditions;
    std::unique_ptr<TFieldConditions> FVisibleConditions;
    QColor FColor;
    QSize FMinSize;
    // The size the layout pass gave the page.
    QSize FDesignSize;
    // The size when the anchors were applied; anchored fields follow changes from it.
    QSize FAnchorSize;
};

} // namespace qv
