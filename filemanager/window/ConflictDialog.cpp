/*
 * Asks what to do about one existing target and hands the answer back by value. Ask runs the
 * dialog modally; a button click goes through Choose, which records the choice and ends the modal
 * loop, and Answer then reads the choice and the check box while the dialog still exists. The
 * recorded choice, not the dialog's result code, carries the answer.
 */
#include "filemanager/window/ConflictDialog.h"

#include <sys/stat.h>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "filemanager/common/ProgramUtils.h"

namespace qeldesk {

namespace {

// "Size 12 KB, changed 2024-05-01 10:00" of a path, or what it is when it is a folder.
QString Facts(const std::string& path) {
    struct stat st {};
    // lstat describes a symbolic link itself, not the file it points to. If the path cannot be
    // read, the facts are simply left blank.
    if (::lstat(path.c_str(), &st) != 0) return QString();
    QString when = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec).toString("yyyy-MM-dd hh:mm");
    if (S_ISDIR(st.st_mode)) return "Folder, changed " + when;
    return "Size " + QString::fromStdString(FormatFileSize(st.st_size)) + ", changed " + when;
}

}  // namespace

TConflictDialog::TConflictDialog(QWidget* parent, const TFileConflict& conflict) : QDialog(parent) {
    setObjectName("ConflictDialog");
    setWindowTitle("QEL:");
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(
        "The target " + QFile::decodeName(conflict.Target.c_str()) + " exists already.", this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    layout->addWidget(Label1);
    lblExisting = new QLabel("Existing: " + Facts(conflict.Target), this);
    lblExisting->setObjectName("lblExisting");
    layout->addWidget(lblExisting);
    lblNew = new QLabel(
        "New: " + Facts(conflict.Source) + " (" + QFile::decodeName(conflict.Source.c_str()) + ")",
        this);
    lblNew->setObjectName("lblNew");
    lblNew->setWordWrap(true);
    layout->addWidget(lblNew);
    cbxAll = new QCheckBox("Do the same for &all", this);
    cbxAll->setObjectName("cbxAll");
    layout->addWidget(cbxAll);
    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const char* caption, TConflictChoice choice) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Push buttons in a dialog are auto-default, so the focused one would take over the
        // default role. Switching that off leaves the role with Skip, which is set below.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, choice] { Choose(choice); });
        buttons->addWidget(b);
        return b;
    };
    btnReplace = button("btnReplace", "&Replace", TConflictChoice::Replace);
    btnSkip = button("btnSkip", "&Skip", TConflictChoice::Skip);
    btnKeepBoth = button("btnKeepBoth", "&Keep Both", TConflictChoice::KeepBoth);
    btnCancel = button("btnCancel", "Cancel", TConflictChoice::Cancel);
    btnSkip->setDefault(true);
    layout->addLayout(buttons);
}

void TConflictDialog::Choose(TConflictChoice choice) {
    // Stored before the dialog ends, because Ask reads it as soon as exec() returns. Escape and
    // the window's close button bypass this method and leave the initial Cancel in place.
    FChoice = choice;
    if (choice == TConflictChoice::Cancel)
        reject();
    else
        accept();
}

TConflictAnswer TConflictDialog::Answer() const {
    // A cancel never counts for all, even with the box ticked.
    return {FChoice, FChoice != TConflictChoice::Cancel && cbxAll->isChecked()};
}

TConflictAnswer TConflictDialog::Ask(QWidget* parent, const TFileConflict& conflict) {
    TConflictDialog dialog(parent, conflict);
    dialog.exec();
    return dialog.Answer();
}

}  // namespace qeldesk

#include "moc_ConflictDialog.cpp"
