/*
 * Shows the progress of a report in a small frameless window and notes a click on Cancel for the
 * report printer. The report's own work keeps the event loop waiting, so each change of text or
 * position repaints at once and then processes pending events, which is also how the click gets
 * in. The click only sets FCancelPending, which the print object reads in PollCancel.
 */
#include "filemanager/report/PrintBarForm.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "filemanager/report/PrintObject.h"

namespace qeldesk {

namespace {

// TColor keeps red in its lowest byte: 0x102030 becomes red 48, green 32, blue 16.
QColor ToQt(platform::TColor c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

}  // namespace

TPrintBarForm::TPrintBarForm(TMWPrintObject* printObject, bool printing)
    // Owned by a modal window that prints (the preview), or that window would block its Cancel.
    : QWidget(QApplication::activeModalWidget(), Qt::Tool | Qt::FramelessWindowHint),
      FPrintObject(printObject) {
    setObjectName("PrintBarForm");
    setFixedSize(287, 87);
    auto* panel = new QFrame(this);
    panel->setObjectName("PrintPanel");
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(3);
    panel->setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    auto* layout = new QVBoxLayout(panel);
    PrintCaption = new QLabel(panel);
    PrintCaption->setObjectName("PrintCaption");
    PrintCaption->setAlignment(Qt::AlignCenter);
    QFont bold("Arial");
    bold.setBold(true);
    PrintCaption->setFont(bold);
    PrintBar = new QProgressBar(panel);
    PrintBar->setObjectName("PrintBar");
    PrintBar->setRange(0, 100);
    CancelBtn = new QPushButton("Cancel", panel);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setFixedSize(77, 22);
    layout->addWidget(PrintCaption);
    layout->addWidget(PrintBar);
    layout->addWidget(CancelBtn, 0, Qt::AlignHCenter);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });

    QPalette pal = panel->palette();
    QRect over = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                  : QRect(0, 0, 1024, 768);
    if (printing) {
        pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
        CancelBtn->setVisible(true);
        // A third of the way into the main window, clear of what it shows in its middle.
        if (printObject->MainWindow) {
            const QRect w = printObject->MainWindow->frameGeometry();
            // A main window 1187 wide leaves 900 beside the form's 287, so the form starts 300
            // from its left edge.
            move(w.left() + (w.width() - width()) / 3, w.top() + (w.height() - height()) / 3);
        }
    } else {
        pal.setColor(QPalette::Window, ToQt(printObject->ProgressFormColor));
        pal.setColor(QPalette::WindowText, ToQt(printObject->ProgressTextColor));
        CancelBtn->setText("Cancel");
        CancelBtn->setVisible(printObject->ShowCancelBtn);
        PrintBar->setMaximum(printObject->ProgressBarMax);
        // On a screen of 1920 by 1080 the centres are (959, 539) and (143, 43), so the form goes
        // to (816, 496).
        move(over.center() - rect().center());
    }
    panel->setPalette(pal);
    show();
    SetPosition(0);
}

// Handles events of the whole application, not of this window alone, so callers must bear other
// code running in between.
void TPrintBarForm::ProcessMessages() {
    QCoreApplication::processEvents();
}

void TPrintBarForm::SetCaption(const std::string& text) {
    PrintCaption->setText(QString::fromStdString(text));
    repaint();
    ProcessMessages();
}

// QProgressBar ignores a value outside its range, so the bar then stays where it was.
void TPrintBarForm::SetPosition(int32_t position) {
    PrintBar->setValue(position);
    repaint();
    ProcessMessages();
}

// Several clicks before the next PollCancel lead to a single question.
void TPrintBarForm::CancelBtnClick() {
    FPrintObject->FCancelPending = true;
}

}  // namespace qeldesk
