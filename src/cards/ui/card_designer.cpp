/*
 * Runs the card designer window, in which the user edits a copy of a card layout and saves it back
 * to the program's list and its store. FSelCardLayout points at the chosen layout in that list,
 * FEditCardLayout owns the copy being drawn, and FModified marks unsaved changes to the copy.
 * Commands are actions made by AddAction: a trigger first finishes a field being typed in, then
 * does its work, then usually refreshes the state of the actions. The view points into the edit
 * layout, so it is detached before the copy is replaced and attached again by ShowEditLayout.
 * Layouts in the list can be replaced from elsewhere, which is why ForgetGoneLayout drops a stale
 * choice before it is used.
 */
#include "cards/ui/card_designer.h"

#include "controls/numeric_edit.h"

#include "cards/card_config.h"
#include "cards/card_persist.h"
#include "cards/card_store.h"
#include "cards/ui/card_format_dialog.h"
#include "cards/ui/card_text_input.h"
#include "controls/action_command.h"
#include "controls/action_localization.h"
#include "controls/color_pick_combo.h"
#include "controls/menus.h"
#include "controls/typed_input.h"
#include "foundation/errors.h"
#include "foundation/paths.h"
#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "foundation/comma_text.h"
#include "foundation/checked_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"
#include "foundation/rulers.h"
#include "foundation/truetype_font_map.h"
#include "dialogs/dynamic_prompt.h"
#include "plan/room_clipboard.h"
#include "shell/cursors.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QActionGroup>
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace qv {

namespace {

// A comma-separated list of quoted entries, used when the settings give none. The leading blanks
// are part of the text shown; LoadZoomFactors trims them when it reads the number.
const char* const DefaultZoomFactors =
    "\"200%\",\"150%\",\"125%\",\"100%\",\" 80%\",\" 75%\",\" 60%\",\" 50%\",\" 40%\",\" 25%\"";

// A ruler beside the card: it paints itself through the shared ruler routine and hands the
// mouse to the designer (help lines are pulled from it).
class TCardRuler : public QWidget {
public:
    // The painting and the mouse handling come in as functions, so one class serves both rulers.
    // The flag decides which side is fixed and which length the paint function gets.
    TCardRuler(bool horizontal, QWidget* parent, std::function<void(QPainter&, int)> paint,
               std::function<void(QEvent::Type, const QPoint&)> mouse)
        : QWidget(parent), FHorizontal(horizontal), FPaint(std::move(paint)), FMouse(std::move(mouse)) {
        setObjectName(horizontal ? QStringLiteral("HorzRuler") : QStringLiteral("VertRuler"));
        if (horizontal)
            setFixedHeight(22);
        else
            setFixedWidth(22);
        // This attribute tells Qt not to clear the background before painting, so paintEvent has
        // to fill the whole widget itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter g(this);
        g.fillRect(rect(), palette().color(QPalette::Base));
        FPaint(g, FHorizontal ? width() : height());
    }
    void mousePressEvent(QMouseEvent* e) override { FMouse(e->type(), e->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent* e) override {
        // Moves without a pressed button are not passed on; a help line is pulled by dragging.
        if (e->buttons() != Qt::NoButton) FMouse(e->type(), e->position().toPoint());
    }
    // Qt sends the release to the widget that took the press, even when the pointer is by then
    // over the card. That is how RulerMouse learns where a line was dropped.
    void mouseReleaseEvent(QMouseEvent* e) override { FMouse(e->type(), e->position().toPoint()); }

private:
    bool FHorizontal;
    std::function<void(QPainter&, int)> FPaint;
    std::function<void(QEvent::Type, const QPoint&)> FMouse;
};

// The zoom list's editor takes only digits, "%" and Backspace as typed characters.
class TZoomKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key, returning false lets the editor handle it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys without text, such as the arrows, and control characters, as Ctrl+C gives, are let
        // through, so that moving, copying and confirming go on working.
        if (text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return ||
            key->key() == Qt::Key_Enter || !text.at(0).isPrint())
            return false;
        // One wrong character refuses the whole key press. Pasted text does not pass through this
        // check character by character; ApplyZoomText picks the digits out of it.
        for (QChar c : text)
            if (!c.isDigit() && c != u'%') return true;
        return false;
    }
};

// The one place that holds the program's designer window. The QPointer turns null by itself when
// the window is deleted, whoever deletes it.
QPointer<TFormCardDesigner>& DesignerRef() {
    static QPointer<TFormCardDesigner> window;
    return window;
}

} // namespace

// ---- Creation ----------------------------------------------------------------------------------

TFormCardDesigner::TFormCardDesigner(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FormCardDesigner"));
    setWindowFlag(Qt::Window, true);
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, QStringLiteral("Card Designer")));
    // What is typed into the designer's fields is a change of its design.
    SetTypedFieldKind(this, TTypedFieldKind::Design);
    // The copy belongs to the window and not to the program's list, so a design can be changed or
    // given up without touching the layout it was taken from.
    FEditCardLayout = std::make_unique<TQV_CardLayout>(nullptr);
    FEditCardLayout->SetEUserDef(true);
    // ScrollTimerTimer asks this to learn whether a drag is still going on; it counts as over once
    // no mouse button is held.
    DragGoingOn = [] { return QGuiApplication::mouseButtons() != Qt::NoButton; };
    CursorPos = [] { return QCursor::pos(); };
    // A cancelled dialog gives an empty string, which SaveSelectionExecute takes as the sign to
    // stop.
    ChooseObjectFile = [this](const QString& filter, const QString& suffix, const QString& folder) {
        QFileDialog dialog(this, QString(), folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(suffix);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                     : QString();
    };

    // Client area: the unit corner, both rulers and the scroll box with the card view.
    FClientPanel = new QWidget(this);
    FClientPanel->setObjectName(QStringLiteral("ClientPanel"));
    auto* grid = new QGridLayout(FClientPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    FRulerCorner = new QToolButton(FClientPanel);
    FRulerCorner->setObjectName(QStringLiteral("RulerCorner"));
    // The corner is as wide and high as the rulers are thick, so the rulers line up with the edges
    // of the scroll box.
    FRulerCorner->setFixedSize(22, 22);
    FRulerCorner->setAutoRaise(true);
    QFont small = FRulerCorner->font();
    small.setPointSizeF(7);
    FRulerCorner->setFont(small);
    connect(FRulerCorner, &QToolButton::clicked, this, &TFormCardDesigner::ToggleRulerUnit);
    ScrollBox1 = new QScrollArea(FClientPanel);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // The card view keeps the size it gives itself, and the box scrolls over it. A resizable
    // widget would be stretched to the viewport instead.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Unit, zoom and scroll position are read at each painting, so after a change of one of them
    // the ruler needs nothing but an update().
    FHorzRuler = new TCardRuler(
        true, FClientPanel,
        [this](QPainter& g, int length) {
            DrawHorizontalRuler(FRulerUnit, g, length, ZoomFactor(), ScrollBox1->horizontalScrollBar()->value());
        },
        [this](QEvent::Type type, const QPoint& p) { RulerMouse(true, type, p); });
    FVertRuler = new TCardRuler(
        false, FClientPanel,
        [this](QPainter& g, int length) {
            DrawVerticalRuler(FRulerUnit, g, length, ZoomFactor(), ScrollBox1->verticalScrollBar()->value());
        },
        [this](QEvent::Type type, const QPoint& p) { RulerMouse(false, type, p); });
    grid->addWidget(FRulerCorner, 0, 0);
    grid->addWidget(FHorzRuler, 0, 1);
    grid->addWidget(FVertRuler, 1, 0);
    grid->addWidget(ScrollBox1, 1, 1);
    setCentralWidget(FClientPanel);
    // The rulers lie outside the scrolled area and do not move with it; they have to be repainted
    // when the scroll position changes.
    connect(ScrollBox1->horizontalScrollBar(), &QScrollBar::valueChanged, FHorzRuler, qOverload<>(&QWidget::update));
    connect(ScrollBox1->verticalScrollBar(), &QScrollBar::valueChanged, FVertRuler, qOverload<>(&QWidget::update));

    // Created without a parent: setWidget below makes the scroll box its owner.
    FQVView = new TQV_CardViewControl();
    FQVView->setObjectName(QStringLiteral("CardView"));
    FQVView->resize(400, 400);
    FQVView->setFocusPolicy(Qt::StrongFocus);
    ScrollBox1->setWidget(FQVView);
    // eventFilter waits for the resize of this viewport to fit the card view anew.
    ScrollBox1->viewport()->installEventFilter(this);
    FQVView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FQVView, &TQV_CardViewControl::Modified, this, [this] { SetEModified(true); });
    connect(FQVView, &TQV_CardViewControl::SelectionChanged, this, [this] {
        UpdateActions();
        UpdateStatusBar();
    });
    connect(FQVView, &TQV_CardViewControl::RemoveObjectRequested, this, &TFormCardDesigner::RemoveObjectsExecute);
    // The action's enabled state is only as fresh as the last update pass. It is refreshed first,
    // so that the test below sees the object selected now.
    connect(FQVView, &TQV_CardViewControl::TextEditRequested, this, [this] {
        UpdateActions();
        if (QAction* edit = FindAction(QStringLiteral("TEXT_PROPERTIES")); edit && edit->isEnabled()) edit->trigger();
    });
    connect(FQVView, &TQV_CardViewControl::DragOverView, this, &TFormCardDesigner::ViewDragOver);
    connect(FQVView, &TQV_CardViewControl::EditModeChanged, this, [this] { UpdateActions(); });
    connect(FQVView, &TQV_CardViewControl::MousePositionMM, this, [this](const QPointF& mm) {
        FStatusPanels[0]->setText(QStringLiteral("%1; %2 mm").arg(LocalizedNumber(mm.x(), 1), LocalizedNumber(mm.y(), 1)));
    });

    DesignMode_PopupMenu = new QMenu(this);
    DesignMode_PopupMenu->setObjectName(QStringLiteral("DesignMode_PopupMenu"));
    // The actions are brought up to date before the menu opens, so its entries fit the current
    // selection. The point is relative to the widget that was clicked, hence the source argument.
    const auto popup = [this](QWidget* source, const QPoint& p) {
        UpdateActions();
        DesignMode_PopupMenu->popup(source->mapToGlobal(p));
    };
    connect(ScrollBox1, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint& p) { popup(ScrollBox1, p); });
    connect(FQVView, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint& p) { popup(FQVView, p); });

    // Status bar: panel 0 takes the width left over, 1 and 2 are 110 pixels wide.
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(status);
    for (int i = 0; i < 3; ++i) {
        FStatusPanels[i] = new QLabel(status);
        FStatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        if (i > 0) FStatusPanels[i]->setFixedWidth(110);
        if (i > 0)
            FStatusPanels[i]->setToolTip(
                i == 1 ? LocalizeString(QStringLiteral("UI_HINTS"), QStringLiteral("CARDDESIGNER_STATUS_POSITION"), QStringLiteral("Left and top of the selection"))
                       : LocalizeString(QStringLiteral("UI_HINTS"), QStringLiteral("CARDDESIGNER_STATUS_SIZE"), QStringLiteral("Width and height of the selection")));
        status->addPermanentWidget(FStatusPanels[i], i == 0 ? 1 : 0);
    }

    FScrollTimer = new QTimer(this);
    FScrollTimer->setObjectName(QStringLiteral("ScrollTimer"));
    FScrollTimer->setInterval(50);
    connect(FScrollTimer, &QTimer::timeout, this, &TFormCardDesigner::ScrollTimerTimer);

    // The order matters: BuildToolBars creates the bars and boxes, and FillToolBars puts the
    // actions on them by name, so both the actions and the bars must exist by then. The actions'
    // updaters touch the boxes, so UpdateActions may run only after BuildToolBars.
    CreateActions();
    BuildToolBars();
    FillToolBars();

    // LoadZoomFactors ends by selecting the view's current zoom in the list, so the view needs its
    // starting value first.
    FQVView->SetZoomFactor(100);
    LoadZoomFactors();
    FontNameCombo->addItems(TTruetypeFontMap::Instance().EFontFamilies());
    // A family that is not in the list gives index -1, which leaves the box without a choice.
    FontNameCombo->setCurrentIndex(FontNameCombo->findText(FQVView->CurrentFontName()));
    FontSizeCombo->setCurrentText(QString::number(FQVView->CurrentFontSize()));

    FRulerCorner->setText(QVUnitToStr(FRulerUnit));
    UpdateFormColors();
    // SetCardLayout ends in ShowEditLayout itself. Without a default layout the blank edit layout
    // is shown, with none chosen.
    if (TQV_CardLayout* def = ProgramCards().Layouts().GetDefault()) SetCardLayout(def);
    else ShowEditLayout();
    // The main window's zoom is taken over when it is 10 or more; an action without a number reads
    // as 0 and leaves the zoom alone.
    if (IQVWindowShell* shell = WindowShell())
        if (QAction* zoom = shell->FindAction(QStringLiteral("ZOOM")); zoom && zoom->data().toInt() >= 10)
            SetZoomFactor(zoom->data().toInt());
    resize(1120, 720);
    UpdateActions();
}

// Members are destroyed before the base class deletes the child widgets, so the view outlives the
// edit layout for a moment. It has to let go of the card and the help lines here.
TFormCardDesigner::~TFormCardDesigner() {
    // The view must not paint the edit layout's card once it is gone.
    FQVView->SetObjTree(nullptr);
    FQVView->SetHelpLines(nullptr);
}

QToolBar* TFormCardDesigner::NewToolBar(const QString& name, Qt::ToolBarArea area) {
    auto* bar = new QToolBar(this);
    bar->setObjectName(name);
    bar->setMovable(false);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(area, bar);
    return bar;
}

// The label's object name must be the name of an action: FillToolBars looks that action up and
// takes the label's text from it.
QLabel* TFormCardDesigner::AddLabelAction(QToolBar* bar, const QString& name) {
    auto* label = new QLabel(bar);
    label->setObjectName(name);
    label->setContentsMargins(6, 0, 4, 0);
    bar->addWidget(label);
    FLabels.append(label);
    return label;
}

void TFormCardDesigner::BuildToolBars() {
    // Makes a box with the settings common to the boxes of these bars and adds it to its bar; the
    // object name is the one the window's code and styles find it by.
    const auto combo = [](QToolBar* bar, const char* name, bool editable, int width) {
        auto* c = new QComboBox(bar);
        c->setObjectName(QLatin1String(name));
        c->setEditable(editable);
        c->setMinimumWidth(width);
        c->setMaxVisibleItems(20);
        bar->addWidget(c);
        return c;
    };
    QToolBar* layoutBar = NewToolBar(QStringLiteral("LayoutBar"), Qt::TopToolBarArea);
    AddLabelAction(layoutBar, QStringLiteral("LABEL_DESIGN"));
    CardLayoutCombo = combo(layoutBar, "CardLayoutCombo", false, 170);
    DesignToolbar = NewToolBar(QStringLiteral("DesignToolbar"), Qt::TopToolBarArea);
    QToolBar* formatBar = NewToolBar(QStringLiteral("FormatBar"), Qt::TopToolBarArea);
    AddLabelAction(formatBar, QStringLiteral("LABEL_FORMAT"));
    CardFormatCombo = combo(formatBar, "CardFormatCombo", false, 190);
    FormatToolbar = NewToolBar(QStringLiteral("FormatToolbar"), Qt::TopToolBarArea);
    QToolBar* zoomBar = NewToolBar(QStringLiteral("ZoomBar"), Qt::TopToolBarArea);
    AddLabelAction(zoomBar, QStringLiteral("LABEL_ZOOM"));
    ZoomCombo = combo(zoomBar, "ZoomCombo", true, 70);
    // Enter must not add the typed text to the list, as the positions in the box have to match
    // those in FZoomEntries, which SetZoomFactor searches.
    ZoomCombo->setInsertPolicy(QComboBox::NoInsert);
    // The zoom is a matter of the view, not of the design: half-typed zoom text does not make
    // HoldsChanges true.
    SetTypedFieldKind(ZoomCombo, TTypedFieldKind::View);
    // The box is the filter's parent and deletes it.
    ZoomCombo->lineEdit()->installEventFilter(new TZoomKeyFilter(ZoomCombo));
    CardDesignerToolbarTop = NewToolBar(QStringLiteral("CardDesignerToolbarTop"), Qt::TopToolBarArea);
    // The top bars added after this start a second row.
    addToolBarBreak(Qt::TopToolBarArea);
    QToolBar* fontBar = NewToolBar(QStringLiteral("FontBar"), Qt::TopToolBarArea);
    AddLabelAction(fontBar, QStringLiteral("LABEL_FONT"));
    FontNameCombo = combo(fontBar, "FontNameCombo", false, 170);
    FontSizeCombo = combo(fontBar, "FontSizeCombo", true, 55);
    FontSizeCombo->setInsertPolicy(QComboBox::NoInsert);
    // The editor is replaced before the signals below are connected to it. FontSizeSelected casts
    // it to TSizeEdit, so no other kind of editor may be set here.
    FontSizeCombo->setLineEdit(new TSizeEdit(FontSizeCombo));
    FontSizeCombo->addItems({"6", "8", "10", "11", "12", "14", "16", "18", "20", "24", "28", "32", "48", "60", "72", "96"});
    ColorPickCombo1 = new TColorPickCombo(fontBar);
    ColorPickCombo1->setObjectName(QStringLiteral("ColorPickCombo1"));
    fontBar->addWidget(ColorPickCombo1);
    CardDesignerToolbarTop2 = NewToolBar(QStringLiteral("CardDesignerToolbarTop2"), Qt::TopToolBarArea);
    CardDesignerToolbar = NewToolBar(QStringLiteral("CardDesignerToolbar"), Qt::LeftToolBarArea);
    CardDesignerToolbar->setOrientation(Qt::Vertical);
    FLabelBars = {layoutBar, formatBar, zoomBar, fontBar};

    // activated comes from a choice of the user, not from refilling the list in code. The pointer
    // kept with the entry is compared with the current list before it is followed, and a stale
    // entry just causes the list to be filled again.
    connect(CardLayoutCombo, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        auto* layout = static_cast<TQV_CardLayout*>(CardLayoutCombo->itemData(i).value<void*>());
        // The cards may have changed since the list was filled (an event database read).
        if (!ProgramCards().Layouts().LayoutList().contains(layout)) {
            UpdateLayoutCombo();
            return;
        }
        SetCardLayout(layout);
    });
    connect(CardFormatCombo, qOverload<int>(&QComboBox::activated), this, [this] { CardFormatComboSelect(); });
    connect(ZoomCombo, qOverload<int>(&QComboBox::activated), this, [this] { ApplyZoomText(); });
    // Enter raises editingFinished as well, so the zoom is applied twice with the same result. The
    // text is then selected, so that typing on replaces it.
    connect(ZoomCombo->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        ApplyZoomText();
        ZoomCombo->lineEdit()->selectAll();
    });
    connect(ZoomCombo->lineEdit(), &QLineEdit::editingFinished, this, [this] { ApplyZoomText(); });
    connect(FontNameCombo, qOverload<int>(&QComboBox::activated), this, [this] { FontNameSelected(); });
    connect(FontSizeCombo, qOverload<int>(&QComboBox::activated), this, [this] { FontSizeSelected(); });
    connect(FontSizeCombo->lineEdit(), &QLineEdit::returnPressed, this, [this] { FontSizeSelected(); });
    // Left, the box gives the text its size as Enter does, when the size typed is another.
    connect(FontSizeCombo->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // Without a single selected text, or with text that is no number, leaving the box does
        // nothing here.
        const TQV_CardTextObject* text = OneText();
        bool ok = false;
        const int typed = FontSizeCombo->currentText().trimmed().toInt(&ok);
        if (text && ok && typed != text->EFontSize()) FontSizeSelected();
    });
    connect(ColorPickCombo1, &TColorPickCombo::Changed, this, [this] { FontColorChanged(); });
}

void TFormCardDesigner::FillToolBars() {
    // The menu description is read once and kept for later fillings. When it cannot be read, an
    // empty list stands in for it: the bars stay without buttons, but the window opens.
    if (!FMenus) {
        try {
            FMenus = std::make_unique<TQV_MenuList>(GetConfigFilePath(QStringLiteral("menus.xml")));
        } catch (const EQVError&) {
            FMenus = std::make_unique<TQV_MenuList>();
        }
    }
    IQVWindowShell* shell = WindowShell();
    // The designer's own actions come first; a name it does not know is looked for in the main
    // window, so a bar can also hold actions of the program.
    const TQVActionFinder find = [this, shell](const QString& name) {
        QAction* a = FindAction(name);
        return a || !shell ? a : shell->FindAction(name);
    };
    const QList<std::pair<QToolBar*, const char*>> bars = {
        {CardDesignerToolbar, "CARD_DESIGNERTOOLBAR"},
        {CardDesignerToolbarTop, "CARD_DESIGNERTOOLBAR_TOP"},
        {CardDesignerToolbarTop2, "CARD_DESIGNERTOOLBAR_TEXT"},
        {DesignToolbar, "CARD_DESIGNERTOOLBAR_DESIGN"},
        {FormatToolbar, "CARD_DESIGNERTOOLBAR_FORMAT"}};
    for (const auto& [bar, id] : bars) {
        // The filling is repeated after a change of language, so the old buttons are taken off
        // first or they would appear twice. The boxes sit on other bars, which are not cleared
        // here.
        bar->clear();
        if (TQV_MenuItem* root = FMenus->GetItemById(QLatin1String(id))) {
            SetToolbarImageSize(bar, root->Size());
            root->ConfigureToolbar(&FActions, bar, find);
        }
    }
    DesignMode_PopupMenu->clear();
    if (TQV_MenuItem* root = FMenus->GetItemById(QStringLiteral("CARD_DESIGNERCONTEXTMENU")))
        root->ConfigurePopupMenu(&FActions, DesignMode_PopupMenu, find);
    // The labels cannot react to a shortcut letter, so the "&" that marks it in the action's text
    // is taken out.
    for (QLabel* label : std::as_const(FLabels))
        if (QAction* a = FindAction(label->objectName())) label->setText(a->text().remove(u'&'));
}

// ---- Actions -----------------------------------------------------------------------------------

QAction* TFormCardDesigner::AddAction(const QString& name, std::function<void()> execute,
                                      std::function<void(QAction*)> update) {
    // The name serves as object name, by which FindAction and the menu description find the
    // action, and as text until the action is localized. An action without an execute function
    // gets no handler here and serves as a name, a text or a carrier of an updater.
    auto* action = new QAction(name, this);
    action->setObjectName(name);
    if (execute) {
        // The name check reports through its own enabled state: no update pass may follow it.
        const bool refresh = name != QLatin1String("NEWCARDNAME_VALIDATE");
        // An update pass after the name check would run that action's own updater, which enables
        // it again for a name that is not empty and so would undo the refusal just shown.
        connect(action, &QAction::triggered, this, [this, refresh, execute = std::move(execute)] {
            // What is being typed into a field of the window goes into the design first, as
            // leaving the field takes it; a refusal (said at the field) stops the command.
            if (!FinishTypedField(TTypedFieldKind::Design, this)) return;
            execute();
            if (refresh) UpdateActions();
        });
        MarkActionCommand(action);
    }
    FActions.append(action);
    // Updaters are kept in the order they are added, and UpdateActions runs them in that order;
    // some rely on what an earlier one has set.
    if (update) FUpdaters.emplace_back(action, std::move(update));
    return action;
}

void TFormCardDesigner::CreateActions() {
    // The group lets one tool be checked at a time. The updaters read the mode from the view, so
    // the buttons also follow when the mode changes without a click on them.
    auto* tools = new QActionGroup(this);
    const QList<std::pair<const char*, TCardEditMode>> modes = {
        {"TOOL_SELECT", TCardEditMode::remSelect},
        {"TOOL_TEXTOBJECT", TCardEditMode::remText},
        {"TOOL_FIELDOBJECT", TCardEditMode::remTextRect},
        {"TOOL_IMAGEOBJECT", TCardEditMode::remImage},
        {"TOOL_BARCODEOBJECT", TCardEditMode::remBarcode}};
    for (const auto& [name, mode] : modes) {
        QAction* a = AddAction(
            QLatin1String(name), [this, mode = mode] { FQVView->SetCurrentEditMode(mode); },
            [this, mode = mode](QAction* a) { a->setChecked(FQVView->CurrentEditMode() == mode); });
        a->setCheckable(true);
        tools->addAction(a);
    }
    // Tab stays with the card view, which cycles through the objects with it.
    AddAction(QStringLiteral("SELECT_NEXT"), {});
    // Shared by the commands that work on one or more selected objects.
    const auto someSelected = [this](QAction* a) { a->setEnabled(FQVView->SelectionCount() > 0); };
    AddAction(QStringLiteral("REMOVECARDOBJECT"), [this] { RemoveObjectsExecute(); }, someSelected);

    // Builds the four stacking commands. step is the method that moves the object among its
    // siblings, front tells on which side a neighbour must exist, and canvasChange whether the
    // whole canvas or just the object is told of the change.
    const auto order = [this](const char* name, void (TQV_CardObject::*step)(), bool front, bool canvasChange) {
        AddAction(
            QLatin1String(name),
            [this, step, canvasChange] {
                TQV_CardObject* one = OneSelected();
                if (!one) return;
                (one->*step)();
                if (canvasChange && FQVView->ObjTree()) FQVView->ObjTree()->TreeChange();
                else one->TreeChange();
                SetEModified(true);
                FQVView->update();
            },
            [this, front](QAction* a) {
                // A later child lies further to the front. An object without a next sibling is
                // already foremost, so the commands to the front are off for it, and likewise
                // towards the back.
                TQV_CardObject* one = OneSelected();
                TQV_CardObject* parent = one ? one->EParent() : nullptr;
                a->setEnabled(parent && (front ? parent->GetNextChild(one) : parent->GetPreviousChild(one)) != nullptr);
            });
    };
    order("ONE_TO_FRONT", &TQV_CardObject::BringOneFront, true, true);
    order("ONE_TO_BACK", &TQV_CardObject::SendOneBack, false, true);
    order("TO_FRONT", &TQV_CardObject::BringToFront, true, false);
    order("TO_BACK", &TQV_CardObject::SendToBack, false, false);

    AddAction(
        QStringLiteral("GROUP_OBJECTS"),
        [this] {
            if (FQVView->SelectionCount() < 2) return;
            // The list is copied, so it does not depend on the view's selection, which changes
            // while the objects are grouped.
            const QList<TQV_CardObject*> selected = FQVView->SelectedObjects();
            TQV_CardObjectGroup* group = FQVView->Group(selected);
            FQVView->ClearSelection();
            // The new group becomes the selection, so that the next command works on it as a
            // whole.
            if (group) FQVView->SelectObject(group, true);
            SetEModified(true);
        },
        [this](QAction* a) { a->setEnabled(FQVView->SelectionCount() > 1); });
    AddAction(
        QStringLiteral("UNGROUP_OBJECTS"),
        [this] {
            TQV_CardObject* one = OneSelected();
            if (!one || one->EType() != qvCardObjGroup) return;
            // The view drops its selection and its edit object first, as both may point at the
            // group that is deleted below. The group is deleted only when Ungroup reports success.
            FQVView->ClearSelection();
            FQVView->ClearEditObject();
            if (one->Ungroup()) delete one;
            if (FQVView->ObjTree()) FQVView->ObjTree()->TreeChange();
            SetEModified(true);
            FQVView->update();
        },
        [this](QAction* a) {
            TQV_CardObject* one = OneSelected();
            a->setEnabled(one && one->EType() == qvCardObjGroup);
        });
    // Qt switches a checkable action before it sends triggered, so isChecked already gives the new
    // state that the view should take.
    QAction* grid = AddAction(
        QStringLiteral("SHOW_GRID"), [this] { FQVView->SetShowGrid(FindAction(QStringLiteral("SHOW_GRID"))->isChecked()); },
        [this](QAction* a) { a->setChecked(FQVView->ShowGrid()); });
    grid->setCheckable(true);
    // The updater asks isHidden and not isVisible: before the window is shown the ruler is not
    // visible, but it is not hidden either, and the button has to appear pressed.
    QAction* ruler = AddAction(
        QStringLiteral("SHOW_RULER"),
        [this] {
            const bool show = !FVertRuler->isVisible();
            FHorzRuler->setVisible(show);
            FVertRuler->setVisible(show);
            FRulerCorner->setVisible(show);
            ScrollBox1->setFrameShape(show ? QFrame::StyledPanel : QFrame::NoFrame);
        },
        [this](QAction* a) { a->setChecked(!FVertRuler->isHidden()); });
    ruler->setCheckable(true);
    AddAction(QStringLiteral("DUPLICATE_SELECTION"), [this] { FQVView->DuplicateSelection(); },
              [this](QAction* a) { a->setEnabled(FQVView->CanDuplicate()); });
    AddAction(QStringLiteral("COPY_SELECTION"), [this] { FQVView->CopySelectionToClipboard(); });
    AddAction(QStringLiteral("INSERT_FROM_CLIPBOARD"), [this] { FQVView->PasteFromClipboard(); },
              [](QAction* a) { a->setEnabled(TQV_CardViewControl::CanPaste()); });
    AddAction(QStringLiteral("SAVE_SELECTION"), [this] { SaveSelectionExecute(); }, someSelected);
    AddAction(
        QStringLiteral("ROTATE_180"),
        [this] {
            // A fraction of a degree is cut off before the half turn is added, so an angle of 45.7
            // would lead to 225.
            const QList<TQV_CardObject*> sel = FQVView->SelectedObjects();
            for (auto it = sel.crbegin(); it != sel.crend(); ++it) (*it)->SetAngle(qint32((*it)->EAngle()) + 180);
            if (!sel.isEmpty()) SetEModified(true);
            FQVView->update();
        },
        someSelected);
    AddAction(QStringLiteral("SEL_ROTATE"), {}, [this](QAction* a) { a->setEnabled(FQVView->SelectionCount() == 1); });
    AddAction(QStringLiteral("SEL_FONTCOLOR"), {}, [this](QAction* a) {
        TQV_CardTextObject* text = OneText();
        a->setEnabled(FQVView->ObjTree() && text);
        ColorPickCombo1->setEnabled(a->isEnabled());
        if (text) {
            // The box merely shows the colour of the selected text. With its signals blocked this
            // cannot pass for a choice of the user and run FontColorChanged.
            const QSignalBlocker block(ColorPickCombo1);
            ColorPickCombo1->SetActiveGPColor(text->EFontColor());
        }
    });
    // This updater also fills the font name and size boxes. It has to stand before the style
    // actions below: their updaters read the family from the name box, which must already show the
    // selected text's font.
    AddAction(QStringLiteral("LABEL_FONT"), {}, [this](QAction* a) { UpdateTextControls(); a->setEnabled(OneText() != nullptr); });
    // These actions do nothing when triggered; they exist so that the labels of the same names
    // find a localized text.
    for (const char* name : {"LABEL_FORMAT", "LABEL_ZOOM", "LABEL_DESIGN"}) AddAction(QLatin1String(name), {});
    AddAction(
        QStringLiteral("TEXT_PROPERTIES"),
        [this] {
            TQV_CardTextObject* text = OneText();
            if (!text) return;
            // The dialog is a shared instance that outlives this call. The text is taken from it
            // again afterwards, accepted or not, so that it keeps no pointer to an object that may
            // be deleted later.
            TFormCardTextInput& dialog = TFormCardTextInput::Instance();
            dialog.SetETextObj(text);
            const bool ok = dialog.ShowModal(this) == QDialog::Accepted;
            dialog.SetETextObj(nullptr);
            if (!ok) return;
            SetEModified(true);
            FQVView->FitSize();
            FQVView->update();
        },
        [this](QAction* a) {
            a->setVisible(FQVView->SelectionCount() == 1);
            a->setEnabled(OneText() != nullptr);
        });
    const QList<std::pair<const char*, quint8>> styles = {
        {"CARD_FONT_BOLD", cfsBold}, {"CARD_FONT_ITALIC", cfsItalic}, {"CARD_FONT_UNDERLINE", cfsUnderline}};
    for (const auto& [name, bit] : styles) {
        QAction* a = AddAction(QLatin1String(name), [this, bit = bit] { ToggleStyle(bit); }, [this, bit = bit](QAction* a) {
            TQV_CardTextObject* text = OneText();
            // Every installed family can be drawn bold, italic and underlined (Qt makes the
            // face up when the family lacks it); a family that is not installed offers none.
            const QString family = FontNameCombo->currentIndex() >= 0 ? FontNameCombo->currentText()
                                   : text                             ? text->EFontName()
                                                                      : QString();
            // Underlining is offered for each family, bold and italic for installed ones. An empty
            // name means no family is known, and then nothing is held back.
            const bool offered = bit == cfsUnderline || family.isEmpty() || QFontDatabase::hasFamily(family);
            a->setEnabled(text && offered);
            // The action is enabled only when there is a text, so testing that first keeps text
            // from being followed when it is null.
            a->setChecked(a->isEnabled() && (text->EFontStyle() & bit) != 0);
        });
        a->setCheckable(true);
    }
    auto* align = new QActionGroup(this);
    const QList<std::pair<const char*, TQVCardAlignment>> aligns = {
        {"CARD_TEXTALIGN_LEFT", caLeft}, {"CARD_TEXTALIGN_CENTER", caCenter}, {"CARD_TEXTALIGN_RIGHT", caRight}};
    for (const auto& [name, al] : aligns) {
        // With no single text selected the three buttons are disabled and unchecked; otherwise the
        // one that matches the text's alignment is checked.
        QAction* a = AddAction(QLatin1String(name), [this, al = al] { SetAlignment(al); }, [this, al = al](QAction* a) {
            TQV_CardTextObject* text = OneText();
            a->setEnabled(text != nullptr);
            a->setChecked(text && text->EAlignment() == al);
        });
        a->setCheckable(true);
        align->addAction(a);
    }
    AddAction(QStringLiteral("CARDLAYOUT_NEW"), [this] { NewExecute(); });
    // Text typed into the designer's fields is a change of the design too: Save and the caption's
    // "*" follow it.
    AddAction(QStringLiteral("CARDLAYOUT_SAVE"), [this] { SaveExecute(); }, [this](QAction* a) {
        // The caption is refreshed by this updater too, because typing into a field changes
        // HoldsChanges without passing through SetEModified.
        a->setEnabled(HoldsChanges());
        ShowCaption();
    });
    AddAction(QStringLiteral("CARDLAYOUT_DELETE"), [this] { DeleteExecute(); },
              [this](QAction* a) {
                  // The next line follows the pointer, so a layout that has left the list must be
                  // dropped before it. The program's own layouts cannot be deleted.
                  ForgetGoneLayout();
                  a->setEnabled(FSelCardLayout && FSelCardLayout->IsUserDef());
              });
    AddAction(QStringLiteral("NEWCARDNAME_VALIDATE"), [this] { NewCardNameValidateExecute(); }, [](QAction* a) {
        // With the prompt open, the check is offered once the name field holds more than blanks.
        // With no prompt open it stays enabled.
        const TDynamicPromptForm* form = CurrentDynamicPromptForm();
        a->setEnabled(!form || !form->WorkingCopy()->GetField(QStringLiteral("QUERYRESULT1")).trimmed().isEmpty());
    });
    AddAction(QStringLiteral("CARDFORMAT_EDIT"), [this] { CardFormatEditExecute(); });
    // Has no command of its own; its updater makes each pass of UpdateActions refresh the status
    // panels as well.
    AddAction(QStringLiteral("STATUSBARUPDATE"), {}, [this](QAction*) { UpdateStatusBar(); });

    IQVWindowShell* shell = WindowShell();
    // Without a main window the images come from the designer's own list.
    LocalizeActionList(FActions, shell ? &shell->ActionImages() : &FOwnImages);
    // The window's own shortcuts work while it is active.
    addActions(FActions);
    // The main window gets the updaters too, so that a pass it runs, as asked for by
    // ScheduleActionUpdate, also covers the designer's actions.
    if (shell)
        for (auto& [action, update] : FUpdaters) shell->SetActionUpdate(action, update);
}

// Names are compared without regard to case, the first match counts, and an unknown name gives
// null, which callers have to expect.
QAction* TFormCardDesigner::FindAction(const QString& name) const {
    for (QAction* a : FActions)
        if (a->objectName().compare(name, Qt::CaseInsensitive) == 0) return a;
    return nullptr;
}

void TFormCardDesigner::UpdateActions() {
    for (auto& [action, update] : FUpdaters)
        if (action) update(action);
}

// Brings the window into a new language. The actions are localized before FillToolBars, since the
// labels on the bars copy their texts from them.
void TFormCardDesigner::UpdateFormUIL() {
    ShowCaption();
    IQVWindowShell* shell = WindowShell();
    LocalizeActionList(FActions, shell ? &shell->ActionImages() : &FOwnImages);
    FillToolBars();
    UpdateStatusBar();
    // The program's own layouts and formats are listed under their names in the language.
    UpdateLayoutCombo();
    UpdateFormatCombo();
    // Field placeholders show their names in the new language.
    const std::function<void(TQV_CardObject*)> retranslate = [&](TQV_CardObject* obj) {
        // Both kinds of text are of the class cast to here; other kinds of object must not reach
        // the cast. The walk then goes on into the children, so texts inside groups are reached as
        // well.
        if (obj->EType() == qvCardText || obj->EType() == qvCardTextField) static_cast<TQV_CardTextObject*>(obj)->UpdateDispText();
        for (TQV_CardObject* child : obj->Children()) retranslate(child);
    };
    retranslate(FEditCardLayout->CardCanvas());
    FQVView->update();
}

// Takes over the colours of the main window; without one the palette stays as it is.
void TFormCardDesigner::UpdateFormColors() {
    IQVWindowShell* shell = WindowShell();
    if (shell && shell->DialogParent()) setPalette(shell->DialogParent()->palette());
}

// ---- Selection helpers -------------------------------------------------------------------------

TQV_CardObject* TFormCardDesigner::OneSelected() const {
    // Null for an empty selection as well as for several objects, so commands for a single object
    // need no count of their own.
    const QList<TQV_CardObject*>& sel = FQVView->SelectedObjects();
    return sel.size() == 1 ? sel.first() : nullptr;
}

TQV_CardTextObject* TFormCardDesigner::OneText() const {
    TQV_CardObject* one = OneSelected();
    // Plain texts and field texts share one class, which makes the cast below valid for both types
    // and for no other.
    if (!one || (one->EType() != qvCardText && one->EType() != qvCardTextField)) return nullptr;
    return static_cast<TQV_CardTextObject*>(one);
}

// The common last step after a text has been changed from the bars: the object works out its
// display again, the design is marked as changed, and the view repaints.
void TFormCardDesigner::ObjectChanged(TQV_CardObject* obj) {
    obj->UpdateObject();
    SetEModified(true);
    FQVView->update();
}

// ---- Modified, zoom, rulers --------------------------------------------------------------------

bool TFormCardDesigner::HoldsChanges() const {
    // Text still being typed counts as a change although the design does not hold it yet.
    return FModified || PendingTypedField(TTypedFieldKind::Design, this);
}

// The title is set only when it differs, as this runs with each update pass and not just after a
// change.
void TFormCardDesigner::ShowCaption() {
    QString caption = LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, QStringLiteral("Card Designer"));
    if (HoldsChanges()) caption += u'*';
    if (caption != windowTitle()) setWindowTitle(caption);
}

// Caption and actions are refreshed at the first change only, so a drag that reports each step
// does not refresh them each time. The mark is taken off by setting FModified directly, as
// ShowEditLayout and SaveExecute do.
void TFormCardDesigner::SetEModified(bool) {
    const bool was = FModified;
    FModified = true;
    if (!was) {
        ShowCaption();
        if (IQVWindowShell* shell = WindowShell()) shell->ScheduleActionUpdate();
    }
}

TCardEditMode TFormCardDesigner::CurrentEditMode() const {
    return FQVView->CurrentEditMode();
}

void TFormCardDesigner::SetCurrentEditMode(TCardEditMode mode) {
    FQVView->SetCurrentEditMode(mode);
}

qint32 TFormCardDesigner::ZoomFactor() const {
    return FQVView->ZoomFactor();
}

void TFormCardDesigner::SetZoomFactor(qint32 zoom) {
    FQVView->SetZoomFactor(zoom);
    FHorzRuler->update();
    FVertRuler->update();
    // The list and the box are filled together in LoadZoomFactors, so an index in one is valid in
    // the other.
    for (int i = 0; i < FZoomEntries.size(); ++i)
        if (FZoomEntries.at(i).second == zoom) {
            ZoomCombo->setCurrentIndex(i);
            return;
        }
    // The index is cleared first, because clearing it also empties the editor; the other way round
    // the text would be lost. A zoom of 85 that is not in the list then shows as " 85%".
    ZoomCombo->setCurrentIndex(-1);
    ZoomCombo->setEditText(QString::asprintf("%3d", zoom) + u'%');
}

void TFormCardDesigner::LoadZoomFactors() {
    // Without data services the built-in list is used.
    IQVDataServices* services = GetDataServices();
    const QString text = services ? services->ReadConfigString(QStringLiteral("Card Settings"), QStringLiteral("ZoomFactors"),
                                                               QLatin1String(DefaultZoomFactors))
                                  : QString::fromLatin1(DefaultZoomFactors);
    QStringList items = CommaTextToList(text);
    FZoomEntries.clear();
    // The entries are read from the back and put in front, so they keep the order of the setting.
    // Blank entries are left out.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        QString trimmed = items.at(i).trimmed();
        if (trimmed.isEmpty()) continue;
        if (trimmed.endsWith(u'%')) trimmed.chop(1);
        bool ok = false;
        const int value = trimmed.trimmed().toInt(&ok);
        // " 80%" keeps its blank as shown text and is read as 80. An entry that is no number is
        // still listed and stands for 100.
        FZoomEntries.prepend({items.at(i), ok ? value : 100});
    }
    const QSignalBlocker block(ZoomCombo);
    ZoomCombo->clear();
    for (const auto& [shown, value] : std::as_const(FZoomEntries)) ZoomCombo->addItem(shown, value);
    // Refilling has lost the choice in the box; setting the current zoom again restores it.
    SetZoomFactor(ZoomFactor());
}

QList<std::pair<QString, qint32>> TFormCardDesigner::ZoomEntries() const {
    return FZoomEntries;
}

// Takes the digits out of whatever the box holds: "75 %" gives 75, "5" is raised to 10 and "500"
// is lowered to 200. Without digits the zoom stays, and SetZoomFactor writes it back into the box.
void TFormCardDesigner::ApplyZoomText() {
    QString digits;
    for (QChar c : ZoomCombo->currentText())
        if (c >= u'0' && c <= u'9') digits += c;
    // Many digits read as a huge number: the limit takes it.
    bool ok = false;
    const qlonglong read = digits.left(9).toLongLong(&ok);
    const qint32 zoom = ok ? qint32(std::clamp<qlonglong>(read, 10, 200)) : ZoomFactor();
    SetZoomFactor(zoom);
}

void TFormCardDesigner::ToggleRulerUnit() {
    // Ruler and grid change their unit together, so the grid lines agree with the marks on the
    // rulers.
    FRulerUnit = FRulerUnit == qvUnitCentimeter ? qvUnitInch : qvUnitCentimeter;
    FQVView->SetGridUnit(FRulerUnit);
    FQVView->SetGridMod(FRulerUnit == qvUnitCentimeter ? 10 : 5);
    FRulerCorner->setText(QVUnitToStr(FRulerUnit));
    FHorzRuler->update();
    FVertRuler->update();
    FQVView->update();
}

// Handles the pulling of help lines. The upper ruler gives horizontal lines, placed by the height
// of the pointer on the card, the left one vertical lines. Each ruler has its own tracking flag,
// set by a press and cleared by the release.
void TFormCardDesigner::RulerMouse(bool horizontal, QEvent::Type type, const QPoint& rulerPos) {
    QWidget* ruler = horizontal ? FHorzRuler : FVertRuler;
    bool& tracking = horizontal ? FTrackingHorzHelpLine : FTrackingVertHelpLine;
    const auto cardPos = [&]() -> float {
        const QPoint global = ruler->mapToGlobal(rulerPos);
        const QPoint p = FQVView->mapFromGlobal(global);
        // Both tests are needed: at a high zoom a point can lie within the view and yet be
        // scrolled out of sight. -1 stands for no position.
        if (!FQVView->rect().contains(p) || !ScrollBox1->viewport()->rect().contains(ScrollBox1->viewport()->mapFromGlobal(global)))
            return -1;
        const QPointF mm = FQVView->GetPoint(p);
        return float(horizontal ? mm.y() : mm.x());
    };
    if (type == QEvent::MouseButtonPress) {
        tracking = true;
        return;
    }
    // A move or release without a press on this ruler before it is ignored.
    if (!tracking) return;
    const float pos = cardPos();
    if (type == QEvent::MouseMove) {
        // During the drag just the moving line is set; a position of -1 means the pointer is off
        // the visible card, and the cursor goes back to normal with it.
        if (horizontal) FQVView->SetHorzHelpLinePos(pos);
        else FQVView->SetVertHelpLinePos(pos);
        if (pos >= 0) FQVView->setCursor(ScreenCursor(horizontal ? crTBSize : crLRSize));
        else FQVView->unsetCursor();
        SetEModified(true);
        return;
    }
    if (type == QEvent::MouseButtonRelease) {
        tracking = false;
        FQVView->unsetCursor();
        // A line dropped on the card becomes a lasting one, a line dropped elsewhere does not. In
        // both cases the moving line is taken away with -1.
        if (horizontal) {
            if (pos >= 0) FQVView->SetHorzHelpLine(pos);
            FQVView->SetHorzHelpLinePos(-1);
        } else {
            if (pos >= 0) FQVView->SetVertHelpLine(pos);
            FQVView->SetVertHelpLinePos(-1);
        }
    }
}

// ---- Status bar --------------------------------------------------------------------------------

void TFormCardDesigner::UpdateStatusBar() {
    // Panel 0 is left alone, as it shows the position of the mouse and not the selection.
    if (FQVView->SelectionCount() == 0) {
        FStatusPanels[1]->clear();
        FStatusPanels[2]->clear();
        return;
    }
    const TGPRectF r = FQVView->SelectionRect();
    // Centimetres with the decimal mark of the program's language, the unit after the pair as the
    // room views write it.
    const auto cm = [](float mm) { return LocalizedNumber(mm / 10.0, 2); };
    // The rectangle is in millimetres, and the helper divides by ten: a left edge of 125.4 mm is
    // shown as 12.54.
    FStatusPanels[1]->setText(QStringLiteral("(%1; %2) [cm]").arg(cm(r.X), cm(r.Y)));
    FStatusPanels[2]->setText(QStringLiteral("(%1; %2) [cm]").arg(cm(r.Width), cm(r.Height)));
}

QString TFormCardDesigner::StatusPanelText(int panel) const {
    // A panel number outside 0 to 2 gives an empty text.
    return panel >= 0 && panel < 3 ? FStatusPanels[panel]->text() : QString();
}

// ---- Lists -------------------------------------------------------------------------------------

namespace {

// In the order of the names they are shown by.
template <class T>
void SortByName(QList<T*>& items) {
    // One collator serves the whole sort. The sort is stable, so entries whose shown names compare
    // equal keep the order of the program's list.
    const QCollator collator = NameCollator();
    std::stable_sort(items.begin(), items.end(), [&](const T* a, const T* b) {
        return collator.compare(ShownCardName(a->Name(), a->EUserDef()), ShownCardName(b->Name(), b->EUserDef())) < 0;
    });
}

} // namespace

// The pointer is only compared with those in the list and not followed, so the test also works for
// a layout that has already been deleted. Callers run it before they use FSelCardLayout.
void TFormCardDesigner::ForgetGoneLayout() {
    // Reading an event database or the server replaces layouts of the same name.
    if (FSelCardLayout && !ProgramCards().Layouts().LayoutList().contains(FSelCardLayout)) FSelCardLayout = nullptr;
}

void TFormCardDesigner::UpdateLayoutCombo() {
    ForgetGoneLayout();
    QList<TQV_CardLayout*> layouts = ProgramCards().Layouts().LayoutList();
    SortByName(layouts);
    // Clearing and filling move the current entry; the box must not report that as a change.
    const QSignalBlocker block(CardLayoutCombo);
    CardLayoutCombo->clear();
    for (TQV_CardLayout* l : std::as_const(layouts))
        CardLayoutCombo->addItem(ShownCardName(l->DisplayName(), l->EUserDef()), QVariant::fromValue(static_cast<void*>(l)));
    // With no layout chosen, no entry matches, findData gives -1 and the box stays empty.
    CardLayoutCombo->setCurrentIndex(CardLayoutCombo->findData(QVariant::fromValue(static_cast<void*>(FSelCardLayout))));
}

void TFormCardDesigner::UpdateFormatCombo() {
    TQV_CardFormats& formats = ProgramCards().Formats();
    // A format removed meanwhile (the format dialog) is looked up again by name.
    if (FEditCardLayout->CardFormat() && !formats.Contains(FEditCardLayout->CardFormat())) {
        // The format found under the name may have another size, so the view is fitted again.
        FEditCardLayout->ResolveCardFormat(&formats);
        FQVView->FitSize();
        FQVView->update();
    }
    QList<TQV_CardFormat*> list = formats.FormatList();
    SortByName(list);
    const QSignalBlocker block(CardFormatCombo);
    CardFormatCombo->clear();
    for (TQV_CardFormat* f : std::as_const(list))
        CardFormatCombo->addItem(ShownCardName(f->DisplayName().isEmpty() ? f->Name() : f->DisplayName(), f->EUserDef()),
                                 QVariant::fromValue(static_cast<void*>(f)));
    // An edit layout without a format leaves the box without a choice.
    CardFormatCombo->setCurrentIndex(
        FEditCardLayout->CardFormat() ? CardFormatCombo->findData(QVariant::fromValue(static_cast<void*>(FEditCardLayout->CardFormat())))
                                      : -1);
}

void TFormCardDesigner::CardFormatComboSelect() {
    auto* format = static_cast<TQV_CardFormat*>(CardFormatCombo->currentData().value<void*>());
    // Choosing the format that is already in use changes nothing and does not mark the design.
    if (!format || format == FEditCardLayout->CardFormat()) return;
    FEditCardLayout->SetCardFormat(format);
    SetEModified(true);
    FQVView->FitSize();
    FQVView->update();
}

// ---- Switching, saving, new, delete ------------------------------------------------------------

void TFormCardDesigner::ShowEditLayout() {
    // Shows the edit layout afresh and is called after its content has been replaced. Selection
    // and edit object are emptied before the canvas is attached.
    FQVView->ClearSelection();
    FQVView->ClearEditObject();
    FEditCardLayout->SetEUserDef(true);
    TQV_CardCanvas* canvas = FEditCardLayout->CardCanvas();
    // The canvas is made as large as the card, whose size comes from the format, so the format has
    // to be set before this.
    canvas->SetERect({0, 0, FEditCardLayout->CardWidth(), FEditCardLayout->CardHeight()});
    FQVView->SetObjTree(canvas);
    FQVView->SetHelpLines(&FEditCardLayout->HelpLines());
    FQVView->FitSize();
    FQVView->update();
    UpdateFormatCombo();
    UpdateLayoutCombo();
    // Showing a layout counts as a clean start. A caller that shows unsaved changes, as
    // ShowKeptDesign does, must set the mark again afterwards.
    FModified = false;
    ShowCaption();
    UpdateStatusBar();
    UpdateActions();
}

// Switches to another layout of the list, after asking about unsaved changes. It can return
// without switching, so a caller that depends on the switch has to compare FSelCardLayout
// afterwards.
void TFormCardDesigner::SetCardLayout(TQV_CardLayout* cardlayout) {
    ForgetGoneLayout();
    if (cardlayout == FSelCardLayout) return;
    if (!FinishTypedField(TTypedFieldKind::Design, this)) {
        // The box already shows the entry the user picked; filling it again puts it back to the
        // layout that stays chosen. The cancelled question below does the same.
        UpdateLayoutCombo();
        return;
    }
    // Changes are asked about when a layout is chosen; a design with no layout behind it is
    // replaced without a question.
    if (FSelCardLayout && FModified) {
        switch (AskYesNoCancel(QStringLiteral("CARDLAYOUT_APPLY_CHANGES"), {FSelCardLayout->DisplayName()})) {
        case mrYes: SaveExecute(); break;
        case mrNo: break;
        default: UpdateLayoutCombo(); return;
        }
    }
    FSelCardLayout = cardlayout;
    // The view lets go of the old card before the copy replaces it.
    FQVView->SetObjTree(nullptr);
    // With no layout given the edit layout keeps its content and is shown as a design that belongs
    // to none.
    if (cardlayout) FEditCardLayout->SetCardLayout(cardlayout);
    ShowEditLayout();
}

// Gives the plain name when it is free and otherwise counts up from 1: "New Card-Layout", then
// "New Card-Layout 1", then "New Card-Layout 2". When the mask yields just the plain name again,
// the number is added behind it.
QString TFormCardDesigner::ProposeLayoutName() const {
    const TQV_CardLayouts& layouts = ProgramCards().Layouts();
    const QString base = LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"), QStringLiteral("NEW_CARDLAYOUT"),
                                        QStringLiteral("New Card-Layout"));
    const QString mask = LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"), QStringLiteral("NEW_CARDLAYOUT_MASK"),
                                        QStringLiteral("New Card-Layout %d"));
    QString name = base;
    for (int i = 1; layouts.FindItemByName(name) != nullptr; ++i) {
        name = FormatText(mask, {i});
        if (name == base) name = base + QStringLiteral(" %1").arg(i); // a mask without a number
    }
    return name;
}

// Asks until the name is free or the user cancels. name and second are given as proposals and come
// back as entered, the name without outer blanks. An empty name brings the prompt back without a
// message, a taken one with a message.
bool TFormCardDesigner::AskLayoutName(const QString& formid, QString& name, QString& second) {
    QAction* validate = FindAction(QStringLiteral("NEWCARDNAME_VALIDATE"));
    for (;;) {
        if (!PromptValues2(formid, name, second, validate)) return false;
        name = name.trimmed();
        if (!name.isEmpty() && ProgramCards().Layouts().FindItemByName(name) == nullptr) return true;
        if (!name.isEmpty()) ShowInformationFmt(QStringLiteral("CARDLAYOUTNAME_ALREADY_EXISTS"), {name});
    }
}

// The check offered inside the name prompt. It disables its own action for an empty or taken name
// and changes nothing for a free one; AskLayoutName makes the same test again when the prompt is
// accepted.
void TFormCardDesigner::NewCardNameValidateExecute() {
    QAction* self = FindAction(QStringLiteral("NEWCARDNAME_VALIDATE"));
    const TDynamicPromptForm* form = CurrentDynamicPromptForm();
    const QString name = form ? form->WorkingCopy()->GetField(QStringLiteral("QUERYRESULT1")).trimmed() : QString();
    if (name.isEmpty()) {
        self->setEnabled(false);
        return;
    }
    if (ProgramCards().Layouts().FindItemByName(name) != nullptr) {
        ShowInformationFmt(QStringLiteral("CARDLAYOUTNAME_ALREADY_EXISTS"), {name});
        self->setEnabled(false);
    }
}

// Passes the current layout names on to the "LOCAL" data set; without data services or that data
// set nothing happens. It is called after a layout was added or removed.
void TFormCardDesigner::PublishLayoutNames() {
    if (IQVDataServices* services = GetDataServices())
        if (TGenericDataSet* local = services->GetDataSetByName(QStringLiteral("LOCAL")))
            ProgramCards().UpdateAvailableCardLayouts(*local);
}

// Shows the failure itself, so callers need the result just to decide whether the design still
// counts as unsaved.
bool TFormCardDesigner::Persist(TQV_CardLayout* layout, bool isNew) {
    QString error;
    if (StoreCardLayout(layout, isNew, &error)) return true;
    ShowErrorFmt(QStringLiteral("CARDS_NOT_STORED"), {error});
    return false;
}

// A user's own layout is overwritten in place. With no layout chosen, or with one of the program's
// own, the design becomes a new layout under a name that is asked for, so the program's layouts
// are not written over. When the name is cancelled the design stays marked as changed.
void TFormCardDesigner::SaveExecute() {
    ForgetGoneLayout();
    TQV_CardLayouts& layouts = ProgramCards().Layouts();
    bool isNew = false;
    if (FSelCardLayout && FSelCardLayout->IsUserDef()) {
        // The layout keeps its own key: the copy being edited may carry the key of the layout
        // it was begun from (or of a kept copy taken back), and the layout's row on the server
        // is known by its own.
        const QUuid own = FSelCardLayout->EGUID();
        FSelCardLayout->SetCardLayout(FEditCardLayout.get());
        if (!own.isNull()) FSelCardLayout->SetEGUID(own);
        FSelCardLayout->SetEUserDef(true);
    } else {
        QString name = ProposeLayoutName();
        QString second;
        if (!AskLayoutName(QStringLiteral("SAVE_CARDLAYOUT"), name, second)) return;
        TQV_CardLayout* layout = layouts.Add();
        layout->SetName(name);
        layout->SetCardLayout(FEditCardLayout.get());
        // The new key is set after the copy, since copying can bring along the key of the layout
        // the design was begun from, and two layouts would then share it.
        layout->SetEGUID(QUuid::createUuid());
        layout->SetEUserDef(true);
        layouts.Add(layout);
        // The choice is set once the layout is in the list: UpdateLayoutCombo below drops a choice
        // the list does not contain.
        FSelCardLayout = layout;
        isNew = true;
        PublishLayoutNames();
        UpdateLayoutCombo();
    }
    // A layout that could not be stored stays modified, so that it is asked about again and
    // not lost when the program ends.
    if (!Persist(FSelCardLayout, isNew)) return;
    FModified = false;
    ShowCaption();
}

// Creates a layout under a new name, either from the current design or empty. The second value of
// the prompt decides: "1", which is also the proposal, copies the design.
void TFormCardDesigner::NewExecute() {
    QString name = ProposeLayoutName();
    QString copy = QStringLiteral("1");
    if (!AskLayoutName(QStringLiteral("NEW_CARDLAYOUT"), name, copy)) return;
    TQV_CardLayouts& layouts = ProgramCards().Layouts();
    TQV_CardLayout* layout = layouts.Add();
    layout->SetName(name);
    if (copy.trimmed() == u"1") {
        layout->SetCardLayout(FEditCardLayout.get());
    } else {
        // An empty card of the current format.
        layout->SetCardFormat(FEditCardLayout->CardFormat() ? FEditCardLayout->CardFormat()
                                                            : ProgramCards().Formats().GetDefault());
    }
    // As in saving, the key comes after the copy, so that the new layout does not keep the key of
    // its model.
    layout->SetEGUID(QUuid::createUuid());
    layout->SetEUserDef(true);
    layouts.Add(layout);
    FSelCardLayout = layout;
    // From here on the new layout is the chosen one, and the edit copy is taken from it again, so
    // that both agree when ShowEditLayout takes the mark off.
    FQVView->SetObjTree(nullptr);
    FEditCardLayout->SetCardLayout(layout);
    ShowEditLayout();
    PublishLayoutNames();
    UpdateLayoutCombo();
    Persist(layout, true);
}

void TFormCardDesigner::DeleteExecute() {
    ForgetGoneLayout();
    if (!FSelCardLayout || !FSelCardLayout->IsUserDef()) return;
    if (AskYesNo(QStringLiteral("CONFIRM_CARDLAYOUT_DELETE"), {FSelCardLayout->DisplayName()}, 1) != mrYes) return;
    // The name is kept and the pointer dropped before the removal, so that nothing in this window
    // still points at the layout when it goes.
    const QString name = FSelCardLayout->Name();
    FSelCardLayout = nullptr;
    QString error;
    if (!RemoveCardLayout(name, &error)) ShowErrorFmt(QStringLiteral("CARDS_NOT_STORED"), {error});
    PublishLayoutNames();
    // The changes went with the deleted layout, so no question about them may come up while the
    // default layout is being shown.
    FModified = false;
    if (TQV_CardLayout* def = ProgramCards().Layouts().GetDefault())
        SetCardLayout(def);
    else
        ShowEditLayout(); // the deleted layout's design stays, with no layout chosen
    UpdateLayoutCombo();
}

void TFormCardDesigner::CardFormatEditExecute() {
    // The format is handed over by name, not by pointer, since the dialog can remove formats.
    const QString current = FEditCardLayout->CardFormat() ? FEditCardLayout->CardFormat()->Name() : QString();
    QString chosen;
    const int result = TCardForm1::EditCardFormat(this, current, &chosen);
    if (result == QDialog::Accepted) {
        TQV_CardFormat* format = ProgramCards().Formats().FindItemByName(chosen);
        // The comparison has to come before the new format is set, as afterwards the two would be
        // the same.
        if (format && format != FEditCardLayout->CardFormat()) SetEModified(true);
        if (format) FEditCardLayout->SetCardFormat(format);
        // The canvas is sized again even when the same format was chosen, because its measures may
        // have been edited in the dialog.
        FEditCardLayout->CardCanvas()->SetERect({0, 0, FEditCardLayout->CardWidth(), FEditCardLayout->CardHeight()});
        FQVView->FitSize();
        FQVView->update();
    }
    // Done after a cancelled dialog too, as formats may have been removed in it meanwhile.
    UpdateFormatCombo();
}

// ---- Objects -----------------------------------------------------------------------------------

void TFormCardDesigner::RemoveObjectsExecute() {
    if (FQVView->SelectionCount() == 0) return;
    FQVView->ClearEditObject();
    // A copy of the list is needed: the selection is cleared below, before the objects are
    // deleted.
    const QList<TQV_CardObject*> objs = FQVView->SelectedObjects();
    // The objects report the change while they still hang in the tree; the view's pointers to them
    // are dropped next.
    for (auto it = objs.crbegin(); it != objs.crend(); ++it) (*it)->TreeChange();
    FQVView->ClearSelection();
    if (FQVView->ObjTree()) FQVView->ObjTree()->TreeChange();
    SetEModified(true);
    FQVView->update();
    // An object inside a removed group goes with its group.
    for (TQV_CardObject* obj : objs) {
        bool insideRemoved = false;
        for (TQV_CardObject* p = obj->EParent(); p && !insideRemoved; p = p->EParent()) insideRemoved = objs.contains(p);
        if (!insideRemoved) delete obj;
    }
    UpdateStatusBar();
}

void TFormCardDesigner::SaveSelectionExecute() {
    const QList<TQV_CardObject*> objs = FQVView->SelectedObjects();
    if (objs.isEmpty()) return;
    IQVWindowShell* shell = WindowShell();
    TGenericDataSet fallback;
    // Without a main window an empty data set takes the place of the system data, so the dialog
    // settings are still worked out, but the folder is remembered no longer than this call.
    TGenericDataSet& system = shell && shell->SystemData() ? *shell->SystemData() : fallback;
    const TObjectFileDialogSettings s = ObjectFileDialogSettings(system);
    const QString filename = ChooseObjectFile(s.Filter + QStringLiteral(";;*.qvo"), s.DefaultSuffix, s.Folder);
    if (filename.isEmpty()) return;
    // The folder is noted before the file is written, so the next dialog can start there even when
    // the writing fails.
    system.SetField(QStringLiteral("QVO_DATADIR"), QFileInfo(filename).absolutePath());
    // The group serves to write the objects as one and is deleted when the method ends.
    std::unique_ptr<TQV_CardObjectGroup> group(TQV_CardObjectGroup::CreateFromList(objs, nullptr));
    // The group is moved to the origin, so that the file does not carry the place the objects had
    // on this card.
    group->MoveAbsolute(0, 0);
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    group->WriteXML(xml);
    QString error;
    // The header above names UTF-8, so the text has to be written in that encoding. A failure is
    // shown together with the path.
    if (!SaveFileChecked(filename, xml.toUtf8(), error))
        ShowErrorFmt(QStringLiteral("CARD_OBJECTS_NOT_SAVED"), {QDir::toNativeSeparators(filename), error});
}

// ---- Text controls -----------------------------------------------------------------------------

void TFormCardDesigner::UpdateTextControls() {
    TQV_CardTextObject* text = OneText();
    // Name and size can be changed for a single selected text; otherwise the boxes keep their last
    // content, greyed out.
    FontNameCombo->setEnabled(text != nullptr);
    FontSizeCombo->setEnabled(text != nullptr);
    if (!text) return;
    // While the list is open its entry is left alone, or an update pass would move the choice
    // under the user's hand. A font that is not in the list empties the box.
    if (!FontNameCombo->view()->isVisible()) {
        const QSignalBlocker block(FontNameCombo);
        FontNameCombo->setCurrentIndex(FontNameCombo->findText(FontFamilyName(text->EFontName())));
    }
    // As with the name, and a box with the focus is left alone as well, since the update would
    // overwrite what is being typed.
    if (!FontSizeCombo->view()->isVisible() && !FontSizeCombo->lineEdit()->hasFocus()) {
        const QSignalBlocker block(FontSizeCombo);
        FontSizeCombo->setEditText(QString::number(text->EFontSize()));
    }
}

void TFormCardDesigner::FontNameSelected() {
    const QString name = FontNameCombo->currentIndex() >= 0 ? FontNameCombo->currentText() : QString();
    // The name the text has already is no change of the design.
    if (TQV_CardTextObject* text = OneText(); text && text->EFontName() != name) {
        text->SetEFontName(name);
        ObjectChanged(text);
    }
    // The view's current font follows the choice even when no text is selected; the size, colour,
    // style and alignment commands keep their current values in the same way where they apply.
    FQVView->SetCurrentFontName(name);
}

void TFormCardDesigner::FontSizeSelected() {
    // Sizes are whole points: a size the edit does not take (said there as typed) or none
    // leaves the size as it was.
    int size = 0;
    // The cast holds because BuildToolBars has given the box this editor.
    auto* edit = static_cast<TSizeEdit*>(FontSizeCombo->lineEdit());
    if (!edit->TakeSize(size)) {
        // Puts back the size of the selected text or, without one, the view's current size, and
        // leaves the design untouched.
        const TQV_CardTextObject* text = OneText();
        const QSignalBlocker block(FontSizeCombo);
        FontSizeCombo->setEditText(QString::number(text ? text->EFontSize() : FQVView->CurrentFontSize()));
        return;
    }
    {
        // The size taken is the one a text refused later goes back to.
        const QSignalBlocker block(FontSizeCombo);
        FontSizeCombo->setEditText(QString::number(size));
    }
    // The size the text has already is no change of the design: the list also gives its text
    // again when the field is merely left, or when a refused size went back to it.
    if (TQV_CardTextObject* text = OneText(); text && text->EFontSize() != size) {
        text->SetEFontSize(size);
        ObjectChanged(text);
    }
    FQVView->SetCurrentFontSize(size);
}

void TFormCardDesigner::FontColorChanged() {
    const quint32 color = ColorPickCombo1->GetActiveGPColor();
    FQVView->SetCurrentFontColor(color);
    // The colour the text already has is no change, so picking it again does not mark the design.
    if (TQV_CardTextObject* text = OneText(); text && text->EFontColor() != color) {
        text->SetEFontColor(color);
        ObjectChanged(text);
    }
}

void TFormCardDesigner::ToggleStyle(quint8 bit) {
    TQV_CardTextObject* text = OneText();
    if (!text) return;
    // The exclusive or flips this one style and leaves the others: a bold text given italic is
    // bold and italic, and italic once more makes it just bold.
    text->SetEFontStyle(text->EFontStyle() ^ bit);
    FQVView->SetCurrentFontStyles(text->EFontStyle());
    ObjectChanged(text);
}

void TFormCardDesigner::SetAlignment(TQVCardAlignment a) {
    TQV_CardTextObject* text = OneText();
    if (!text) return;
    FQVView->SetCurrentAlignment(a);
    // The view's current alignment is set before this test, so it follows the button even when the
    // text already stands that way.
    if (text->EAlignment() == a) return;
    text->SetEAlignment(a);
    ObjectChanged(text);
}

// ---- Edge scrolling ----------------------------------------------------------------------------

bool TFormCardDesigner::InBand(TEdgeBorder kind, const QPoint& p) const {
    // A band counts only when its scroll bar is visible and can still move that way. Right and
    // bottom bands are 32 pixels deep, left and top ones 16: in a viewport 400 wide they cover x
    // from 369 to 399 and from 1 to 15.
    const QScrollBar* h = ScrollBox1->horizontalScrollBar();
    const QScrollBar* v = ScrollBox1->verticalScrollBar();
    const int w = ScrollBox1->viewport()->width(), ht = ScrollBox1->viewport()->height();
    switch (kind) {
    case ebRight: return h->isVisible() && h->value() < h->maximum() && w - 32 < p.x() && p.x() < w;
    case ebLeft: return h->isVisible() && h->value() > 0 && 0 < p.x() && p.x() < 16;
    case ebBottom: return v->isVisible() && v->value() < v->maximum() && ht - 32 < p.y() && p.y() < ht;
    case ebTop: return v->isVisible() && v->value() > 0 && 0 < p.y() && p.y() < 16;
    case ebNone: break;
    }
    return false;
}

TFormCardDesigner::TEdgeBorder TFormCardDesigner::BandAt(const QPoint& p) const {
    // The band tested last wins: vertical after horizontal, left after right, up after down.
    TEdgeBorder kind = ebNone;
    // In the lower right corner both the right and the bottom band match, and bottom is kept
    // because it is tested later.
    for (TEdgeBorder k : {ebRight, ebLeft, ebBottom, ebTop})
        if (InBand(k, p)) kind = k;
    return kind;
}

void TFormCardDesigner::ViewDragOver(const QPoint& pos) {
    FCurrentDragObject = true;
    // The position comes in the view's coordinates; taking off the scroll values gives the place
    // in the visible part. With the bar at 120, x = 500 becomes 380.
    const QPoint box = pos - QPoint(ScrollBox1->horizontalScrollBar()->value(), ScrollBox1->verticalScrollBar()->value());
    const TEdgeBorder kind = BandAt(box);
    // The timer is not stopped here. When the pointer has left its band, the next tick notices and
    // stops it.
    if (kind == ebNone) return;
    FScrollTimerKind = kind;
    // Starting a running timer begins its 50 milliseconds anew, so quick movement puts off the
    // ticks.
    FScrollTimer->start();
}

void TFormCardDesigner::ScrollTimerTimer() {
    // The drag has ended: the wait goes back to ten ticks for the next one, which at 50
    // milliseconds a tick is half a second.
    if (!DragGoingOn()) {
        FScrollTimer->stop();
        FScrollCount = 10;
        FCurrentDragObject = false;
        return;
    }
    // Counts down the wait before the first step. At 0 it stays there, so from then on each tick
    // scrolls.
    if (FScrollCount > 0) {
        --FScrollCount;
        return;
    }
    // The pointer is asked for anew at each tick, so scrolling goes on while it rests in the band
    // and no drag event arrives.
    const QPoint box = ScrollBox1->viewport()->mapFromGlobal(CursorPos());
    if (!InBand(FScrollTimerKind, box)) {
        FScrollTimer->stop();
        // After leaving a band within the same drag the next wait is shorter, five ticks or a
        // quarter of a second.
        FScrollCount = 5;
        return;
    }
    QScrollBar* bar = FScrollTimerKind == ebLeft || FScrollTimerKind == ebRight ? ScrollBox1->horizontalScrollBar()
                                                                                 : ScrollBox1->verticalScrollBar();
    // Left and up go back by one step, right and down go forward; setValue itself keeps the result
    // within the bar's range.
    const int step = FScrollTimerKind == ebLeft || FScrollTimerKind == ebTop ? -bar->singleStep() : bar->singleStep();
    bar->setValue(bar->value() + step);
    // Repainted at once rather than at the next turn of the event loop, so that the picture keeps
    // up with the steps.
    ScrollBox1->viewport()->repaint();
}

// ---- Window events -----------------------------------------------------------------------------

bool TFormCardDesigner::eventFilter(QObject* watched, QEvent* event) {
    // A new viewport size means a new fit, and scrolling starts again at the upper left corner.
    // The event is not swallowed; the base class decides about it.
    if (watched == ScrollBox1->viewport() && event->type() == QEvent::Resize) {
        FQVView->FitSize();
        ScrollBox1->horizontalScrollBar()->setValue(0);
        ScrollBox1->verticalScrollBar()->setValue(0);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormCardDesigner::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    CardDesignerToolbar->setVisible(true);
    // The window is kept while closed, and layouts and formats can change in that time, so both
    // lists are filled again at each showing.
    UpdateFormatCombo();
    UpdateLayoutCombo();
    UpdateActions();
}

// Returns true when the caller may go on: nothing to save, changes given up, or changes saved. A
// refused field, a cancelled question or a failed save gives false.
bool TFormCardDesigner::AskToApplyChanges() {
    if (!FinishTypedField(TTypedFieldKind::Design, this)) return false;
    ForgetGoneLayout();
    if (!FModified || !FSelCardLayout) return true;
    switch (AskYesNoCancel(QStringLiteral("CARDLAYOUT_APPLY_CHANGES"), {FSelCardLayout->DisplayName()})) {
    case mrYes:
        // SaveExecute returns nothing, so its success is read from FModified, which it clears only
        // after the layout has been stored.
        SaveExecute();
        // A save that was cancelled or could not be stored keeps the design: the step stops.
        return !FModified;
    case mrNo: return true;
    default: return false;
    }
}

// Keeps unsaved changes as a separate copy without asking anything. The result names that copy and
// is empty when there was nothing to keep or the keeping failed; a failure goes to the log and not
// to the user.
QString TFormCardDesigner::KeepChangesUnasked() {
    // The result is not looked at: a field that refuses its text must not stop the rest of the
    // design from being kept.
    FinishTypedField(TTypedFieldKind::Design, this);
    ForgetGoneLayout();
    if (!FModified || !FSelCardLayout) return QString();
    QString error;
    const QString copy = KeepCardLayoutCopy(*FEditCardLayout, FSelCardLayout->Name(), &error);
    if (copy.isEmpty())
        TQVLogger::Log(QStringLiteral("The changes of the card layout \"%1\" could not be kept: %2").arg(FSelCardLayout->Name(), error));
    return copy;
}

// Takes a kept copy back into the designer as unsaved changes of its layout. The copy is read
// first, so one that cannot be read leaves the window as it was.
bool TFormCardDesigner::ShowKeptDesign(const QString& layoutname, const QString& copy) {
    QString error;
    const std::unique_ptr<TQV_CardLayout> kept = ReadKeptCardLayout(copy, &error);
    if (!kept) {
        ShowErrorFmt(QStringLiteral("KEPT_CARDLAYOUT_NOT_READ"), {QDir::toNativeSeparators(copy), error});
        return false;
    }
    // Null when no layout of that name exists any more; the kept design is then shown with no
    // layout chosen, and saving it asks for a name.
    TQV_CardLayout* layout = ProgramCards().Layouts().FindItemByName(layoutname);
    // The changes of the layout shown are asked about first.
    if (layout == FSelCardLayout && FModified && !AskToApplyChanges()) return false;
    SetCardLayout(layout);
    // SetCardLayout may have been stopped at its question or by a field. The design on show must
    // then not be replaced.
    if (FSelCardLayout != layout) return false;
    FQVView->SetObjTree(nullptr);
    FEditCardLayout->SetCardLayout(kept.get());
    ShowEditLayout();
    // ShowEditLayout has just taken the mark off, but this design has not been stored in its
    // layout yet.
    SetEModified(true);
    return true;
}

void TFormCardDesigner::closeEvent(QCloseEvent* event) {
    if (!AskToApplyChanges()) {
        // An ignored close event leaves the window open, with its design untouched.
        event->ignore();
        return;
    }
    // The window closes (it is kept for the next opening): the program's quit, which closes
    // every window, goes on past it.
    event->accept();
    // The design stays in the view with no layout chosen: a later save asks for a name.
    FSelCardLayout = nullptr;
    // This also takes the mark off, so changes the user has just declined to save are not asked
    // about again at the next closing.
    ShowEditLayout();
    if (IQVWindowShell* shell = WindowShell()) shell->ScheduleActionUpdate();
}

// ---- The program's designer --------------------------------------------------------------------

TFormCardDesigner* CardDesignerWindow(bool create) {
    // A reference, so that the window created below is stored for later calls. Without create the
    // result is null as long as there is no window.
    QPointer<TFormCardDesigner>& window = DesignerRef();
    if (!window && create) {
        IQVWindowShell* shell = WindowShell();
        // With a main window its dialog parent owns the designer and deletes it along with itself;
        // the pointer held here then turns null.
        window = new TFormCardDesigner(shell ? shell->DialogParent() : nullptr);
    }
    return window.data();
}

void FreeCardDesigner() {
    // Does nothing when there is no window. The QPointer is null after the deletion, so a later
    // request can create a new one.
    delete DesignerRef().data();
}

} // namespace qv
