#pragma once

// The image selection: every role picture that guests, groups and roles can carry (system
// pictures, colours, imported picture files and built faces) in one list, from which the user
// drags a picture onto a guest, group or role, imports picture files, builds and edits faces,
// renames and deletes pictures. The frame lives in a stay-on-top tool window; there is one
// window, made on first use, and closing it hides it.

#include <QDialog>
#include <QList>
#include <QListWidget>
#include <QTreeWidget>

class QAction;
class QMenu;
class QStackedWidget;
class QToolBar;

namespace qv {

class TQV_RoleImage;
class TRoleConfig;

// The list of the icon and list views: starts role-image drags and lays out its icons itself.
class TImageSelListView : public QListWidget {
public:
    explicit TImageSelListView(QWidget* parent = nullptr) : QListWidget(parent) {}
    void PlaceItem(int row, QPoint pos) { setPositionForIndex(pos, model()->index(row, 0)); }
    bool IsEditing() const { return state() == EditingState; }
    // Where the item lies in the list's contents.
    QPoint ItemPosition(int row) const { return rectForIndex(model()->index(row, 0)).topLeft(); }

protected:
    void startDrag(Qt::DropActions actions) override;
};

// The report view of the same pictures.
class TImageSelDetailsView : public QTreeWidget {
public:
    explicit TImageSelDetailsView(QWidget* parent = nullptr) : QTreeWidget(parent) {}

protected:
    void startDrag(Qt::DropActions actions) override;
};

class TFrameImageSelection : public QWidget {
    Q_OBJECT
public:
    explicit TFrameImageSelection(QWidget* parent = nullptr);
    ~TFrameImageSelection() override;

    enum TViewStyle { vsIcons, vsLargeIcons, vsList, vsDetails };

    // Fills the list from the role configuration (hidden pictures and pictures without an
    // index stay out), then arranges it; nothing while the frame is hidden (its window fills
    // it when it shows).
    void UpdateImageList();
    // Places the items in 90-pixel cells row by row.
    void ArrangeIcons();
    void SetViewStyle(TViewStyle style);
    TViewStyle ViewStyle() const { return FViewStyle; }

    TImageSelListView* ImageSelListView() const { return FList; }
    TImageSelDetailsView* DetailsView() const { return FDetails; }
    QToolBar* ToolBar1() const { return FToolBar1; }
    QToolBar* Toolbar2() const { return FToolBar2; }
    QMenu* ImageSelPopupMenu() const { return FPopup; }
    QAction* FindAction(const QString& name) const;
    const QList<QAction*>& Actions() const { return FActions; }

    // The picture of the selected item; null without one.
    TQV_RoleImage* SelectedImage() const;
    // Selects the item of the picture (none clears the selection).
    void SelectImage(const TQV_RoleImage* image);

    // The commands. Each answers whether it changed anything.
    bool ImportImageFiles(const QStringList& files);
    bool ImportImageExecute();
    bool BuildImageExecute();
    bool EditImageExecute();
    bool DeleteImageExecute();
    // Renames the picture unless another one has the name ("NAME_ALREADY_EXISTS").
    bool RenameImage(TQV_RoleImage* image, const QString& newname);
    // Enables the commands by the selection.
    void UpdateActions();
    // Action captions again (after a language change).
    void UpdateFormUIL();

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void CreateActions();
    void ItemRenamed(QListWidgetItem* item);
    void RebuildPending();
    // After pictures went or changed: groups, guests and roles take their pictures again and
    // the event is modified.
    void ImagesChanged(bool resolveGuests);

    TImageSelListView* FList;
    TImageSelDetailsView* FDetails;
    QStackedWidget* FStack;
    QToolBar* FToolBar1;
    QToolBar* FToolBar2;
    QMenu* FPopup;
    QList<QAction*> FActions;
    TViewStyle FViewStyle = vsIcons;
    bool FFilling = false;
    bool FRebuildPending = false;
};

class TFormImageSelection : public QDialog {
    Q_OBJECT
public:
    explicit TFormImageSelection(QWidget* parent = nullptr);

    static TFormImageSelection* Instance(bool create = true);
    TFrameImageSelection* Frame() const { return FFrame; }
    QAction* FindAction(const QString& name) const;
    void UpdateFormUIL();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TFrameImageSelection* FFrame;
    QList<QAction*> ImageSelActions;
    QString FCaptionID = QStringLiteral("IMAGE_SELECTION");
};

// Shows the image selection (not modal), making it on first use.
void ShowImageSelection();

} // namespace qv
