#pragma once

#include <QWidget>
#include <functional>

class QTextBrowser;
class QUrl;

namespace kor57 {

// The program's help page in a window of its own, read by the program itself: help works
// without a browser and without a network. Links within the page and to other local pages open
// here; links to the web go to the desktop's browser through the given opener.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    using UrlOpener = std::function<bool(const QUrl&)>;
    explicit HelpWindow(UrlOpener openExternal, QWidget* parent = nullptr);

    // Shows the page; false when it cannot be read (the window then stays hidden).
    bool showPage(const QString& path);

    QTextBrowser* helpBrowser;

private:
    void followLink(const QUrl& url);

    UrlOpener openExternal_;
};

} // namespace kor57
