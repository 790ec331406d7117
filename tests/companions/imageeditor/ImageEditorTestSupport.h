/*
 * Gives the image editor's tests pictures with predictable pixels, synthetic mouse input and a
 * fixture that holds one main window. The fixture first makes the application object and installs
 * a dialog answerer, so a dialog the window raises is recorded in Requests and then answered by
 * the test's Answer function, or cancelled when that is empty. Start builds and shows a window on
 * the scratch settings path, and Exit closes it; a reference from Start is good only until the
 * next Start or Exit. Tear-down undoes the process-wide state the fixture touched.
 */
#pragma once
// What the image editor's tests share: the application object, a main window over files made
// in a scratch folder with its settings there, and dialogs answered by the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companions/imageeditor/ImageView.h"
#include "companions/imageeditor/MainForm.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestApp.h"

namespace qeltest {

inline QApplication& ImageEditorApp() {
    return TestApplication<QApplication>("test_companions_imageeditor");
}

// A picture of its own: a colour ramp, so every pixel tells where it was.
inline QImage RampImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // Since 7 and 5 are odd, red repeats only after 256 columns and green after 256 rows, so
    // positions stay distinct up to 256 x 256. Pixel (40, 10) has red 280 % 256 = 24 and green 50.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, 90));
    return image;
}

// A picture of one colour.
inline QImage FlatImage(int width, int height, QRgb color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : FName(name) {
        // The old value is copied, as setenv may invalidate the pointer getenv returned. An unset
        // variable leaves FOld empty, and the destructor then unsets it again.
        if (const char* old = std::getenv(name)) FOld = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the scope; a string literal does.
    const char* FName;
    std::optional<std::string> FOld;
};

// Mouse events at bitmap points, through the view's viewport.
struct TMouse {
    rastiv::TImageView& View;

    QPointF At(const QPoint& bitmap) const {
        // Half a pixel is added to aim at the pixel's middle: (3, 4) becomes (3.5, 4.5), so
        // rounding at another zoom does not land on a neighbour.
        return View.ToViewport(QPointF(bitmap) + QPointF(0.5, 0.5));
    }
    void Send(QEvent::Type type, const QPointF& at, Qt::MouseButton button,
              Qt::KeyboardModifiers mods = Qt::NoModifier) const {
        // Qt reports the buttons held after the event, so a release carries none, while a press or
        // move carries the button.
        const Qt::MouseButtons down = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent event(type, at, View.viewport()->mapToGlobal(at), button, down, mods);
        QApplication::sendEvent(View.viewport(), &event);
    }
    void Drag(const QPoint& from, const QPoint& to,
              Qt::KeyboardModifiers mods = Qt::NoModifier) const {
        const QPointF a = At(from), b = At(to);
        Send(QEvent::MouseButtonPress, a, Qt::LeftButton, mods);
        Send(QEvent::MouseMove, (a + b) / 2, Qt::LeftButton, mods);
        Send(QEvent::MouseMove, b, Qt::LeftButton, mods);
        Send(QEvent::MouseButtonRelease, b, Qt::LeftButton, mods);
    }
    void Click(const QPoint& at, Qt::MouseButton button = Qt::LeftButton) const {
        Send(QEvent::MouseButtonPress, At(at), button);
        Send(QEvent::MouseButtonRelease, At(at), button);
    }
};

class ImageEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImageEditorApp();
        FDisplayName = QApplication::applicationDisplayName();
        FAnswerer = std::make_unique<platform::TScopedDialogAnswerer>(
            [this](const platform::TDialogRequest& r) {
                Requests.push_back(r);
                if (Answer) return Answer(r);
                // Cancelled: file dialogs say so with 0.
                const bool file = r.Kind == platform::TDialogKind::OpenFile ||
                                  r.Kind == platform::TDialogKind::SaveFile;
                return platform::TDialogAnswer{file ? 0 : platform::IDCANCEL, {}};
            });
        Settings = (Dir() / "config" / "rastiv.ini").string();
    }
    void TearDown() override {
        // The window goes first, while the answerer is still installed, so a dialog raised during
        // its destruction cannot wait for a user.
        Form.reset();
        FAnswerer.reset();
        QApplication::setApplicationDisplayName(FDisplayName);
    }

    const std::filesystem::path& Dir() const { return FTemp.Path(); }
    std::string Picture(const std::string& name, const QImage& image, const char* format = "PNG") {
        const std::filesystem::path path = Dir() / name;
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), format)) << name;
        return path.string();
    }
    // A window started with these parameters, its start-up run.
    rastiv::TMainForm& Start(std::vector<std::string> args) {
        // The new window is built before the assignment destroys the old one, and the old one gets
        // no close(). Call Exit first when the order or the closing matters.
        Form = std::make_unique<rastiv::TMainForm>(std::move(args), Settings);
        Form->resize(640, 480);
        Form->show();
        QApplication::processEvents();
        return *Form;
    }
    // Closes and destroys the window, as the program's end does.
    void Exit() {
        if (Form) Form->close();
        Form.reset();
    }
    std::string Caption() const { return Form->windowTitle().toStdString(); }
    // The pointers lead into Requests, so a further dialog or a clear() invalidates them.
    std::vector<const platform::TDialogRequest*> RequestsOf(platform::TDialogKind kind) const {
        std::vector<const platform::TDialogRequest*> out;
        for (const auto& r : Requests)
            if (r.Kind == kind) out.push_back(&r);
        return out;
    }
    // Where a window's grab goes: QEL_RENDER_OUT when set, else the test's folder.
    void GrabWindow(const std::string& name) {
        const char* out = std::getenv("QEL_RENDER_OUT");
        const std::filesystem::path folder = out ? std::filesystem::path(out) : Dir();
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(Form->grab().save(QString::fromStdString((folder / name).string())));
    }

    std::string Settings;
    std::unique_ptr<rastiv::TMainForm> Form;
    std::vector<platform::TDialogRequest> Requests;
    std::function<platform::TDialogAnswer(const platform::TDialogRequest&)> Answer;

private:
    TempFolder FTemp{"qel-rastiv"};
    std::unique_ptr<platform::TScopedDialogAnswerer> FAnswerer;
    QString FDisplayName;
};

}  // namespace qeltest
