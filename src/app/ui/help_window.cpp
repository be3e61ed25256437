/*
 * Shows local help pages in a top-level window with a text browser. showPage loads a readable file
 * and brings the window to the front. Every clicked link goes through followLink: local files open
 * in the browser, and any other address goes to the injected opener.
 */
#include "app/ui/help_window.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace kor57 {

HelpWindow::HelpWindow(UrlOpener openExternal, QWidget* parent)
    : QWidget(parent, Qt::Window), openExternal_(std::move(openExternal)) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("KOR57 Help"));
    helpBrowser = new QTextBrowser(this);
    helpBrowser->setObjectName(QStringLiteral("helpBrowser"));
    // Every link comes to followLink, so that a web address never replaces the page.
    helpBrowser->setOpenLinks(false);
    connect(helpBrowser, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(helpBrowser);
    resize(820, 700);
}

bool HelpWindow::showPage(const QString& path) {
    const QFileInfo page(path);
    // A missing path, a directory or an unreadable file returns false without showing the window,
    // and the caller decides what to do.
    if (!page.isFile() || !page.isReadable()) {
        return false;
    }
    helpBrowser->setSource(QUrl::fromLocalFile(page.absoluteFilePath()));
    show();
    raise();
    activateWindow();
    return true;
}

void HelpWindow::followLink(const QUrl& url) {
    // The link is resolved against the current page, so relative links such as "chapter2.html"
    // reach files next to it.
    const QUrl target = helpBrowser->source().resolved(url);
    // A non-local target is ignored when no opener was given.
    if (target.isLocalFile()) {
        helpBrowser->setSource(target);
    } else if (openExternal_) {
        (void)openExternal_(target);
    }
}

} // namespace kor57
