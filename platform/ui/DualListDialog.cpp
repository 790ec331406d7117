/*
 * Builds a dialog in which items move between two list widgets, by arrow button, double-click or
 * drag. The four click slots differ only in direction and in whether they take the whole list, and
 * all of them end in MoveItems. Drags bypass the slots and are handled by the list widgets
 * themselves. UpdateButtons therefore works from the state of the lists and is driven by their
 * selection and row signals, which cover both ways of moving.
 */
#include "platform/ui/DualListDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

namespace {

// Reads the rows from top to bottom, so an order the user made by dragging is the order returned.
QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

QListWidget* MakeList(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setDragDropMode(QAbstractItemView::DragDrop);
    // Without a default of MoveAction a plain drag would copy, leaving the item in both lists.
    list->setDefaultDropAction(Qt::MoveAction);
    return list;
}

}  // namespace

TDualListDialog::TDualListDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("DualListDialog");
    auto* grid = new QGridLayout(this);
    FLabel1 = new QLabel("Source", this);
    FLabel2 = new QLabel("Destination", this);
    ListBox1 = MakeList(this, "ListBox1");
    ListBox2 = MakeList(this, "ListBox2");
    auto* middle = new QVBoxLayout;
    auto button = [this, middle](const char* name, const char* caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Push buttons in a QDialog are auto-default, so Enter could move items instead of
        // pressing OK.
        b->setAutoDefault(false);
        middle->addWidget(b);
        return b;
    };
    middle->addStretch();
    IncludeButton = button("IncludeBtn", ">");
    IncludeAllButton = button("IncludeAllBtn", ">>");
    ExcludeButton = button("ExcludeBtn", "<");
    ExcludeAllButton = button("ExcludeAllBtn", "<<");
    middle->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OkButton = buttons->button(QDialogButtonBox::Ok);
    CancelButton = buttons->button(QDialogButtonBox::Cancel);
    grid->addWidget(FLabel1, 0, 0);
    grid->addWidget(FLabel2, 0, 2);
    grid->addWidget(ListBox1, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(ListBox2, 1, 2);
    grid->addWidget(buttons, 2, 0, 1, 3);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(IncludeButton, &QPushButton::clicked, this, &TDualListDialog::IncludeClick);
    connect(IncludeAllButton, &QPushButton::clicked, this, &TDualListDialog::IncludeAllClick);
    connect(ExcludeButton, &QPushButton::clicked, this, &TDualListDialog::ExcludeClick);
    connect(ExcludeAllButton, &QPushButton::clicked, this, &TDualListDialog::ExcludeAllClick);
    for (QListWidget* list : {ListBox1, ListBox2}) {
        connect(list, &QListWidget::itemSelectionChanged, this, &TDualListDialog::UpdateButtons);
        // A drag between the lists runs no slot of this class; the row signals of the models are
        // what report it.
        connect(list->model(), &QAbstractItemModel::rowsInserted, this,
                &TDualListDialog::UpdateButtons);
        connect(list->model(), &QAbstractItemModel::rowsRemoved, this,
                &TDualListDialog::UpdateButtons);
    }
    // The slots take no item: they move the selection, which the first press of a double-click has
    // normally put on the item.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TDualListDialog::IncludeClick);
    connect(ListBox2, &QListWidget::itemDoubleClicked, this, &TDualListDialog::ExcludeClick);
    UpdateButtons();
}

void TDualListDialog::SetLists(const QStringList& list1, const QStringList& list2) {
    ListBox1->clear();
    ListBox2->clear();
    ListBox1->addItems(list1);
    ListBox2->addItems(list2);
    // clear() resets the model without reporting removed rows and adding no items reports nothing,
    // so with two empty lists only this call disables the buttons.
    UpdateButtons();
}

// Gives the list as it stands, also after Cancel, which undoes no moves.
QStringList TDualListDialog::List1() const {
    return Texts(ListBox1);
}

QStringList TDualListDialog::List2() const {
    return Texts(ListBox2);
}

void TDualListDialog::SetLabels(const QString& label1, const QString& label2) {
    FLabel1->setText(label1);
    FLabel2->setText(label2);
}

void TDualListDialog::IncludeClick() {
    MoveItems(ListBox1, ListBox2, false);
}

void TDualListDialog::IncludeAllClick() {
    MoveItems(ListBox1, ListBox2, true);
}

void TDualListDialog::ExcludeClick() {
    MoveItems(ListBox2, ListBox1, false);
}

void TDualListDialog::ExcludeAllClick() {
    MoveItems(ListBox2, ListBox1, true);
}

void TDualListDialog::MoveItems(QListWidget* from, QListWidget* to, bool all) {
    // Leaves just the moved items selected in the target, so the opposite arrow can take them
    // straight back.
    to->clearSelection();
    for (int i = 0; i < from->count();) {
        if (!all && !from->item(i)->isSelected()) {
            ++i;
            continue;
        }
        // The next item slides into row i, so i stays. With B and C chosen in A, B, C, A is
        // passed, then B and C are both taken at row 1. takeItem hands over ownership and addItem
        // passes it on.
        QListWidgetItem* item = from->takeItem(i);
        to->addItem(item);
        // Selection belongs to the list widget, so the item must be added first.
        item->setSelected(true);
    }
}

void TDualListDialog::UpdateButtons() {
    IncludeButton->setEnabled(!ListBox1->selectedItems().isEmpty());
    IncludeAllButton->setEnabled(ListBox1->count() > 0);
    ExcludeButton->setEnabled(!ListBox2->selectedItems().isEmpty());
    ExcludeAllButton->setEnabled(ListBox2->count() > 0);
}

}  // namespace platform

#include "moc_DualListDialog.cpp"
