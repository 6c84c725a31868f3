#pragma once

// The window that shows a rendered ticket mail as the guest will see it, and prints it. Its
// browser answers the mail's own pictures: "cid:" and a picture's name (the parts sent along
// with the mail) and "data:" URIs.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTextBrowser>
#include <QWidget>

#include <memory>
#include <vector>

class QPrinter;

namespace qv {

class TImageRec;
class TMailTemplate;
class TQV_Guest;

// A text browser whose pictures come from the mail.
class TMailBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TMailBrowser(QWidget* parent = nullptr);
    // The pictures "cid:" names (copied).
    void SetImages(const std::vector<const TImageRec*>& images);
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QHash<QString, QByteArray> FImages;
};

class TFormWebView : public QWidget {
    Q_OBJECT
public:
    explicit TFormWebView(QWidget* parent = nullptr);
    ~TFormWebView() override;

    // Shows the HTML (the window is not modal).
    void ShowHTML(const QString& html, const std::vector<const TImageRec*>& images = {});
    // Shows the HTML and opens the print dialog for it.
    void PrintHTML(const QString& html, const std::vector<const TImageRec*>& images = {});

    TMailBrowser* EdgeBrowser1() const { return FBrowser; }
    // The printer the print dialog sets up; it keeps its settings from print to print.
    QPrinter* Printer() const { return FPrinter.get(); }

    QString FHtml;
    bool FPrint = false;

private:
    void LoadHtml(const std::vector<const TImageRec*>& images);
    void PrintDocument();

    TMailBrowser* FBrowser;
    std::unique_ptr<QPrinter> FPrinter;
};

// The mail view, made on first use.
TFormWebView* FormWebView();
// Renders the template for the guest and shows it, or prints it; nothing without a template. A
// picture that cannot be read is reported as an error.
void ShowMail(TMailTemplate* mailtemplate, const TQV_Guest& guest);
void PrintMail(TMailTemplate* mailtemplate, const TQV_Guest& guest);

} // namespace qv
