/*
 * Shows the free memory and runs Memory Boost on request, with a bar that follows its progress.
 * The dialog owns the worker object: the Defrag button starts it, its progress callback moves the
 * bar, and the figure is read again once the run returns. Closing tells the worker to stop before
 * the dialog is dismissed.
 */
#include "filemanager/window/MemoryBoostDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qeldesk {

namespace {
// Each entry becomes one line of the label, so the breaks in the text are set here.
const char* const kExplanation[] = {
    "MemoryBoost frees unused memory, making your computer run faster and ",
    "more reliably. Windows lets closed programs stay in memory; that's why you ",
    "have to reboot your computer to keep the performance up. ",
    "MemoryBoost solves this problem by reclaiming unused memory for your",
    "applications. They can run faster, and Windows has less work to do, ",
    "resulting in more stability for your programs and system as a whole. "};
}  // namespace

// The status function is handed on to the worker, so a caller can supply its own memory readings.
// Widgets get the dialog as parent and are deleted with it.
Tdlgmsxmem::Tdlgmsxmem(QWidget* owner, std::function<platform::TMemoryStatus()> status)
    : QDialog(owner), FMaxMem(std::make_unique<platform::TjsMaxMem>(std::move(status))) {
    setObjectName("dlgmsxmem");
    setWindowTitle("QEL Memory Boost.");
    auto* layout = new QVBoxLayout(this);
    QStringList lines;
    for (const char* line : kExplanation) lines << line;
    auto* explanation = new QLabel(lines.join("\n"), this);
    explanation->setObjectName("Label1");
    explanation->setAutoFillBackground(true);
    QPalette yellow = explanation->palette();
    yellow.setColor(QPalette::Window, Qt::yellow);
    yellow.setColor(QPalette::WindowText, Qt::black);
    explanation->setPalette(yellow);
    explanation->setMargin(6);
    layout->addWidget(explanation);

    auto* freeRow = new QHBoxLayout;
    freeRow->addWidget(new QLabel("Free RAM:", this));
    lblFree = new QLabel(this);
    lblFree->setObjectName("lblFree");
    QFont big("Arial");
    big.setBold(true);
    big.setPixelSize(20);
    lblFree->setFont(big);
    freeRow->addWidget(lblFree, 1);
    layout->addLayout(freeRow);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnDefrag = new QPushButton("Defrag", this);
    btnDefrag->setObjectName("btnDefrag");
    btnDefrag->setDefault(true);
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    buttons->addWidget(btnDefrag);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnDefrag, &QPushButton::clicked, this, &Tdlgmsxmem::btnDefragClick);
    connect(btnClose, &QPushButton::clicked, this, &Tdlgmsxmem::btnCloseClick);

    // Capturing the bare dialog pointer works because the dialog owns the worker that keeps the
    // callback.
    FMaxMem->OnProgress = [this](platform::TjsMaxMem&, int32_t progress) {
        ProgressBar1->setValue(progress);
    };
    ShowFreeMemory();
}

Tdlgmsxmem::~Tdlgmsxmem() = default;

// Division by 1024 turns a reading of 2097152 into "2048 KB".
void Tdlgmsxmem::ShowFreeMemory() {
    lblFree->setText(QString("%1 KB").arg(FMaxMem->FreeMemory() / 1024));
}

// The label keeps the old figure during the run; only the bar moves.
void Tdlgmsxmem::btnDefragClick() {
    FMaxMem->DefragAll();
    ShowFreeMemory();
}

void Tdlgmsxmem::btnCloseClick() {
    FMaxMem->Stop();
    reject();
}

}  // namespace qeldesk

#include "moc_MemoryBoostDialog.cpp"
