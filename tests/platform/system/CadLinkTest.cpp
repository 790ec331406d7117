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
    EXPECT_FALSE(conversation.Execute("(princ)"));
    ASSERT_TRUE(conversation.Open("Drafter LT.DDE", "System", 200));
    // Every byte of a command arrives, quotes and line ends included.
    std::string command = "(load \"/a b/\\\"x.lsp\")\r";
    EXPECT_TRUE(conversation.Execute(command));
    conversation.Close();
    const auto& got = peer.WaitFor(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].Msg, WM_DDE_INITIATE);
    EXPECT_EQ(got[0].Text, "System");
    EXPECT_EQ(got[1].Msg, WM_DDE_EXECUTE);
    EXPECT_EQ(got[1].Text, command);
    EXPECT_FALSE(conversation.IsOpen());
}

TEST(CadLink, ServiceNameStaysInsideTheRuntimeFolder) {
    EXPECT_EQ(CadLinkName("AutoCAD.r16.DDE"), "cadlink-AutoCAD.r16.DDE");
    EXPECT_EQ(CadLinkName("../x/y"), "cadlink-.._x_y");
}
