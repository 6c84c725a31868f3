/*
 * Builds the widgets that the manager dialogs and their list frames are made of and hands them
 * back in plain structs of pointers, the widgets themselves being owned through their Qt parents.
 * BuildManagerPanels lays out the dialog and builds the form; FitManagerPanels then needs that
 * same struct, as it measures the built form. BuildListFrameParts and MarkShownEventModified stand
 * on their own.
 */
#include "guestviews/manager_panels.h"

#include "controls/small_controls.h"
#include "dynforms/dynamic_frame.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "shell/window_shell.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace qv {

TManagerPanels BuildManagerPanels(QDialog* dialog, const QString& formid, const QString& framename,
                                  const QList<QAction*>& formactions, std::function<void()> apply,
                                  int leftwidth) {
    TManagerPanels panels;
    auto* layout = new QHBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    panels.Splitter = new QSplitter(Qt::Horizontal, dialog);
    layout->addWidget(panels.Splitter);
    panels.Left = new QWidget(panels.Splitter);
    panels.Left->setObjectName(QStringLiteral("LeftPanel"));
    panels.Left->setMinimumWidth(leftwidth);
    auto* leftLayout = new QVBoxLayout(panels.Left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    panels.Right = new QWidget(panels.Splitter);
    panels.Right->setObjectName(QStringLiteral("RightPanel"));
    auto* rightLayout = new QVBoxLayout(panels.Right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    panels.Frame = new TdynamicFrame(panels.Right);
    panels.Frame->setObjectName(framename);
    panels.Frame->SetCustomActions(formactions);
    // The handler is moved into the closure and called without the frame it is given, so callers
    // pass a plain function without parameters.
    panels.Frame->SetOnApplyData([apply = std::move(apply)](TdynamicFrame*) { apply(); });
    rightLayout->addWidget(panels.Frame);
    // The stretch takes the height left over and so keeps the form at the top of its panel.
    rightLayout->addStretch(1);
    panels.Splitter->addWidget(panels.Left);
    panels.Splitter->addWidget(panels.Right);
    // Index 1 is the right panel: when the dialog grows, the added width goes to the form and the
    // list keeps its own.
    panels.Splitter->setStretchFactor(1, 1);
    panels.Splitter->setChildrenCollapsible(false);
    panels.Frame->LoadForm2(formid);
    panels.Frame->BuildForm();
    panels.Frame->FitSize();
    return panels;
}

void FitManagerPanels(QDialog* dialog, const TManagerPanels& panels, int minheight) {
    // The greater of the frame's largest size and its present size is taken for each direction.
    const QSize form = panels.Frame->MaxSize().expandedTo(panels.Frame->size());
    panels.Right->setMinimumWidth(form.width() + 4);
    const int left = panels.Left->minimumWidth();
    // The dialog is only enlarged, so a size the user has widened stays. With a left panel of 200,
    // a handle of 5 and a form 400 wide, the width becomes at least 200 + 5 + 400 + 8 = 613.
    dialog->resize(qMax(dialog->width(), left + panels.Splitter->handleWidth() + form.width() + 8),
                   qMax(dialog->height(), qMax(form.height() + 4, minheight)));
}

TListFrameParts BuildListFrameParts(QWidget* frame, const QString& treename) {
    TListFrameParts parts;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    parts.ToolBar = new TQVToolbar(frame);
    parts.ToolBar->setObjectName(QStringLiteral("ToolBar1"));
    parts.ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    parts.ToolBar->setIconSize(QSize(16, 16));
    layout->addWidget(parts.ToolBar);
    parts.Tree = new TQVVirtualStringTree(frame);
    parts.Tree->setObjectName(treename);
    parts.Model = new QStandardItemModel(parts.Tree);
    parts.Tree->setModel(parts.Model);
    parts.Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    parts.Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    parts.Tree->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(parts.Tree, 1);
    parts.StatusBar = new TQVColoredStatusBar(frame);
    parts.StatusBar->setObjectName(QStringLiteral("StatusBar1"));
    parts.StatusBar->setSizeGripEnabled(false);
    layout->addWidget(parts.StatusBar);
    parts.PopupMenu1 = new QMenu(frame);
    parts.PopupMenu2 = new QMenu(frame);
    return parts;
}

void MarkShownEventModified() {
    IQVWindowShell* shell = WindowShell();
    TQV_Event* event = shell ? shell->EventData() : nullptr;
    // The event of the window shell goes first; the data services' current event is asked only
    // when there is no shell or it has no event. Without either, nothing is marked.
    if (!event)
        if (IQVDataServices* services = GetDataServices()) event = services->CurrentEvent();
    if (event) event->SetModified(true);
}

} // namespace qv
