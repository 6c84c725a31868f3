#pragma once

// The field types TIME (a masked time edit), FILEPATH (a folder edit with a browse button),
// MULTICHECK (one check box over several yes/no fields), TRACKBAR (an integer on a slider) and
// COLOR (the colour combo), and the hover button TBtnActionPaintBox of the picker fields.

#include "dynforms/form_field_types.h"

#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QCheckBox;
class QMouseEvent;
class QPaintEvent;
class QPainter;
class QSlider;

namespace qv {

class TColorPickCombo;
class TTimeEdit;

class TFormField_Time : public TFormFieldLabelled {
public:
    using TFormFieldLabelled::TFormFieldLabelled;
    void Instantiate() override;
    // Empty: midnight; ISO 8601 text or a time in the user's format sets the time; anything
    // else leaves it.
    void SetData(const QString& datval) override;
    // ISO 8601 date-time text of the time on day 0.
    QString GetData() const override;
    void UpdateControlState() override;
    TTimeEdit* TimeEdit() const;
};

class TFormField_Folder : public TFormFieldLabelled {
public:
    explicit TFormField_Folder(const TFormFieldArgs& a);
    ~TFormField_Folder() override;
    void Instantiate() override;
    void SetData(const QString& datval) override;
    QString GetData() const override;
    bool GetControlSize(QSize& cs) const override;
    void SetVisible(bool bVisible) override;
    void UpdateControlState() override;
    QLineEdit* Edit() const;
    QToolButton* BrowseButton() const { return fBrowser; }
    // The folder picker, starting at the edit's folder.
    void BrowseFolderClick();
    // Leaving the edit: a new folder that does not exist is made after asking
    // "CONFIRM_DIR_CREATE"; Cancel, or a folder that cannot be made ("DIR_CREATE_ERROR"),
    // restores the last folder and keeps the focus in the edit.
    void FolderExit();

private:
    void RestoreLastValue();

    QPointer<QToolButton> fBrowser;
    QString fBrowserTitle;
    QString fLastValue;
    bool FInExit = false;
    bool FInOwnChange = false;
};

class TFormField_MultiCheck : public TFormField {
public:
    explicit TFormField_MultiCheck(const TFormFieldArgs& a);
    ~TFormField_MultiCheck() override;
    void Instantiate() override;
    // The value is ignored: the state follows the listed fields (all true: checked, none:
    // unchecked, some: greyed).
    void SetData(const QString& datval) override;
    QString GetData() const override { return QString(); }
    bool GetControlSize(QSize& cs) const override;
    QWidget* GetWinControl() const override;
    bool SetFocus() override;
    void SetVisible(bool bVisible) override;
    void UpdateControlState() override;
    bool ListsField(const QString& fid) const override;
    QCheckBox* CheckBox() const;
    const QStringList& DependentFields() const { return fDependentFields; }

private:
    void Click();

    QPointer<QCheckBox> fControl;
    QStringList fDependentFields;
};

class TFormField_TrackBar : public TFormFieldLabelled {
public:
    explicit TFormField_TrackBar(const TFormFieldArgs& a);
    void Instantiate() override;
    void SetData(const QString& datval) override;
    QString GetData() const override;
    bool GetControlSize(QSize& cs) const override;
    void UpdateControlState() override;
    // "@min-value", "@max-value", "@visible" and "@description".
    void SetFieldProperties(const QStringList& AValues) override;
    QSlider* TrackBar() const;

private:
    qint32 fMinValue = 0;
    qint32 fMaxValue = 32767;
};

class TFormField_Color : public TFormFieldLabelled {
public:
    using TFormFieldLabelled::TFormFieldLabelled;
    void Instantiate() override;
    // "#" and hexadecimal, or a decimal number, as ARGB; unreadable text is opaque black.
    void SetData(const QString& datval) override;
    // "#AARRGGBB" in upper case, the colour made opaque; "#00000000" without a colour.
    QString GetData() const override;
    void UpdateControlState() override;
    TColorPickCombo* ColorCombo() const;

private:
    bool FInOwnChange = false;
};

// A paint box that behaves as a button: hot while the mouse is over it (checked every 50 ms),
// pushed while pressed; its owner paints it.
class TBtnActionPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TBtnActionPaintBox(QWidget* parent = nullptr);
    bool Hot() const { return FHot; }
    bool Pushed() const { return FPushed; }
    std::function<void(QObject* sender)> OnButtonClicked;
    std::function<void(QPainter& painter, TBtnActionPaintBox* box)> OnPaint;

signals:
    void clicked();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void HoverTimer();

    QTimer FTimer;
    bool FHot = false;
    bool FPushed = false;
};

} // namespace qv
