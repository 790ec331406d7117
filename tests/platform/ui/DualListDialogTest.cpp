/*
 * Checks the dialog that moves entries between two lists by clicking its buttons from code,
 * without showing it. One dialog serves the whole test, so each step starts from the lists the
 * step before left behind.
 */
#include "platform/ui/DualListDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

#include "tests/support/TestApp.h"

namespace {

using platform::TDualListDialog;

QApplication& DualListApp() {
    return qeltest::TestApplication<QApplication>("test_platform_ui");
}

// Replaces the current choice by the items whose text is listed; texts that the list does not hold
// are passed over.
void Choose(QListWidget* list, const QStringList& texts) {
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        if (texts.contains(list->item(i)->text())) list->item(i)->setSelected(true);
}

TEST(DualListDialog, ButtonsMoveChosenOrAllItemsToTheEndOfTheOtherList) {
    DualListApp();
    TDualListDialog dialog;
    dialog.SetLists({"a", "b", "c"}, {"x", "y"});
    EXPECT_FALSE(dialog.IncludeButton->isEnabled()) << "nothing chosen yet";
    Choose(dialog.ListBox1, {"a", "c"});
    EXPECT_TRUE(dialog.IncludeButton->isEnabled());
    dialog.IncludeButton->click();
    EXPECT_EQ(dialog.List1(), QStringList{"b"});
    EXPECT_EQ(dialog.List2(), (QStringList{"x", "y", "a", "c"}));
    Choose(dialog.ListBox2, {"y"});
    dialog.ExcludeButton->click();
    EXPECT_EQ(dialog.List1(), (QStringList{"b", "y"}));
    dialog.ExcludeAllButton->click();
    // The y moved back earlier stays ahead of x, a and c, which are appended in their order in the
    // second list.
    EXPECT_EQ(dialog.List1(), (QStringList{"b", "y", "x", "a", "c"}));
    EXPECT_TRUE(dialog.List2().isEmpty());
    EXPECT_FALSE(dialog.ExcludeAllButton->isEnabled());
    dialog.IncludeAllButton->click();
    EXPECT_EQ(dialog.List2(), (QStringList{"b", "y", "x", "a", "c"}));
}

}  // namespace
