#pragma once
// What the navigator tests share: one application object, a plain picture that counts how
// often it is drawn, a drawing built in code whose layout box is known, and a navigator of a
// known client size showing either.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CAD/model/Converter.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Lines.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/render/CADImage.h"
#include "engine/DrawingNavigator.h"
#include "platform/graphics/Canvas.h"
#include "tests/support/TestApp.h"

namespace navtest {

using namespace ravlin;

inline QApplication& App() {
    return qeltest::TestApplication<QApplication>("test_engine");
}

// A grab of the widget as a PNG in QEL_RENDER_OUT, when that is set, to be looked at.
inline void KeepGrab(QWidget& widget, const std::string& name) {
    const char* out = std::getenv("QEL_RENDER_OUT");
    if (!out || !*out) return;
    std::filesystem::create_directories(out);
    widget.grab().save(
        QString::fromStdString((std::filesystem::path(out) / (name + ".png")).string()));
}

// A plain picture of a fixed size that fills its rectangle and counts its draws.
class CountingGraphic : public platform::TGraphic {
public:
    CountingGraphic(int32_t w, int32_t h, platform::TColor color = 0x0000FF)
        : FW(w), FH(h), FColor(color) {}
    void Draw(platform::Canvas& c, const platform::TRect& r) override {
        ++Draws;
        c.SetBrush({FColor, platform::bsSolid});
        c.FillRect(r);
    }
    void LoadFromStream(platform::TStream&) override {}
    void SaveToStream(platform::TStream&) override {}
    int Draws = 0;

protected:
    bool GetEmpty() const override { return false; }
    int32_t GetWidth() const override { return FW; }
    int32_t GetHeight() const override { return FH; }

private:
    int32_t FW, FH;
    platform::TColor FColor;
};

// A drawing whose model holds the lines.
inline std::unique_ptr<TkwCADImage> LinesDrawing(
    const std::vector<std::pair<TFPoint, TFPoint>>& lines) {
    auto image = std::make_unique<TkwCADImage>();
    TkwDXFConverter* conv = image->Converter();
    conv->InitializeSectionsBegin();
    auto* model = dynamic_cast<TkwDXFLayout*>(conv->GetLayout(0));
    for (const auto& [from, to] : lines) {
        auto line = MakeEntity<TkwDXFLine>();
        line->SetLine({from, to});
        line->SetLayer(conv->LayerByName("0"));
        TkwDXFLine* raw = line.get();
        AddOwnedEntity(model, std::move(line));
        conv->Loads(raw);
    }
    image->GetExtents();
    return image;
}

// A drawing whose model holds the rectangle (0, 0) - (W, H) drawn as four lines.
inline std::unique_ptr<TkwCADImage> BoxDrawing(double W, double H) {
    const TFPoint c[4] = {{0, 0, 0}, {W, 0, 0}, {W, H, 0}, {0, H, 0}};
    std::vector<std::pair<TFPoint, TFPoint>> lines;
    for (int i = 0; i < 4; ++i) lines.emplace_back(c[i], c[(i + 1) % 4]);
    return LinesDrawing(lines);
}

class NavigatorTest : public ::testing::Test {
protected:
    NavigatorTest() { App(); }
    void SetUp() override {
        FreeEntityClassRegistry();
        RegisterModelClasses();
        nav = std::make_unique<TkwDrawingNavigator>();
        nav->resize(300, 200);
    }
    void TearDown() override {
        nav.reset();
        FreeEntityClassRegistry();
    }
    CountingGraphic* ShowPlain(int32_t w, int32_t h) {
        auto g = std::make_unique<CountingGraphic>(w, h);
        CountingGraphic* raw = g.get();
        nav->Picture().SetGraphic(std::move(g));
        return raw;
    }
    // A 100 x 50 drawing or plain picture.
    void Show(bool drawing) {
        if (drawing)
            ShowBox(100, 50);
        else
            ShowPlain(100, 50);
    }
    TkwCADImage* ShowBox(double w, double h) {
        auto image = BoxDrawing(w, h);
        TkwCADImage* raw = image.get();
        nav->Picture().SetGraphic(std::move(image));
        return raw;
    }

    std::unique_ptr<TkwDrawingNavigator> nav;
};

}  // namespace navtest
