#pragma once

// What the main window composes: its services, command groups and widgets. Only the window's own
// source files (and its layout, which the window lets in) see them.

#include "shell/main_window.h"

#include <QColor>

#include <memory>

namespace qv {

class TGPImageList2;
class TGroupStateImageList;
class TQVActionTable;
class TQVCardDesignerCommands;
class TQVDatabaseCommands;
class TQVDialogPrompts;
class TQVExportCommands;
class TQVFolderPicker;
class TQVPictureCommands;
class TQVSessionEnd;
class TQVUnattendedPrompts;
class TQVSettingsCommands;

struct TQVMainForm::TParts {
    std::unique_ptr<TQVEventFiles> FEventFiles;
    std::unique_ptr<TQVSettingsCommands> FSettingsCommands;
    std::unique_ptr<TQVServerHost> FServerHost;
    std::unique_ptr<TQVServerCommands> FServerCommands;
    std::unique_ptr<TQVExportCommands> FExportCommands;
    std::unique_ptr<TQVImportCommands> FImportCommands;
    std::unique_ptr<TQVGuestWindows> FGuestWindows;
    std::unique_ptr<TQVGuestCommands> FGuestCommands;
    std::unique_ptr<TQVFindCommands> FFindCommands;
    std::unique_ptr<TQVPictureCommands> FPictureCommands;
    std::unique_ptr<TQVCardDesignerCommands> FCardDesignerCommands;
    std::unique_ptr<TQVDatabaseCommands> FDatabaseCommands;
    std::unique_ptr<TGPImageList2> FRelationImages;
    std::unique_ptr<TGroupStateImageList> FGroupStateImages;
    std::unique_ptr<TGPImageList2> FDBImages;
    std::unique_ptr<TQVFolderPicker> FFolderPicker;
    std::unique_ptr<TQVDialogPrompts> FPrompts;
    std::unique_ptr<TQVRoomPanes> FRoomPanes;
    std::unique_ptr<TQVReportViews> FReportViews;
    std::unique_ptr<TQVRoomCommands> FRoomCommands;
    std::unique_ptr<TQVReportCommands> FReportCommands;
    std::unique_ptr<TQVWindowServices> FWindowServices;
    std::unique_ptr<TQVTicketingMode> FTicketing;
    std::unique_ptr<TQVSessionEnd> FSessionEnd;
    // Nobody answers once the program ends without a question.
    std::unique_ptr<TQVUnattendedPrompts> FUnattended;
    // The window services' action table (the commands add to it).
    TQVActionTable* FActionTable = nullptr;
    QToolBar* FToolBar = nullptr;
    QMenu* FLanguageMenu = nullptr;
    TQVPageControl* FPageControl = nullptr;
    QMenu* FRoomTabPopupMenu = nullptr;
    QMenu* FReportTabPopupMenu = nullptr;
    QMenu* FPageControlPopupMenu = nullptr;
    TLogConsoleForm* FLogConsole = nullptr;
    QAction* FExitAction = nullptr;
    QColor FMenuSelectionColor;
    bool FShown = false;
    // The window is being shown (its first showing runs the start-up steps).
    bool FShowing = false;
    // The end without a question has begun (EndUnasked).
    bool FEnding = false;
    bool FClosed = false;
    TQVMainLayout* FLayout = nullptr;
};

// Steps of making and closing the window that need only its public face and its parts.
void LoadStartupImages(TQVMainForm::TParts& parts);
void CreateSettingsActions(TQVMainForm& window, TQVMainForm::TParts& parts);
void BuildMainMenu(TQVMainForm& window, TQVMainForm::TParts& parts);
void BuildLanguageMenu(TQVMainForm& window, TQVMainForm::TParts& parts);
void WriteWindowPosition(const TQVMainForm& window);

} // namespace qv
