/*
 * Shows the About dialog: a fixed HTML page in a text browser with an Ok button that accepts the
 * dialog. PageText builds the page and the constructor puts it into the browser. A clicked link
 * goes to HotSpotClick, which hands mail and web links to the desktop; the browser itself opens a
 * link only when HotSpotClick declines it.
 */
#include "filemanager/window/AboutBox.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace qeldesk {

namespace {
constexpr const char* kVersion = "1.0";
constexpr const char* kReleaseDate = "December 2026";
}  // namespace

std::string TAboutBox::PageText() {
    return std::string("<html><body bgcolor=\"#ffffeb\" text=\"#000080\">") +
           "<center><h6>QELdesk<br>CAD and Image File Manager </h6></center>" +
           "<center><h4>Version " + kVersion + " (" + kReleaseDate + ")</h4></center>" +
           "<center>The QEL project<br>"
           "Questions and reports: <a href=\"mailto:qel@localhost\">qel@localhost</a><br>"
           "<a href=\"http://localhost/qel\">http://localhost/qel</a></center>" +
           "<h5>Warning:</h5>"
           "This program is provided as it is, without warranty of any kind. The drawings and "
           "files it shows remain the property of their owners." +
           "<p>" + std::string(60, '_') + "</p>" +
           "<center>QEL: a file manager for engineering and CAD drawings.</center>" +
           "</body></html>";
}

bool TAboutBox::HotSpotClick(const QUrl& link) {
    // Upper case only for the comparison, so mailto: and MailTo: both match; the desktop gets the
    // link as it was written.
    const QString target = link.toString().toUpper();
    if (!target.contains("MAILTO:") && !target.contains("HTTP://")) return false;
    QDesktopServices::openUrl(link);
    return true;
}

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
    setObjectName("AboutBox");
    setWindowTitle("About");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowState(Qt::WindowMaximized);
    auto* layout = new QVBoxLayout(this);
    HTMLViewer1 = new QTextBrowser(this);
    HTMLViewer1->setObjectName("HTMLViewer1");
    HTMLViewer1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    HTMLViewer1->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                         Qt::LinksAccessibleByKeyboard);
    // The browser must not follow links by itself, or a mail or web link would be loaded in place
    // of the page. Clicks arrive only as anchorClicked.
    HTMLViewer1->setOpenLinks(false);
    QFont font("Times New Roman");
    font.setPointSize(10);
    HTMLViewer1->document()->setDefaultFont(font);
    // Set before setHtml, because a document applies its default style sheet to HTML inserted
    // afterwards and not to text it already holds.
    HTMLViewer1->document()->setDefaultStyleSheet(
        "body { color: navy; } a { color: black; } pre, code, tt { font-family: 'Courier New'; }");
    HTMLViewer1->setHtml(QString::fromStdString(PageText()));
    connect(HTMLViewer1, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        if (!HotSpotClick(link)) HTMLViewer1->setSource(link);
    });
    layout->addWidget(HTMLViewer1, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("Ok", QDialogButtonBox::AcceptRole);
    ok->setObjectName("OKButton");
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

}  // namespace qeldesk

#include "moc_AboutBox.cpp"
