#pragma once

// Window > Card Designer: shows and hides the card designer window.

#include <QObject>

namespace qv {

class TQVActionTable;

class TQVCardDesignerCommands : public QObject {
    Q_OBJECT
public:
    // Registers the command in the table.
    explicit TQVCardDesignerCommands(TQVActionTable& actions);
    ~TQVCardDesignerCommands() override;
};

} // namespace qv
