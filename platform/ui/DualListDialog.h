#pragma once
// A dialog of two lists: items move between them with the arrow buttons or by dragging, and
// keep the order the user gives them within each list. The caller reads both lists after OK.
#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace platform {

class TDualListDialog : public QDialog {
    Q_OBJECT
public:
    explicit TDualListDialog(QWidget* parent = nullptr);

    void SetLists(const QStringList& list1, const QStringList& list2);
    QStringList List1() const;
    QStringList List2() const;
    void SetLabels(const QString& label1, const QString& label2);

    // The controls, for tests and for callers that fine-tune them.
    QListWidget* ListBox1 = nullptr;
    QListWidget* ListBox2 = nullptr;
    QPushButton* IncludeButton = nullptr;     // ">": the chosen items of list 1 to list 2
    QPushButton* IncludeAllButton = nullptr;  // ">>"
    QPushButton* ExcludeButton = nullptr;     // "<"
    QPushButton* ExcludeAllButton = nullptr;  // "<<"
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

public slots:
    void IncludeClick();
    void IncludeAllClick();
    void ExcludeClick();
    void ExcludeAllClick();

private:
    // Moves the chosen items (or all) from one list to the end of the other, in their order.
    static void MoveItems(QListWidget* from, QListWidget* to, bool all);
    void UpdateButtons();
    QLabel* FLabel1 = nullptr;
    QLabel* FLabel2 = nullptr;
};

}  // namespace platform
