// Reading OSTREL_STANDIN_CONSUME_MESSAGE.
#include "engine/consumed_messages.h"

#include <gtest/gtest.h>

namespace flutter_standin {
namespace {

// Entries are separated by commas, with spaces around them ignored. Numbers are hex with or
// without a 0x or 0X prefix. An optional "=result" is a signed decimal, and an entry without one
// gets 0. An empty entry (",,") is skipped without being rejected. So "ff=7" maps 0xFF to 7.
TEST(ConsumedMessagesTest, ReadsHexMessagesWithOptionalResults) {
  const ConsumedMessages parsed =
      ParseConsumedMessages(" 0x1D , ff=7,0X00FE=-3,,2=+4");
  EXPECT_EQ(parsed.results, (std::map<UINT, LRESULT>{
                                {0x1D, 0}, {0xFF, 7}, {0xFE, -3}, {0x2, 4}}));
  EXPECT_TRUE(parsed.rejected.empty());
}

// Each bad text must yield no results and must appear in |rejected|. "123456789" is nine hex
// digits, more than a 32-bit UINT holds, and the last result is too large for LRESULT. In "x,10",
// the bad "x" does not drop 0x10.
TEST(ConsumedMessagesTest, RejectsWhatItCannotReadWhole) {
  const char* const kBad[] = {"0x",        "zz", "1g",
                              "123456789", "1=", "1=x",
                              "1=2=3",     "=5", "1=99999999999999999999"};
  for (const char* text : kBad) {
    const ConsumedMessages parsed = ParseConsumedMessages(text);
    EXPECT_TRUE(parsed.results.empty()) << text;
    EXPECT_NE(parsed.rejected.find(text), std::string::npos) << text;
  }
  // Good entries next to bad ones still count.
  EXPECT_EQ(ParseConsumedMessages("x,10").results.count(0x10), 1u);
}

}  // namespace
}  // namespace flutter_standin
