#pragma once
// The "QEL Memory Boost." dialog: the memory free now, and a run of Memory Boost with its
// progress.
#include <QDialog>
#include <functional>
#include <memory>

#include "platform/system/MemoryBoost.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace qeldesk {

class Tdlgmsxmem : public QDialog {
    Q_OBJECT
public:
    explicit Tdlgmsxmem(QWidget* owner, std::function<platform::TMemoryStatus()> status =
                                            platform::ReadMemoryStatus);
    ~Tdlgmsxmem() override;

    void btnDefragClick();
    void btnCloseClick();
    platform::TjsMaxMem& MaxMem() { return *FMaxMem; }

    QLabel* lblFree = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btnDefrag = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void ShowFreeMemory();

    std::unique_ptr<platform::TjsMaxMem> FMaxMem;
};

}  // namespace qeldesk
