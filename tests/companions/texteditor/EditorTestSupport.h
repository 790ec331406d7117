/*
 * Runs the editor's windows without a user by swapping process-wide hooks around each test. SetUp
 * installs a beep counter, an answerer for message requests and a runner for Qt dialogs, and
 * TearDown puts the former beep and runner back. Requests, Dialogs and Beeps record what the
 * editor did, while a test steers it through Answer and Runner. MakeForm has to come before Doc,
 * Active and TabTitles, which use Form unchecked.
 */
#pragma once
// What the text editor's tests share: the application object, a main window with its settings
// in a private folder, files made in that folder, and dialogs answered by the test.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QTabWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "companions/texteditor/CommandsModule.h"
#include "companions/texteditor/EditorDocument.h"
#include "companions/texteditor/MainForm.h"
#include "companions/texteditor/SearchReplace.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestApp.h"

namespace qeltest {

// Tests outside the EditorTest fixture call this themselves before they create Qt objects.
inline QApplication& EditorApp() {
    return TestApplication<QApplication>("test_companions_texteditor");
}

// A file that cannot be opened reads as an empty string.
inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The temporary stream closes at the end of the statement, so the bytes can be read back on the
// next line.
inline void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Where a test's pictures go: QEL_RENDER_OUT when set, else the test's own folder.
inline std::filesystem::path GrabFolder(const std::filesystem::path& fallback) {
    const char* out = std::getenv("QEL_RENDER_OUT");
    std::filesystem::path folder = out ? std::filesystem::path(out) : fallback;
    std::filesystem::create_directories(folder);
    return folder;
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        EditorApp();
        QApplication::setApplicationDisplayName(qeltedit::EditorTitle);
        // The search settings are one shared object, so they are reset before and after each test.
        qeltedit::SearchSettings() = {};
        FPreviousBeep = qeltedit::SetSearchBeep([this] { ++Beeps; });
        FAnswerer = std::make_unique<platform::TScopedDialogAnswerer>(
            [this](const platform::TDialogRequest& r) {
                Requests.push_back(r);
                // With no Answer set, a request is cancelled, so an unexpected question does not
                // hold up the run.
                return Answer ? Answer(r) : platform::TDialogAnswer{platform::IDCANCEL, {}};
            });
        FPreviousRunner = platform::SetDialogRunner([this](QDialog& d) {
            // Recorded before Runner acts, so Dialogs also lists the dialogs that are rejected by
            // default.
            Dialogs.push_back(d.windowTitle().toStdString());
            return Runner ? Runner(d) : int32_t(QDialog::Rejected);
        });
        Settings = (Dir() / "config" / "QELtedit.ini").string();
    }
    void TearDown() override {
        // The form goes while the hooks still stand: a beep or dialog raised during its
        // destruction lands in this fixture.
        Form.reset();
        platform::SetDialogRunner(std::move(FPreviousRunner));
        FAnswerer.reset();
        qeltedit::SetSearchBeep(std::move(FPreviousBeep));
        qeltedit::SearchSettings() = {};
    }

    const std::filesystem::path& Dir() const { return FTemp.Path(); }
    std::string File(const std::string& name, const std::string& bytes) {
        std::filesystem::path path = Dir() / name;
        WriteAll(path, bytes);
        return path.string();
    }
    qeltedit::TMainForm& MakeForm() {
        // On a second call the new form is built before the old one is destroyed; reset Form first
        // if the two must not overlap.
        Form = std::make_unique<qeltedit::TMainForm>(Settings, "");
        return *Form;
    }
    qeltedit::TEditorForm* Doc(int index) { return Form->Factory().DocumentAt(index); }
    qeltedit::TEditorForm* Active() { return Form->Factory().Active(); }
    QStringList TabTitles() const {
        QStringList titles;
        for (int i = 0; i < Form->Pages()->count(); ++i) titles << Form->Pages()->tabText(i);
        return titles;
    }
    // Runs posted deletions, so closed documents are gone.
    static void Settle() {
        // processEvents alone can leave deleteLater objects waiting for an outer event loop;
        // naming the event type delivers them now, and nullptr means for all receivers.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    // The pointers lead into Requests, so they hold only until another request is recorded.
    std::vector<const platform::TDialogRequest*> RequestsOf(platform::TDialogKind kind) const {
        std::vector<const platform::TDialogRequest*> out;
        for (const auto& r : Requests)
            if (r.Kind == kind) out.push_back(&r);
        return out;
    }

    std::string Settings;
    std::unique_ptr<qeltedit::TMainForm> Form;
    std::vector<platform::TDialogRequest> Requests;
    std::function<platform::TDialogAnswer(const platform::TDialogRequest&)> Answer;
    std::vector<std::string> Dialogs;
    std::function<int32_t(QDialog&)> Runner;
    int Beeps = 0;

private:
    // Constructed with the fixture, so Dir() already works in SetUp.
    TempFolder FTemp{"qel-tedit"};
    std::unique_ptr<platform::TScopedDialogAnswerer> FAnswerer;
    platform::TDialogRunner FPreviousRunner;
    std::function<void()> FPreviousBeep;
};

}  // namespace qeltest
