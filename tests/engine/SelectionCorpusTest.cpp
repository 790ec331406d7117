// Picking in a real drawing: a click on a text's pixel or on a block reference with attributes
// selects it, and the dialog of the quick view shows its text or its attributes.
#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include "CAD/model/Attributes.h"
#include "CAD/model/Inserts.h"
#include "CAD/model/Text.h"
#include "CAD/pictures/DxfImage.h"
#include "CAD/render/SelectionMatrix.h"
#include "NavigatorFixtures.h"
#include "engine/SelectionManager.h"
#include "engine/TextDialogs.h"
#include "tests/support/Corpus.h"

using namespace navtest;
namespace fs = std::filesystem;

namespace {

// Walks the corpus drawings in a fresh navigator each time until one shows an entity that the test
// asks for and a pixel picks. Open, Show and PixelOf share nav, image and manager, so when Open
// returns an entity, all three still belong to the drawing that holds it. A test sets OnSelect
// only after that, then sends a real click and compares what the handler saw with the entity.
// Without corpus files, or without a matching entity, the test is skipped, not failed.
class SelectionCorpus : public NavigatorTest {
protected:
    void SetUp() override {
        NavigatorTest::SetUp();
        RegisterDxfImageFormat();
        files = qeltest::CorpusDxfFiles();
        if (files.empty()) GTEST_SKIP() << "no DXF files in the corpus folder (set QEL_CORPUS)";
    }
    // The first model-space entity the test asks for that a pixel picks, in the first corpus
    // drawing that holds one; that drawing is shown. A drawing whose entity no pixel picks is
    // named in the output and passed over.
    template <class Pred>
    TkwDXFEntity* Open(Pred pred) {
        for (const fs::path& file : files) {
            nav = std::make_unique<TkwDrawingNavigator>();
            nav->LoadFromFile(file.string());
            image = nav->CADImage();
            // Layout 0 is the model space. A file that gives no image leaves model null, which
            // ends the loop before its first step and passes the file over.
            TkwDXFEntity* model = image ? image->GetLayout(0) : nullptr;
            TkwDXFEntity* found = nullptr;
            for (int32_t i = 0; model && !found && i < model->Count(); ++i)
                if (TkwDXFEntity* e = model->GetEntity(i); e && pred(*e)) found = e;
            if (!found) continue;
            Show();
            // Existence in the model is not enough: the entity may lie outside the view or not be
            // drawn, and then no click could reach it.
            if (!PixelOf(found)) {
                std::cout << "[ corpus   ] no pixel picks the entity in "
                          << file.filename().string() << "\n";
                continue;
            }
            std::cout << "[ corpus   ] picking in " << file.filename().string() << "\n";
            return found;
        }
        return nullptr;
    }
    void Show() {
        nav->resize(800, 600);
        nav->SetDoubleBuffered(true);
        image->SetSelectionMatrix(std::make_unique<TkwSelectionMatrix>());
        image->SetMatrixMode(1);
        manager.SetDNavigator(nav.get());
        nav->show();
        // ASSERT_TRUE can stand only in a function that returns void, so this step cannot move
        // into Open, which returns a pointer.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get()));
        nav->Repaint();
    }
    // A client pixel that picks the entity.
    std::optional<QPoint> PixelOf(const TkwDXFEntity* e) const {
        // Goes row by row from the top, so the answer is the topmost matching pixel and the
        // leftmost in its row. A pixel where FindEntity gives another entity does not count. At
        // 800 x 600 a fruitless search asks 480000 times.
        for (int y = 0; y < nav->height(); ++y)
            for (int x = 0; x < nav->width(); ++x)
                if (manager.FindEntity({x, y}) == e) return QPoint(x, y);
        return std::nullopt;
    }

    std::vector<fs::path> files;
    TkwCADImage* image = nullptr;
    TkwSelectionManager manager;
};

TEST_F(SelectionCorpus, ABlockWithAttributesOpensItsGrid) {
    TkwDXFEntity* insert = Open([](const TkwDXFEntity& e) {
        const auto* i = dynamic_cast<const TkwDXFInsert*>(&e);
        // The children of a reference are its attributes, so a count of zero means there would be
        // no row to compare.
        return i && i->Count() > 0;
    });
    if (!insert)
        GTEST_SKIP() << "no corpus drawing holds a block reference with attributes that shows";
    const std::optional<QPoint> at = PixelOf(insert);
    ASSERT_TRUE(at.has_value()) << "the block reference shows nowhere";
    // Stays empty until the handler runs, so the check against true below fails both when the grid
    // refused the block and when OnSelect was never called.
    std::optional<bool> opened;
    std::vector<QString> tags;
    manager.OnSelect = [&](TkwSelectionManager*) {
        // A failed assertion leaves only the lambda; opened then stays empty and the test stops at
        // its own check.
        ASSERT_EQ(manager.Entities().size(), 1u);
        TfrmGrid grid;
        opened = grid.SetBlock(manager.Entities()[0]);
        for (int r = 0; r < grid.Grid()->rowCount(); ++r)
            tags.push_back(grid.Grid()->item(r, 0)->text());
    };
    QTest::mouseClick(nav.get(), Qt::LeftButton, Qt::NoModifier, *at);
    ASSERT_EQ(manager.Entities(), std::vector<TkwDXFEntity*>{insert});
    ASSERT_EQ(opened, true);
    ASSERT_EQ(int(tags.size()), insert->Count());
    // Row i of the grid must belong to child i of the reference, so the order is tested as well as
    // the tags.
    for (int32_t i = 0; i < insert->Count(); ++i)
        EXPECT_EQ(tags[size_t(i)].toStdString(),
                  dynamic_cast<TkwDXFAttdef*>(insert->GetEntity(i))->Tag());
}

TEST_F(SelectionCorpus, ATextOpensSelectedTextWithItsText) {
    // The type code decides here, not the C++ class, so whatever carries ceText must also pass the
    // cast to TkwDXFText in the handler.
    TkwDXFEntity* text = Open([](const TkwDXFEntity& e) { return e.EntType() == ceText; });
    if (!text) GTEST_SKIP() << "no corpus drawing holds a TEXT entity";
    const std::optional<QPoint> at = PixelOf(text);
    if (!at) GTEST_SKIP() << "the renderer draws no pixel of a TEXT entity yet";
    QString shown, title;
    manager.OnSelect = [&](TkwSelectionManager*) {
        const auto* t = dynamic_cast<const TkwDXFText*>(manager.Entities().at(0));
        ASSERT_NE(t, nullptr);
        const TkwTextFont font = TextFontOf(*t);
        TfrmText dialog;
        // The last argument is true only for an SHX font that is also set backward; for other
        // fonts Backward is ignored.
        dialog.SetText(t->Text(), font.Name, OpeningFontType(font), font.IsSHX && font.Backward);
        title = dialog.windowTitle();
        shown = dialog.ShownText();
    };
    QTest::mouseClick(nav.get(), Qt::LeftButton, Qt::NoModifier, *at);
    // Checked before the title and the text, so that those two are known to come from this entity.
    ASSERT_EQ(manager.Entities(), std::vector<TkwDXFEntity*>{text});
    EXPECT_EQ(title, "Selected Text");
    EXPECT_EQ(shown.toStdString(), dynamic_cast<TkwDXFText*>(text)->Text());
}

}  // namespace
