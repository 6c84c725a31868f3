#pragma once

// The dialogs of the server connection: the sign-in dialog "AUTHENTICATE" (user name,
// password, "save the sign-in"), the choice of an event on the server "EVENTSEL" and the
// window "SERVERWAIT" shown while the program waits for the server.

#include <QDialog>
#include <QJsonArray>
#include <QStringList>

#include <functional>

class QAction;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace qv {

class TAuthenticateForm : public QDialog {
    Q_OBJECT
public:
    // values: user name, password, "1" when the sign-in is to be saved.
    explicit TAuthenticateForm(const QStringList& values, QWidget* parent = nullptr);
    QStringList Values() const;

    QLineEdit* UserEdit() const { return FUser; }
    QLineEdit* PasswordEdit() const { return FPassword; }
    QCheckBox* SaveBox() const { return FSave; }
    QPushButton* OkButton() const { return FOk; }

private:
    QLineEdit* FUser;
    QLineEdit* FPassword;
    QCheckBox* FSave;
    QPushButton* FOk;
};

// Shows the sign-in dialog; true and the entered values on OK.
bool ShowAuthenticateForm(QStringList& values, QWidget* parent);

class TServerEventForm : public QDialog {
    Q_OBJECT
public:
    // events: the server's event entities ("Event_ID", "EVT_TITLE", "EVT_DATE").
    TServerEventForm(const QJsonArray& events, const QString& selected, QWidget* parent = nullptr);
    // The chosen event's id; empty while none is chosen.
    QString SelectedEvent() const;

    QListWidget* List() const { return FList; }
    QPushButton* OkButton() const { return FOk; }

private:
    QListWidget* FList;
    QPushButton* FOk;
};

// Waits for the server: a busy bar and Cancel (Escape and closing the window cancel too). Not
// modal by itself: the caller makes it so and keeps the event loop turning.
class TServerWaitForm : public QDialog {
    Q_OBJECT
public:
    TServerWaitForm(std::function<void()> cancel, QWidget* parent = nullptr);
    QPushButton* CancelButton() const { return FCancel; }
    void reject() override;

private:
    std::function<void()> FOnCancel;
    QPushButton* FCancel;
};

// Shows the event choice; true and the chosen event's id on OK.
bool ChooseServerEventDialog(const QJsonArray& events, QString& selected, QWidget* parent);

} // namespace qv
