#pragma once
// The commands of the main window: every menu item and tool button with its name, caption,
// hint and shortcut. Commands start disabled; the window enables each one it connects.
#include <QString>
#include <vector>

class QAction;
class QObject;

namespace qeldesk {

struct TActionDef {
    const char* Name;
    const char* Caption;
    const char* Shortcut;  // in the key-sequence text form, or empty
    const char* Hint;
    const char* Menu;  // "File", "Edit", "View", "View/Sort", "Tools", "Help", or empty
    bool Checkable = false;
    // The shortcut only shows in the menu; the views handle the key themselves.
    bool ShortcutShownOnly = false;
};

const std::vector<TActionDef>& MainActionDefs();

// Creates one QAction per definition, owned by owner and named after it.
std::vector<QAction*> CreateMainActions(QObject* owner);

}  // namespace qeldesk
