#pragma once

// The window that shows a rendered ticket mail as the guest will see it, and prints it. Its
// browser answers the mail's own pictures: "cid:" and a picture's name (the parts sent along
// with the mail) and "data:" URIs.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTextBrowser>
#include <QWidget>

#include <functional>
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

    // What the window shows is rendered again when it is brought to the front and the event
    // changed since (a guest renamed, seated elsewhere …): render is called then. Set by the
    // one who showed the mail; empty: the window shows what it was given.
    void SetRenderAgain(std::function<void()> render);

    TMailBrowser* EdgeBrowser1() const { return FBrowser; }
    // The printer the print dialog sets up; it keeps its settings from print to print.
    QPrinter* Printer() const { return FPrinter.get(); }

    QString FHtml;
    bool FPrint = false;

protected:
    bool event(QEvent* event) override;

private:
    void LoadHtml(const std::vector<const TImageRec*>& images);
    // The event's change count and the language of what is shown.
    static std::pair<quint64, QString> Sources();
    void PrintDocument();

    TMailBrowser* FBrowser;
    std::unique_ptr<QPrinter> FPrinter;
    std::function<void()> FRenderAgain;
    std::pair<quint64, QString> FShownSources;
    bool FRendering = false;
};

// The mail view, made on first use.
TFormWebView* FormWebView();
// Renders the template for the guest and shows it, or prints it; nothing without a template. A
// picture that cannot be read is reported as an error.
void ShowMail(TMailTemplate* mailtemplate, const TQV_Guest& guest);
void PrintMail(TMailTemplate* mailtemplate, const TQV_Guest& guest);

} // namespace qv
