#pragma once
// "Filters": the named filters of the file panel on page "&Files" (a name and a mask text per
// row) and the kinds of files that get thumbnails on page "&Thumbnails". OK on the first page
// rebuilds the filter menu; closing the dialog in any way writes the thumbnail filter.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace qeldesk {

class TFileFilters;

// One check box of the thumbnail page: the token it writes, the text that checks it when the
// dialog opens (none: it starts checked), and whether "Enable All" and "Disable All" set it.
struct TThumbKind {
    const char* Name;
    const char* Caption;
    const char* Token;
    const char* Test;
    bool Bulk;
};
const std::vector<TThumbKind>& ThumbKinds();

class TfFilter : public QDialog {
    Q_OBJECT
public:
    TfFilter(TFileFilters& filters, QWidget* parent);

    // Shows the dialog modally; a test answers through OnExecute instead.
    int Execute();
    std::function<int(TfFilter& dialog)> OnExecute;

    QTabWidget* PageControl1 = nullptr;
    QTableWidget* gr = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    std::vector<QCheckBox*> Boxes;  // in the order of ThumbKinds()

    QCheckBox* Box(const char* name) const;

public slots:
    void FormShow();
    void btnDeleteClick();
    void Button1Click();
    void Button4Click();
    void Button5Click();
    // Every way of closing ends here.
    void FormClose();

protected:
    void done(int result) override;

private:
    TFileFilters& FFilters;
    bool FClosed = false;
};

}  // namespace qeldesk
