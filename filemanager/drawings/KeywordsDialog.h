#pragma once
// "Keywords": the pick-list of the keyword tree. Keywords below the top level that have no
// children are added with "+" to the list of chosen keywords, each once whatever its letter case.
#include <QDialog>
#include <string>

#include "filemanager/drawings/KeywordTree.h"

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace qeldesk {

// The tree of a keywords file; empty when the file does not exist. Raises EKeywordTreeError
// for a line too deep and the platform's file errors.
TKeywordTree LoadKeywordFile(const std::string& path);

class TdlgKeys : public QDialog {
    Q_OBJECT
public:
    TdlgKeys(const TKeywordTree& tree, QWidget* parent = nullptr);

    QTreeWidget* TreeView = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;  // "+"
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    void Button1Click();

private:
    void CreateControls();
    void FillTree(const TKeywordTree& tree);
};

}  // namespace qeldesk
