#pragma once
// The "About" box: the program's name, version and notices as a page in a text browser.
#include <QDialog>
#include <string>

class QTextBrowser;
class QUrl;

namespace qeldesk {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner);

    QTextBrowser* HTMLViewer1 = nullptr;
    // The page shown.
    static std::string PageText();
    // Mail and web links go to the desktop's programs; true when the link was taken.
    static bool HotSpotClick(const QUrl& link);
};

}  // namespace qeldesk
