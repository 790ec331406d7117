// The window's layout and its keys: two panels, the tree and the bottom bar shown or hidden,
// the bottom buttons' widths, stay on top, Refresh, and the listing kept current on repaint.
#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <functional>

#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/DirectoryWatch.h"
#include "filemanager/window/DriveBar.h"
#include "filemanager/window/DrivePanel.h"
#include "filemanager/window/FolderPanel.h"
#include "filemanager/window/FormCommands.h"
#include "filemanager/window/HistoryComboBox.h"
#include "filemanager/window/HotFolders.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/SecondPanel.h"
#include "filemanager/window/ThumbGrid.h"
#include "filemanager/window/ThumbPanel.h"
#include "filemanager/window/ThumbStore.h"

namespace qeldesk {

namespace {

// Sees every key of the application first, as a form that previews its keys does; the window
// keeps only the keys of its own controls.
class TKeyPreview : public QObject {
public:
    TKeyPreview(QObject* owner, std::function<bool(QObject*, QEvent*)> filter)
        : QObject(owner), FFilter(std::move(filter)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return FFilter(watched, event) || QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QObject*, QEvent*)> FFilter;
};

}  // namespace

void Tfrv::ConnectLayout() {
    FStartPanelWidth = FLeftPanelWidth;
    // Shift+Tab walks the whole window, and the tool bar's buttons take their turn in it.
    for (QToolButton* button : ToolBar1->findChildren<QToolButton*>())
        button->setFocusPolicy(Qt::TabFocus);
    btnlargeiconClick(3);
    connect(dfsSplitter2, &QSplitter::splitterMoved, this, [this] {
        // Dragging the second panel shut or open is the splitter's maximise and restore.
        bool open = dfsSplitter2->sizes().value(1) > 0;
        if (open != Action(MainAction::A2p)->isChecked()) Action(MainAction::A2p)->setChecked(open);
    });
    FKeyPreview = new TKeyPreview(
        this, [this](QObject* watched, QEvent* event) { return FilterWindowKeys(watched, event); });
    qApp->installEventFilter(FKeyPreview);
}

void Tfrv::btnupClick() {
    FSecondPanel->GoUp();
}

void Tfrv::btnlargeiconClick(int tag) {
    const MainAction views[] = {MainAction::btnlargeicon, MainAction::btnSmallicins,
                                MainAction::btnList, MainAction::btnDetail};
    for (int k = 0; k < 4; ++k) Action(views[k])->setChecked(k == tag);
    FSecondPanel->SetViewStyle(tag);
}

void Tfrv::Swappanels1Click() {
    std::string tree = CurrentTreeFolder();
    std::string second = FSecondPanel->Folder();
    if (!second.empty() && DirectoryExists(second)) SelectTreeFolder(second);
    if (!tree.empty()) FSecondPanel->SetFolder(tree);
}

void Tfrv::aTteeExecute() {
    Panel1->show();
    PageControl1->show();
    QList<int> sizes = Splitter1->sizes();
    int total = sizes.value(0) + sizes.value(1);
    Splitter1->setSizes({FStartPanelWidth, std::max(0, total - FStartPanelWidth)});
    FLeftPanelWidth = FStartPanelWidth;
}

void Tfrv::HideTree1Click() {
    Panel1->setVisible(!Action(MainAction::HideTree1)->isChecked());
}

void Tfrv::SetDriveBarExpanded(bool expanded) {
    FDriveBar->SetExpanded(expanded);
}

void Tfrv::HideBottomBar1Click() {
    bool hide = Action(MainAction::HideBottomBar1)->isChecked();
    ToolBar2->setVisible(!hide);
    statusBar()->setVisible(!hide);
}

void Tfrv::LayoutBottomBar() {
    std::vector<QToolButton*> buttons;
    for (const char* name : {"btnOpen", "btnInsert", "btnXref", "btnPrint", "btnCopy", "btnMove",
                             "btnDelete", "btnRename"})
        if (auto* b = ToolBar2->findChild<QToolButton*>(name)) buttons.push_back(b);
    FBottomButtonCount = static_cast<int32_t>(buttons.size());
    if (FBottomButtonCount > 0) {
        // The buttons share the room the bar leaves them: its frame, margins and handle and
        // the gaps between buttons come off first, or the last button goes behind the
        // bar's chevron and the others overlap.
        QStyle* style = ToolBar2->style();
        const int frame = style->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, ToolBar2) +
                          style->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, ToolBar2);
        const int handle =
            ToolBar2->isMovable()
                ? style->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, ToolBar2)
                : 0;
        const int gap = style->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, ToolBar2);
        const QMargins margins =
            ToolBar2->layout() ? ToolBar2->layout()->contentsMargins() : QMargins();
        const int room = ToolBar2->width() - 2 - 2 * frame - handle - margins.left() -
                         margins.right() - gap * (FBottomButtonCount - 1);
        const int width = room / FBottomButtonCount;
        for (QToolButton* b : buttons) {
            b->setMinimumWidth(0);
            b->setFixedWidth(std::max(0, width));
        }
    }
    cbxCmnds->setFixedWidth(std::max(120, dfsToolBar1->width() - 10));
}

void Tfrv::btnStClick() {
    FormTopmost1->SetTopmost(Action(MainAction::asttop)->isChecked());
}

void Tfrv::ConnectWindowCommands() {
    // Always on top is the "Stay on Top" command and button; the other two have their own.
    FormTopmost1 = new TFormTopmost(this, Action(MainAction::AlwaysOnTop1));
    FormTopmost1->OnTopmostChanged = [this](TFormTopmost&, bool on) {
        Action(MainAction::asttop)->setChecked(on);
    };
    connect(pupTray, &QMenu::aboutToShow, this, &Tfrv::pupTrayPopup);
    FormTrayIcon1 = new TFormTrayIcon(this, Action(MainAction::MinimizeToTray1));
    FormTrayIcon1->SetPopupMenu(pupTray);
    FormTrayIcon1->SetPopupMenuRestoreItem(Action(MainAction::Restore1));
    FormTrayIcon1->OnClick = [this](TFormTrayIcon&) { FormTrayIcon1Click(); };
    FormRoller1 = new TFormRoller(this, Action(MainAction::Roller1));
    FormRoller1->SetAnimateSpeed(8);
}

void Tfrv::FormTrayIcon1Click() {
    if (isVisible())
        FormTrayIcon1->MinimizeToTray();
    else
        FormTrayIcon1->RestoreFromTray();
}

void Tfrv::pupTrayPopup() {
    FHotFolders->CopyInto(OpenFavorits1, CurrentFolder());
}

void Tfrv::tbRefreshClick() {
    FThumbStore->SetRebuilding(true);
    FThumbStore->RenewFolder(CurrentFolder());
    // The tree and the second panel follow the disk by themselves.
    DirTree1Change(false);
}

void Tfrv::Contens1Click() {
    ShellOpen(AddTrailingBackslash(FProgramDir) + "qel.chm", "");
}

void Tfrv::Exit2Click() {
    close();
    QApplication::quit();
}

namespace {

// Shown to the user: visible, and not squeezed to nothing by a splitter.
bool OnScreen(const QWidget* w) {
    return w && w->isVisible() && w->width() > 0 && w->height() > 0;
}

}  // namespace

QWidget* Tfrv::FileViewPane() const {
    if (OnScreen(FThumbPanel->Grid())) return FThumbPanel->Grid();
    return OnScreen(ListView1) ? ListView1 : nullptr;
}

QWidget* Tfrv::TreePane() const {
    if (OnScreen(PTTree)) return PTTree;
    // With the tree squeezed out, the drawing shown in its place takes its turn.
    for (QWidget* w : Panel2->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && OnScreen(w)) return w;
    return nullptr;
}

bool Tfrv::FormKeyDown(QKeyEvent* key) {
    FKeyDownSeen = true;
    if (key->key() != Qt::Key_Tab || key->modifiers() != Qt::NoModifier) return false;
    QWidget* focus = QApplication::focusWidget();
    auto inside = [focus](QWidget* w) { return focus && (focus == w || w->isAncestorOf(focus)); };
    QWidget* next = nullptr;
    if (inside(PTTree) || inside(Panel2))
        next = FileViewPane();
    else if (inside(ListView1) || inside(FThumbPanel->Grid()))
        next = TreePane();
    if (next) next->setFocus(Qt::TabFocusReason);
    return true;  // Tab never reaches a control of the window
}

bool Tfrv::FormKeyUp(QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() != Qt::Key_Tab || mods != Qt::NoModifier) return false;
    if (FKeyDownSeen) {
        FKeyDownSeen = false;
        return true;
    }
    if (FFocusKind == 2 || FFocusKind == 1) {
        if (QWidget* view = FileViewPane()) view->setFocus(Qt::TabFocusReason);
    } else if (OnScreen(PTShellList1)) {
        PTShellList1->setFocus(Qt::TabFocusReason);
    } else if (QWidget* tree = TreePane()) {
        tree->setFocus(Qt::TabFocusReason);
    }
    UpdateDriveBar();
    SelectTabForFolder();
    return true;
}

void Tfrv::ListView1KeyUp(QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier && key->key() == Qt::Key_J) {
        if (const std::vector<std::string> names = SelectedNames(); !names.empty()) {
            QString text =
                cbxCmnds->currentText() + " \"" + QFile::decodeName(names.front().c_str()) + "\"";
            cbxCmnds->setEditText(text);
        }
        return;
    }
    if (mods != Qt::NoModifier) return;
    // Grey + and - ask for a mask to select or unselect by.
    if (key->modifiers() & Qt::KeypadModifier) {
        if (key->key() == Qt::Key_Plus) {
            AddNew1Click();
            return;
        }
        if (key->key() == Qt::Key_Minus) {
            Addnew2Click();
            return;
        }
    }
    if (key->key() == Qt::Key_Insert || key->key() == Qt::Key_F7) {
        NewSubfolder();
        return;
    }
    if (std::optional<MainAction> command = ViewKeyAction(*key)) {
        MainActionDef(*command).Run(*this);
        return;
    }
    if (key->key() == Qt::Key_Backspace) {
        QModelIndex node = PTTree->currentIndex();
        if (node.isValid() && node.parent().isValid()) {
            PTTree->setCurrentIndex(node.parent());
            DirTree1Change(true);
        }
    }
}

bool Tfrv::FilterWindowKeys(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    // The event passes here once for its receiver and again for each parent it bubbles to.
    QWidget* focus = QApplication::focusWidget();
    if (focus ? widget != focus : widget != this) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyPress) return FormKeyDown(key);
    if (FormKeyUp(key)) return true;
    if (widget == ListView1 || ListView1->isAncestorOf(widget) || widget == FThumbPanel->Grid() ||
        FThumbPanel->Grid()->isAncestorOf(widget))
        ListView1KeyUp(key);
    return false;
}

void Tfrv::WatchListedFolder(const std::string& folder) {
    try {
        DWatch->SetDirectory(folder);
        DWatch->SetActive(true);
    } catch (const std::exception&) {
        // A folder that cannot be watched is still refreshed once a second on repaint.
    }
    FFolderChanged = false;
    FLastPaintRefresh = std::chrono::steady_clock::now();
}

void Tfrv::DWatchChange() {
    FFolderChanged = true;
    Timer1->start();
    update();  // the repaint picks the change up
}

void Tfrv::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    FormPaint();
}

void Tfrv::FormPaint() {
    if (CurrentFolder().empty() || FPaintRefreshQueued || FClosing) return;
    auto now = std::chrono::steady_clock::now();
    if (!FFolderChanged && now - FLastPaintRefresh < std::chrono::seconds(1)) return;
    // The listing changes its widgets: that waits until the paint is over.
    FPaintRefreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        FPaintRefreshQueued = false;
        if (CurrentFolder().empty() || FClosing) return;
        FFolderChanged = false;
        FLastPaintRefresh = std::chrono::steady_clock::now();
        try {
            if (!RefreshFolderChanges(CurrentFolder())) LoadFolder(CurrentFolder());
        } catch (const std::exception&) {
            qDebug() << "problem";
        }
    });
}

void Tfrv::RestoreFromTrayIfHidden() {
    if (FormTrayIcon1 && FormTrayIcon1->InTray()) FormTrayIcon1->RestoreFromTray();
}

}  // namespace qeldesk
