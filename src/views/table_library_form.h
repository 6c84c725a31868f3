#pragma once

// The table library window: the templates of the table library by category on tabs, as a list
// with columns or as icons, with a preview of the selected template and its hint. Templates
// are dragged from the list or the preview into a room in design mode. The user's own objects
// (favourites) can be renamed, changed and deleted from the context menu, which shows only over
// them. The window lives in the left panel below the guest list.

#include "controls/dockable_form.h"
#include "plan/plan_types.h"
#include "plan/table_library.h"

#include <QImage>
#include <QList>
#include <QStringList>

class QAction;
class QLabel;
class QListView;
class QMenu;
class QProgressBar;
class QStackedWidget;
class QStandardItemModel;
class QTabBar;
class QToolBar;
class QTreeView;
class QModelIndex;

namespace qv {

class TQV_Object;
class TLibraryPreview;

// How a library window is built: the table library beside the guest list, or the segment
// library in the table designer (preview below the list, small icons as a third view).
struct TLibraryWindowStyle {
    TDockKind Kind = TDockKind::TableLibrary;
    QString CaptionID = QStringLiteral("TABLE_LIBRARY");
    QString ObjectName = QStringLiteral("FormTableLibrary");
    QString ToolbarID = QStringLiteral("LIBRARY_TOOLBAR");
    TDragSourceType DragSource = dsTableLibrary;
    bool PreviewBelow = false;
    bool SmallIcons = false;
    // The preview's text while no template is chosen ("OBJECT_HINTS"), with its default.
    QString HintID = QStringLiteral("GLOBAL");
    QString HintDefault = QStringLiteral("Drag a template into a room in room design.");
};

// The list's three looks.
enum class TLibraryViewStyle { Details, SmallIcons, Icons };

class TFormTableLibrary : public TDockableForm, public IQVTableLibraryViews {
    Q_OBJECT
public:
    explicit TFormTableLibrary(QWidget* parent = nullptr);
    ~TFormTableLibrary() override;

    // Refills the list for the category of the selected tab.
    void UpdateListView();
    // Rebuilds the columns from [Library Columns] and refills the list.
    void CreateColumns();
    // The current language: actions, caption, tabs, columns.
    void UpdateFormUIL();
    void UpdateFormColors();
    // The window's action of that name (without regard to case); null when none.
    QAction* FindAction(const QString& name) const;
    const QList<QAction*>& Actions() const { return FActions; }

    // ---- IQVTableLibraryViews ----
    void ShowProgressBar(qint32 count, const QString& category) override;
    void StepProgressBar() override;
    void HideProgressBar() override;
    void LibraryChanged() override;
    void ObjectDeleted(TQV_Object* obj) override;

    // ---- State, for the views and tests ----
    const QString& CurrentCategory() const { return FCurrentCategory; }
    const QStringList& ColumnKeys() const { return Librarycolumnlist; }
    bool IconView() const;
    void SetIconView(bool icons);
    TLibraryViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TLibraryViewStyle style);
    // The library objects listed, in order.
    QList<TQV_Object*> ListedObjects() const;
    TQV_Object* SelectedObject() const;
    void SelectObject(TQV_Object* obj);
    // The text of a column for a library object.
    static QString ColumnText(const QString& key, const TQV_Object& obj);
    QTabBar* CategoryTabs() const { return FTabs; }
    QTreeView* DetailsView() const { return FDetails; }
    QListView* IconsView() const { return FIcons; }
    QWidget* ActiveView() const;
    QMenu* ContextMenu() const { return FContextMenu; }
    QToolBar* ToolBar() const { return FToolBar; }
    TLibraryPreview* Preview() const { return FPreview; }
    bool ProgressShown() const { return FProgressShown; }
    // The overlay of resizable templates ("size_overlay_20.png"); null image when missing.
    const QImage& SizingImage() const { return FSizingImg; }
    // Starts dragging the selected template (list and preview).
    void StartTemplateDrag();
    const TLibraryWindowStyle& Style() const { return FStyle; }

protected:
    TFormTableLibrary(const TLibraryWindowStyle& style, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;
    // The categories of the tabs, in order.
    virtual QStringList CategoryList() const;
    // The selection or the preview's text changed.
    virtual void PreviewChanged() {}
    // Fills the tabs again from CategoryList (a derived window, once it is complete).
    void RefillTabs();
    QWidget* PreviewPanel() const;

private:
    void CreateActions();
    void FillTabs();
    void SelectionChanged();
    void EditCustomTable();
    void ShowContextMenu(QWidget* view, const QPoint& pos);
    void RenameFavorite();
    void ModifyFavorite();
    void DeleteFavorite();
    void UpdateActionStates();
    TQV_Object* ObjectAt(const QModelIndex& index) const;

    TLibraryWindowStyle FStyle;
    TLibraryViewStyle FViewStyle = TLibraryViewStyle::Details;
    QString FCaptionID;
    QStringList Librarycolumnlist;
    QImage FSizingImg;
    bool FProgressShown = false;
    QString FProgressForCategory;
    QString FCurrentCategory;
    QList<QAction*> FActions;
    QToolBar* FToolBar = nullptr;
    QTabBar* FTabs = nullptr;
    QWidget* FProgressPanel = nullptr;
    QLabel* FProgressLabel = nullptr;
    QProgressBar* FProgressBar = nullptr;
    TLibraryPreview* FPreview = nullptr;
    QStackedWidget* FViews = nullptr;
    QTreeView* FDetails = nullptr;
    QListView* FIcons = nullptr;
    QStandardItemModel* FModel = nullptr;
    QMenu* FContextMenu = nullptr;
};

// The preview: the selected template's picture and hint, or the library's general hint.
class TLibraryPreview : public QWidget {
    Q_OBJECT
public:
    explicit TLibraryPreview(TFormTableLibrary* owner);
    // The thumbnail stays within limit x limit pixels (0: the box's size).
    void SetThumbnailLimit(int limit) { FThumbLimit = limit; }
    int ThumbnailSide() const;
    // The text the preview shows below the thumbnail.
    QString PreviewText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;

private:
    TFormTableLibrary* FOwner;
    int FThumbLimit = 0;
    QPoint FPressPos;
    bool FPressed = false;
};

} // namespace qv
