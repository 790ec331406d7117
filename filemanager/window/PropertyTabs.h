#pragma once
// The Properties, Comments and Custom tabs under the file list: the document properties of the
// focused file (a drawing's summary, an Office document's summary information), cleared for
// each newly focused file.
#include <optional>

#include "filemanager/common/DocumentProperties.h"

class QPlainTextEdit;
class QTabWidget;
class QTableWidget;

namespace qeldesk {

class TPropertyTabs {
public:
    // Adds the Comments and Custom tabs behind the Properties grid's tab.
    TPropertyTabs(QTabWidget* pages, QTableWidget* properties);

    QPlainTextEdit* Comments() const { return Memo1; }
    QTableWidget* Custom() const { return FCustom; }
    // Empties the values, then shows what the view holds.
    void Show(const std::optional<TPropertyView>& view);

private:
    QTableWidget* FProperties;
    QPlainTextEdit* Memo1;
    QTableWidget* FCustom;
};

}  // namespace qeldesk
