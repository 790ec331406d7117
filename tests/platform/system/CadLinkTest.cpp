/*
 * Runs the CAD link's two clients, the command conversation and the automation calls, against a
 * peer in the test that listens under a service name and keeps what it receives. The application
 * object and a private runtime folder are set up before any peer or client, and each client first
 * tries to connect where nobody answers. The remaining tests need no peer: they check how a
 * service name becomes a file name, and that the decoders refuse malformed messages.
 */
#include "platform/system/CadLink.h"

#include <gtest/gtest.h>

#include "SystemTestSupport.h"
#include "tests/support/CadLinkPeer.h"

using namespace platform;

TEST(CadLink, ConversationReachesOnlyTheServiceThatListens) {
    qeltest::App();
    qeltest::PrivateRuntimeFolder runtime;
    qeltest::CadLinkPeer peer("Drafter LT.DDE");
    ASSERT_TRUE(peer.Listening());
    TCadConversation conversation;
    EXPECT_FALSE(conversation.Open("Drafter.DDE", "System", 200));
    // Without an open conversation Execute returns false, and nothing from it may turn up ahead of
    // the messages checked below.
    EXPECT_FALSE(conversation.Execute("(princ)"));
    ASSERT_TRUE(conversation.Open("Drafter LT.DDE", "System", 200));
    // Every byte of a command arrives, quotes and line ends included.
    std::string command = "(load \"/a b/\\\"x.lsp\")\r";
    EXPECT_TRUE(conversation.Execute(command));
    conversation.Close();
    // The peer is read after Close, so what was sent before closing must still arrive.
    const auto& got = peer.WaitFor(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].Msg, WM_DDE_INITIATE);
    // The topic travels as the message text; the service name only selects the peer.
    EXPECT_EQ(got[0].Text, "System");
    EXPECT_EQ(got[1].Msg, WM_DDE_EXECUTE);
    EXPECT_EQ(got[1].Text, command);
    EXPECT_FALSE(conversation.IsOpen());
}

TEST(CadLink, ServiceNameStaysInsideTheRuntimeFolder) {
    EXPECT_EQ(CadLinkName("AutoCAD.r16.DDE"), "cadlink-AutoCAD.r16.DDE");
    // Each slash becomes an underscore while dots stay, so the result is a single file name and
    // the leading dots cannot climb out of the folder.
    EXPECT_EQ(CadLinkName("../x/y"), "cadlink-.._x_y");
}

TEST(CadLink, AutomationCallsGetTheirAnswers) {
    qeltest::App();
    qeltest::PrivateRuntimeFolder runtime;
    TCadAutomation automation;
    EXPECT_FALSE(automation.Connect("Drafter.Application", 200));
    // A call without a connection comes back as a failed reply.
    TCadReply none = automation.Get("", "Caption");
    EXPECT_TRUE(none.Failed);

    qeltest::CadLinkPeer peer("Drafter.Application");
    ASSERT_TRUE(peer.Listening());
    // The peer answers from this function: Caption gives a text, Open an object reference, and any
    // other member a failure.
    peer.Script = [](const TCadCall& call) {
        if (call.Member == "Caption")
            return TCadReply::Answer(TCadValue::Of(std::string("D - [a]")));
        if (call.Member == "Open")
            return TCadReply::Answer({TCadValueKind::Object, "Documents(0)"});
        return TCadReply::Failure("Unknown name");
    };
    ASSERT_TRUE(automation.Connect("Drafter.Application", 200));
    const std::string path = "/p/a \"b\"\\c.dwg";
    TCadReply opened = automation.Invoke("Documents", "Open", {TCadValue::Of(path)});
    EXPECT_EQ(opened, TCadReply::Answer({TCadValueKind::Object, "Documents(0)"}));
    EXPECT_EQ(automation.Get("", "Caption").Value.Text, "D - [a]");
    // The script does not know this spelling, so its failure text must travel back in the reply.
    TCadReply put = automation.Put("", "Visibel", TCadValue::Of(true));
    EXPECT_TRUE(put.Failed);
    EXPECT_EQ(put.Message, "Unknown name");
    automation.Release();

    auto calls = peer.Calls();
    // Open, Caption and the refused Put. The Get made before the peer existed is not among them,
    // while a call answered with a failure still counts.
    ASSERT_EQ(calls.size(), 3u);
    // The name given to Connect is sent along with the call, and the quotes, space and backslash
    // of the path arrive unchanged.
    EXPECT_EQ(calls[0], (TCadCall{TCadCallKind::Invoke,
                                  "Drafter.Application",
                                  "Documents",
                                  "Open",
                                  {TCadValue::Of(path)}}));
    EXPECT_EQ(calls[1].Kind, TCadCallKind::Get);
    EXPECT_EQ(calls[2].Args, std::vector<TCadValue>{TCadValue::Of(true)});
}

TEST(CadLink, RepliesThatAreNotWellFormedAreRefused) {
    // A field is its length in four bytes, low byte first, then the text: "abc" becomes 03 00 00
    // 00 61 62 63.
    auto field = [](std::string_view s) {
        std::string out;
        for (int i = 0; i < 4; ++i) out += char((s.size() >> (8 * i)) & 0xFF);
        return out + std::string(s);
    };
    // In the replies below the number is the status, 0 for an answer and 1 for a failure. An
    // answer's text starts with a kind byte; a failure is one field alone. The cut field claims 3
    // bytes but has 1 left after its length.
    struct Case {
        const char* What;
        TInstanceMessage Message;
        bool Good;
    } cases[] = {
        {"text answer", {CAD_AUTOMATION_REPLY, 0, '\x01' + field("abc")}, true},
        {"failure", {CAD_AUTOMATION_REPLY, 1, field("no such member")}, true},
        {"integer", {CAD_AUTOMATION_REPLY, 0, '\x02' + field("-42")}, true},
        {"integer not a number", {CAD_AUTOMATION_REPLY, 0, '\x02' + field("4x")}, false},
        {"boolean other than 0 or 1", {CAD_AUTOMATION_REPLY, 0, '\x03' + field("2")}, false},
        {"empty with a text", {CAD_AUTOMATION_REPLY, 0, '\x00' + field("a")}, false},
        {"unknown kind", {CAD_AUTOMATION_REPLY, 0, '\x05' + field("")}, false},
        {"unknown status", {CAD_AUTOMATION_REPLY, 2, field("x")}, false},
        {"field longer than the text", {CAD_AUTOMATION_REPLY, 1, field("abc").substr(0, 5)}, false},
        {"bytes after the value", {CAD_AUTOMATION_REPLY, 0, '\x01' + field("a") + "z"}, false},
        {"a call is no reply", EncodeCadCall({}), false},
    };
    for (const Case& c : cases) {
        TCadReply reply;
        EXPECT_EQ(DecodeCadReply(c.Message, reply), c.Good) << c.What;
        if (c.Good) {
            // Encoding the decoded reply must give back the same message, so nothing is lost or
            // normalised on the way.
            EXPECT_EQ(EncodeCadReply(reply), c.Message) << c.What;
        }
    }
    // A call whose argument count is more than its bytes could hold is refused before anything
    // is made for it.
    TInstanceMessage call = EncodeCadCall({TCadCallKind::Invoke, "P", "", "M", {}});
    // With no arguments the text ends in the argument count, so these four bytes turn 0 into
    // 0x7FFFFFFF, low byte first, with no argument bytes behind it.
    call.Text.replace(call.Text.size() - 4, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    TCadCall decoded;
    EXPECT_FALSE(DecodeCadCall(call, decoded));
}
