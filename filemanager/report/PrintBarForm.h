#pragma once
// The report printer's progress window: a text, a bar and a Cancel button, shown while a report
// is prepared and while it prints. Cancel is only noted here; the report printer asks whether
// to abort when it next looks, between two pages, so no dialog runs inside a report call.
#include <QWidget>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qeldesk {

class TMWPrintObject;

class TPrintBarForm : public QWidget {
public:
    // printing: the window of the print loop (Cancel shown, bar 0..100, placed over the main
    // window); otherwise the preparing one in the report's colours at the screen's centre.
    TPrintBarForm(TMWPrintObject* printObject, bool printing);
    void SetCaption(const std::string& text);
    void SetPosition(int32_t position);
    // Lets the window repaint and the Cancel click arrive.
    void ProcessMessages();

private:
    void CancelBtnClick();

    TMWPrintObject* FPrintObject;
    QLabel* PrintCaption;
    QProgressBar* PrintBar;
    QPushButton* CancelBtn;
};

}  // namespace qeldesk
