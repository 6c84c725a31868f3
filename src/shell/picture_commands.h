#pragma once

// The role pictures window and the role manager (Seating menu) and the user manager (Options
// menu). The user manager is for administrators of the multi-user server only.

#include <QObject>

namespace qv {

class IQVDataServices;
class TQVActionTable;
class TQVGuestWindows;

class TQVPictureCommands : public QObject {
    Q_OBJECT
public:
    // Registers the window commands in the table; before roles go, the role manager has the
    // guest editor let go of its guest.
    TQVPictureCommands(TQVActionTable& actions, IQVDataServices& data, TQVGuestWindows& windows);
    ~TQVPictureCommands() override;

    // The windows' texts after a language change.
    void ApplyLanguage();

private:
    TQVActionTable& FActions;
    IQVDataServices& FData;
};

} // namespace qv
