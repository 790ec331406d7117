/*
 * Reads the keyword file into a tree, shows that tree as a sorted list with icons, and collects
 * picked keywords as lines of a text box. The constructor builds the controls before it fills the
 * tree, since the items are created inside the tree view. The chosen keywords are kept only in the
 * text box, which is also what a new pick is checked against.
 */
#include "filemanager/drawings/KeywordsDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "filemanager/drawings/TextFiles.h"

namespace qeldesk {

TKeywordTree LoadKeywordFile(const std::string& path) {
    std::error_code ec;
    // A status that cannot be read counts as a missing file, because the error goes to ec and
    // exists returns false.
    if (!std::filesystem::exists(path, ec)) return {};
    return ParseKeywordTree(ReadUserTextFile(path));
}

TdlgKeys::TdlgKeys(const TKeywordTree& tree, QWidget* parent) : QDialog(parent) {
    CreateControls();
    FillTree(tree);
}

void TdlgKeys::CreateControls() {
    setObjectName("dlgKeys");
    setWindowTitle("Keywords");
    setFixedSize(508, 410);
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    TreeView = new QTreeWidget(this);
    TreeView->setObjectName("TreeView");
    TreeView->setHeaderHidden(true);
    TreeView->setFixedWidth(225);
    Button1 = new QPushButton("+", this);
    Button1->setObjectName("Button1");
    QFont bold = Button1->font();
    bold.setBold(true);
    Button1->setFont(bold);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // this one instead of OK.
    Button1->setAutoDefault(false);
    Button1->setFixedWidth(32);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setFixedWidth(228);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lists->addWidget(TreeView);
    lists->addStretch();
    lists->addWidget(Button1);
    lists->addStretch();
    lists->addWidget(Memo1);
    layout->addLayout(lists, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OKBtn = buttons->button(QDialogButtonBox::Ok);
    OKBtn->setObjectName("OKBtn");
    CancelBtn = buttons->button(QDialogButtonBox::Cancel);
    CancelBtn->setObjectName("CancelBtn");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, &TdlgKeys::Button1Click);
}

void TdlgKeys::FillTree(const TKeywordTree& tree) {
    QIcon group = style()->standardIcon(QStyle::SP_DirIcon);
    QIcon keyword = style()->standardIcon(QStyle::SP_FileIcon);
    // Runs parallel to the nodes; a parent comes before its children, so its item is already there
    // when a child needs it.
    std::vector<QTreeWidgetItem*> items(tree.Nodes.size(), nullptr);
    for (size_t i = 0; i < tree.Nodes.size(); ++i) {
        const TKeywordNode& node = tree.Nodes[i];
        auto* item = node.Parent < 0 ? new QTreeWidgetItem(TreeView)
                                     : new QTreeWidgetItem(items[static_cast<size_t>(node.Parent)]);
        item->setText(0, QString::fromStdString(node.Text));
        item->setIcon(0, node.Children.empty() ? keyword : group);
        items[i] = item;
    }
    // Sorted before the first entry is opened, so the one opened is first by name, not first in
    // the file.
    TreeView->sortItems(0, Qt::AscendingOrder);
    if (QTreeWidgetItem* first = TreeView->topLevelItem(0)) first->setExpanded(true);
}

void TdlgKeys::Button1Click() {
    QTreeWidgetItem* node = TreeView->currentItem();
    if (!node || !node->parent() || node->childCount() > 0) return;
    QString text = node->text(0);
    const QStringList lines = Memo1->toPlainText().split('\n');
    // Whole lines are compared, typed ones included: with "Oak" in the list, "oak" is not added
    // but "oak door" is.
    for (const QString& line : lines)
        if (line.compare(text, Qt::CaseInsensitive) == 0) return;
    Memo1->appendPlainText(text);
}

}  // namespace qeldesk

#include "moc_KeywordsDialog.cpp"
