/*
 * Checks the byte format of an instance message and the reader that cuts a stream back into
 * messages. Bytes go in through Append in pieces of any size, and Next then answers a whole
 * message, a wish for more bytes or an error. Frame builds bytes by hand, so the reader is also
 * tested apart from the encoder.
 */
#include "platform/system/InstanceMessage.h"

#include <gtest/gtest.h>

namespace {

using platform::TInstanceMessage;
using platform::TInstanceMessageReader;
using TStatus = TInstanceMessageReader::TStatus;

// Writes the three numbers lowest byte first, so 74 becomes 4A 00 00 00, and then the text as it
// is. The length is not computed from the text, so a test can make the two disagree.
std::string Frame(uint32_t msg, uint32_t wparam, uint32_t length, std::string_view text) {
    std::string out;
    for (uint32_t v : {msg, wparam, length})
        for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
    return out + std::string(text);
}

TEST(InstanceMessage, RoundTripKeepsEveryByte) {
    // The count of 15 keeps the NUL and the four characters after it, which a plain C string would
    // lose.
    TInstanceMessage sent{1455, 2, std::string("C:/a b\r\n/f\0tail", 15)};
    std::string bytes = platform::EncodeInstanceMessage(sent);
    EXPECT_EQ(bytes.size(), platform::InstanceMessageHeaderSize + 15);
    TInstanceMessageReader reader;
    // One byte at a time: a message is handed out only once it is whole.
    TInstanceMessage got;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        reader.Append(bytes.substr(i, 1));
        EXPECT_EQ(reader.Next(got), TStatus::NeedMore);
    }
    reader.Append(bytes.substr(bytes.size() - 1));
    ASSERT_EQ(reader.Next(got), TStatus::Message);
    EXPECT_EQ(got, sent);
    EXPECT_EQ(reader.Next(got), TStatus::NeedMore);
}

TEST(InstanceMessage, LengthDecidesWhereTheTextEnds) {
    TInstanceMessageReader reader;
    // The first frame says 5 bytes: "grab" and its NUL, nothing of what follows.
    reader.Append(Frame(74, 0, 5, std::string("grab\0", 5)) + Frame(74, 0, 3, "abc"));
    TInstanceMessage got;
    ASSERT_EQ(reader.Next(got), TStatus::Message);
    EXPECT_EQ(got.Text, std::string("grab\0", 5));
    ASSERT_EQ(reader.Next(got), TStatus::Message);
    EXPECT_EQ(got.Text, "abc");
}

TEST(InstanceMessage, OversizedLengthBreaksTheStream) {
    TInstanceMessageReader reader;
    reader.Append(Frame(74, 0, platform::MaxInstanceMessageText + 1, "x"));
    TInstanceMessage got;
    EXPECT_EQ(reader.Next(got), TStatus::Error);
    // Even a well-formed frame does not revive the reader: after one bad length the error stays.
    reader.Append(Frame(74, 0, 1, "y"));
    EXPECT_EQ(reader.Next(got), TStatus::Error);
    EXPECT_TRUE(reader.Failed());
}

TEST(InstanceMessage, EmptyText) {
    TInstanceMessageReader reader;
    reader.Append(Frame(1455, 0, 0, ""));
    // Filled beforehand to show that Next replaces all three fields, even when the new text is
    // empty.
    TInstanceMessage got{9, 9, "old"};
    ASSERT_EQ(reader.Next(got), TStatus::Message);
    EXPECT_EQ(got, (TInstanceMessage{1455, 0, ""}));
}

}  // namespace
