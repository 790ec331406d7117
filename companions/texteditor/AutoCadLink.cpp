#include "companions/texteditor/AutoCadLink.h"

#include "platform/system/CadLink.h"
#include "platform/ui/Dialogs.h"

namespace qeltedit {

namespace {
// A service that is there answers at once; one that is not fails at once too.
constexpr int kConnectMs = 1000;
}  // namespace

bool TfDDE::ConnectToAutoCad(platform::TCadConversation& conversation) {
    for (const char* service : AutoCadServices)
        if (conversation.Open(service, "System", kConnectMs)) return true;
    platform::MessageBox(nullptr, "Problem with establish DDE Link", "QEL Message",
                         platform::MB_OK | platform::MB_ICONWARNING);
    return false;
}

void TfDDE::SendAutoCadMacro(std::string_view text) {
    platform::TCadConversation conversation;
    if (!ConnectToAutoCad(conversation)) return;
    conversation.Execute(text);
    conversation.Close();
}

}  // namespace qeltedit
