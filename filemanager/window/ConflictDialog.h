#pragma once
// The question a copy or move asks when its target exists: replace it, skip the file, keep
// both (the new one under a numbered name), or cancel; the answer can hold for every later
// conflict of the same operation.
#include <QDialog>

#include "filemanager/window/FileOperation.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace qeldesk {

class TConflictDialog : public QDialog {
    Q_OBJECT
public:
    TConflictDialog(QWidget* parent, const TFileConflict& conflict);

    TConflictAnswer Answer() const;
    // Shows the dialog modally and answers what the user chose; closing it cancels.
    static TConflictAnswer Ask(QWidget* parent, const TFileConflict& conflict);

    QLabel* Label1 = nullptr;
    QLabel* lblExisting = nullptr;
    QLabel* lblNew = nullptr;
    QCheckBox* cbxAll = nullptr;
    QPushButton* btnReplace = nullptr;
    QPushButton* btnSkip = nullptr;
    QPushButton* btnKeepBoth = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void Choose(TConflictChoice choice);
    TConflictChoice FChoice = TConflictChoice::Cancel;
};

}  // namespace qeldesk
