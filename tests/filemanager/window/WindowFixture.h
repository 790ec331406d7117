#pragma once
// A main window in a private home, a folder of files for it to show, and every dialog it would
// have shown with the window it would have stood over.
#include <QApplication>
#include <QFileSystemModel>
#include <QListView>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "filemanager/common/ProgramFolders.h"
#include "filemanager/window/FolderPanel.h"
#include "filemanager/window/FolderTree.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/SecondPanel.h"
#include "platform/ui/Dialogs.h"

namespace qeltest {

// The second panel's model, as its list holds it.
inline QFileSystemModel* ShellModel(const qeldesk::Tfrv& frv) {
    return qobject_cast<QFileSystemModel*>(frv.PTShellList1->model());
}

// Gives the keys to a pane of the shown window, as a click into it does: commands then go to
// the folder that pane shows.
inline void FocusPane(qeldesk::Tfrv& frv, QWidget* pane) {
    frv.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frv));
    pane->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), pane);
}

// The folder tree's model, as its view holds it.
inline qeldesk::TFolderTreeModel* TreeModel(const qeldesk::Tfrv& frv) {
    return qobject_cast<qeldesk::TFolderTreeModel*>(frv.PTTree->model());
}

class WindowTest : public PrivateHome {
protected:
    void SetUp() override {
        PrivateHome::SetUp();
        Dir = Root / "w";
        std::filesystem::create_directories(Dir);
        // Made now, the swap file's folder changes nothing of the listed folder later.
        std::filesystem::create_directories(
            std::filesystem::path(qeldesk::SwapFileName()).parent_path());
        FAnswerer = std::make_unique<platform::TScopedDialogAnswerer>(
            [this](const platform::TDialogRequest& r) {
                Shown.push_back(r.Text);
                Parents.push_back(r.Parent);
                return platform::TDialogAnswer{platform::IDOK, {}};
            });
    }
    void TearDown() override {
        if (Frv) Frv->close();
        Frv.reset();
        FAnswerer.reset();
        PrivateHome::TearDown();
    }

    // Makes the window (a test's own kind of it when given).
    template <typename T = qeldesk::Tfrv>
    T* Make() {
        auto made = std::make_unique<T>();
        T* window = made.get();
        Frv = std::move(made);
        return window;
    }
    // Shows the window at a size of a common laptop screen, not maximised.
    void Show(int width = 1280, int height = 800) {
        Frv->setWindowState(Qt::WindowNoState);
        Frv->resize(width, height);
        Frv->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Frv.get()));
    }
    void FocusPane(QWidget* pane) { qeltest::FocusPane(*Frv, pane); }
    void File(const std::string& name, const std::string& bytes = "x") {
        WriteFile(Dir / name, bytes);
    }
    std::string Folder() const { return Dir.native() + "/"; }
    // Lists the test's folder as the tree would.
    void List() { Frv->GoToPath(Dir.native()); }

    QTreeWidgetItem* Row(const std::string& name) const {
        for (int i = 0; i < Frv->ListView1->topLevelItemCount(); ++i)
            if (Frv->ListView1->topLevelItem(i)->text(0).toStdString() == name)
                return Frv->ListView1->topLevelItem(i);
        return nullptr;
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> out;
        for (int i = 0; i < Frv->ListView1->topLevelItemCount(); ++i)
            out.push_back(Frv->ListView1->topLevelItem(i)->text(0).toStdString());
        return out;
    }
    void Select(const std::string& name) {
        Frv->ListView1->setCurrentItem(
            Row(name), 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Where the test writes its pictures: QEL_RENDER_OUT, else its own folder.
    std::filesystem::path PictureFolder() const {
        const char* out = std::getenv("QEL_RENDER_OUT");
        std::filesystem::path folder = out && *out ? std::filesystem::path(out) : Root;
        std::filesystem::create_directories(folder);
        return folder;
    }

    std::filesystem::path Dir;
    std::unique_ptr<qeldesk::Tfrv> Frv;
    std::vector<std::string> Shown;
    std::vector<QWidget*> Parents;

private:
    std::unique_ptr<platform::TScopedDialogAnswerer> FAnswerer;
};

}  // namespace qeltest
