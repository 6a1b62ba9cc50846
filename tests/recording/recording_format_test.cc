/*
 * Tests a line-oriented JSON recording format. Each record is written by its *Line function, the
 * lines are joined with newlines, SplitLines splits them apart again, and ReadHeader or ReadRecord
 * reads them back so that each field can be compared with what was written. Further tests fix what
 * a first line must hold to count as a recording, which event stream a header names, the message
 * each malformed record is refused with, how text after the last newline is reported, and how
 * FirstDifference names the first field where two parser readings disagree.
 */
#include "tools/recording/recording_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace recording {
namespace {

// The round-trip test and the FirstDifference test share this reading. The difference messages
// there quote its values (49, 13, -127), so changing a value here changes those expected strings.
// The negative LogicalMin checks that signed values survive.
ParserReading SampleReading() {
  ParserReading reading;
  reading.caps = {{"InputReportByteLength", 49},
                  {"NumberInputValueCaps", 2},
                  {"UsagePage", 1}};
  reading.value_caps = {{{"BitSize", 8}, {"LogicalMax", 255}},
                        {{"BitSize", 8}, {"LogicalMin", -127}}};
  reading.button_caps = {{{"UsageMin", 1}, {"UsageMax", 13}}};
  return reading;
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
// void. On failure the test is marked failed with the line and the reason, and a default Record is
// still returned.
Record ReadOk(const std::string& line) {
  Record record;
  std::string error;
  EXPECT_TRUE(ReadRecord(line, &record, &error)) << line << ": " << error;
  return record;
}

TEST(RecordingFormatTest, EveryRecordReadsBackAsWritten) {
  Header header{"2026-12-17T07:00:00.123Z", "Windows 10.0.19045", "8.0",
                Stream::kExtended};
  DeviceRecord device;
  device.device = 3;
  device.vendor_id = 0x054C;
  device.product_id = 0x0268;
  device.version_number = 0x0100;
  device.usage_page = 1;
  device.usage = 4;
  // The bytes include both 0x00 and 0xFF, so the hex encoding is checked at both ends of the byte
  // range.
  device.preparsed_data = {0x48, 0x69, 0x64, 0x50, 0x00, 0xFF};
  device.reading = SampleReading();
  device.xinput_collection = true;
  // Quotes, a backslash, a control character and UTF-8 beyond ASCII.
  ProductRecord product{3, "Pad \"Pro\" \\ \x01 \xC3\xA9\xE2\x84\xA2"};
  // The fields are us, device, sizeHid, count, reports and xinput. us is 2^32, one past the 32-bit
  // range, so it must be kept in 64 bits. sizeHid 3 times count 2 gives 6, matching the six report
  // bytes. The XInput list starts empty and is filled below.
  PacketRecord packet{
      4294967296LL, 3, 3, 2, {0x01, 0x80, 0x7F, 0x01, 0, 255}, {}};
  // A state at the ends of every field's range, and a call that failed.
  XInputCall answered;
  answered.slot = 1;
  // 4294967295 is the largest 32-bit unsigned value.
  answered.packet_number = 4294967295u;
  answered.buttons = 0xFFFF;
  answered.left_trigger = 255;
  answered.right_trigger = 1;
  // The four thumb values cover the int16 minimum and maximum, minus one and zero.
  answered.thumb_lx = -32768;
  answered.thumb_ly = 32767;
  answered.thumb_rx = -1;
  answered.thumb_ry = 0;
  // Only slot and a nonzero result are set, so this call carries no state.
  XInputCall failed;
  failed.slot = 3;
  failed.result = 1167;
  packet.xinput = {answered, failed};
  RemovalRecord removal{5000000, 3};

  // Every line, including the last, ends with a newline, so SplitLines reports no cut line. The
  // event value 0.30000000000000004 is what 0.1 + 0.2 gives as a double.
  const std::string text =
      HeaderLine(header) + "\n" + DeviceLine(device) + "\n" +
      ProductLine(product) + "\n" + PacketLine(packet) + "\n" +
      EventLine(
          "{\"axisId\":0,\"deviceId\":0,\"method\":\"onAxisEvent\","
          "\"value\":0.30000000000000004}") +
      "\n" + RemovalLine(removal) + "\n";
  const Lines lines = SplitLines(text);
  ASSERT_EQ(lines.lines.size(), 6u);
  // A cut_line of 0 means that no text followed the last newline.
  EXPECT_EQ(lines.cut_line, 0);

  Header read_header;
  std::string error;
  ASSERT_EQ(ReadHeader(lines.lines[0], &read_header, &error), HeaderResult::kOk)
      << error;
  EXPECT_EQ(read_header.start, header.start);
  EXPECT_EQ(read_header.os, header.os);
  EXPECT_EQ(read_header.wine, header.wine);
  EXPECT_EQ(read_header.stream, Stream::kExtended);

  Record r = ReadOk(lines.lines[1]);
  ASSERT_EQ(r.kind, Record::Kind::kDevice);
  EXPECT_EQ(r.device.device, 3u);
  EXPECT_EQ(r.device.vendor_id, 0x054Cu);
  EXPECT_EQ(r.device.product_id, 0x0268u);
  EXPECT_EQ(r.device.version_number, 0x0100u);
  EXPECT_EQ(r.device.usage_page, 1u);
  EXPECT_EQ(r.device.usage, 4u);
  EXPECT_EQ(r.device.preparsed_data, device.preparsed_data);
  // The whole reading is compared: caps, valueCaps and buttonCaps, with each key and value.
  EXPECT_TRUE(r.device.reading == device.reading);
  EXPECT_TRUE(r.device.xinput_collection);

  r = ReadOk(lines.lines[2]);
  ASSERT_EQ(r.kind, Record::Kind::kProduct);
  EXPECT_EQ(r.product.device, 3u);
  EXPECT_EQ(r.product.product, product.product);

  r = ReadOk(lines.lines[3]);
  ASSERT_EQ(r.kind, Record::Kind::kPacket);
  EXPECT_EQ(r.packet.us, packet.us);
  EXPECT_EQ(r.packet.device, 3u);
  EXPECT_EQ(r.packet.size_hid, 3u);
  EXPECT_EQ(r.packet.count, 2u);
  EXPECT_EQ(r.packet.reports, packet.reports);
  // The answered and the failed call must both come back equal, including the failed call having
  // no state.
  EXPECT_EQ(r.packet.xinput, packet.xinput);
  // A failed call is written without a state.
  EXPECT_NE(lines.lines[3].find(R"({"slot":3,"result":1167})"),
            std::string::npos)
      << lines.lines[3];

  r = ReadOk(lines.lines[4]);
  ASSERT_EQ(r.kind, Record::Kind::kEvent);
  ASSERT_TRUE(r.event.contains("value"));
  // Exact equality shows the double was written with enough digits to read back to the same value.
  EXPECT_EQ(r.event["value"].get<double>(), 0.1 + 0.2);

  r = ReadOk(lines.lines[5]);
  ASSERT_EQ(r.kind, Record::Kind::kRemoval);
  EXPECT_EQ(r.removal.us, 5000000);
  EXPECT_EQ(r.removal.device, 3u);
}

// What most devices and packets lack is left out, so that their lines are
// as recorders wrote them before XInput was recorded, and such lines read
// back with nothing of XInput.
TEST(RecordingFormatTest, DevicesAndPacketsWithoutXInputLeaveItOut) {
  DeviceRecord device;
  device.preparsed_data = {0x00};
  // A packet of one one-byte report (us 1, device 0), so the bytes exactly fill sizeHid times
  // count.
  PacketRecord packet{1, 0, 1, 1, {0x00}, {}};
  for (const std::string& line : {DeviceLine(device), PacketLine(packet)}) {
    EXPECT_EQ(line.find("xinput"), std::string::npos) << line;
    const Record r = ReadOk(line);
    // Both checks run on each line, whatever its kind.
    EXPECT_FALSE(r.device.xinput_collection) << line;
    EXPECT_TRUE(r.packet.xinput.empty()) << line;
  }
}

// A record read and written again comes out as written the first time,
// whatever form its numbers were read in (the recording fuzzer's check).
TEST(RecordingFormatTest, EventValuesAreWrittenTheSameWayTwice) {
  // These are the same few numbers in different spellings: negative zero as a fraction and as an
  // integer, and an exponent form. A first write may change the spelling, so the test only
  // requires that writing again after a second read gives the first written text.
  for (const char* value : {"-0.0", "-0", "0.0", "1.0", "-1", "0.5e0"}) {
    const std::string line = std::string(R"({"type":"event","event":)") +
                             R"({"axisId":1,"value":)" + value + "}}";
    // The first write, which fixes the form later writes must keep.
    const std::string written = RecordLine(ReadOk(line));
    EXPECT_EQ(RecordLine(ReadOk(written)), written) << line;
  }
}

TEST(RecordingFormatTest, HeaderWithoutWineLeavesItOut) {
  // An empty wine string is left out of the line and reads back as empty.
  const std::string line = HeaderLine(Header{"t", "Windows 11", ""});
  EXPECT_EQ(line.find("wine"), std::string::npos);
  Header header;
  std::string error;
  ASSERT_EQ(ReadHeader(line, &header, &error), HeaderResult::kOk);
  EXPECT_EQ(header.wine, "");
}

// Only a line that is a JSON object naming the format is a recording. Bytes, another format name,
// or a packet record are not. Once the format is named, the version must be the number 1; a
// missing version or the string "1" is an unknown version rather than not a recording.
TEST(RecordingFormatTest, FirstLineMustNameFormatAndKnownVersion) {
  struct Case {
    const char* line;
    HeaderResult result;
  };
  const Case cases[] = {
      {"", HeaderResult::kNotARecording},
      {"05 01 09 05", HeaderResult::kNotARecording},
      {"{\"format\":\"something-else\",\"version\":1}",
       HeaderResult::kNotARecording},
      {"{\"type\":\"packet\"}", HeaderResult::kNotARecording},
      {"{\"format\":\"ostrel-controller-recording\",\"version\":2}",
       HeaderResult::kUnknownVersion},
      {"{\"format\":\"ostrel-controller-recording\",\"version\":\"1\"}",
       HeaderResult::kUnknownVersion},
      {"{\"format\":\"ostrel-controller-recording\"}",
       HeaderResult::kUnknownVersion},
      {"{\"format\":\"ostrel-controller-recording\",\"version\":1}",
       HeaderResult::kOk},
  };
  for (const Case& c : cases) {
    Header header;
    std::string error;
    EXPECT_EQ(ReadHeader(c.line, &header, &error), c.result) << c.line;
    // Every refusal must give a reason.
    if (c.result != HeaderResult::kOk) {
      EXPECT_FALSE(error.empty()) << c.line;
    }
  }
}

// The stream decides what the events mean: a header without one is of
// today's stream (recordings made before there was another), and one that
// names a stream this reader does not know is refused, not read as today's.
TEST(RecordingFormatTest, HeaderNamesTheStreamOfItsEvents) {
  struct Case {
    // This text is spliced into the line as raw JSON, so it can be a string, true or null.
    const char* stream;  // the member as written; null: none
    HeaderResult result;
    Stream read;
  };
  // Only the exact lowercase names are known. A different case, an empty string or a value that is
  // not a string is refused.
  const Case cases[] = {
      {nullptr, HeaderResult::kOk, Stream::kBase},
      {"\"base\"", HeaderResult::kOk, Stream::kBase},
      {"\"extended\"", HeaderResult::kOk, Stream::kExtended},
      {"\"Extended\"", HeaderResult::kUnknownStream, Stream::kBase},
      {"\"\"", HeaderResult::kUnknownStream, Stream::kBase},
      {"true", HeaderResult::kUnknownStream, Stream::kBase},
      {"null", HeaderResult::kUnknownStream, Stream::kBase},
  };
  for (const Case& c : cases) {
    std::string line =
        "{\"format\":\"ostrel-controller-recording\",\"version\":1,"
        "\"start\":\"t\",\"os\":\"Windows 11\"";
    if (c.stream != nullptr) line += std::string(",\"stream\":") + c.stream;
    line += "}";
    Header header;
    // Starting from kExtended shows that a header with no stream member sets kBase rather than
    // leaving the field as it was.
    header.stream = Stream::kExtended;  // whatever came before is not kept
    std::string error;
    ASSERT_EQ(ReadHeader(line, &header, &error), c.result) << line;
    if (c.result == HeaderResult::kOk) {
      EXPECT_EQ(header.stream, c.read) << line;
      // Written again, the header names its stream.
      EXPECT_NE(HeaderLine(header).find(std::string("\"stream\":\"") +
                                        StreamName(c.read) + "\""),
                std::string::npos)
          << line;
    } else {
      // The message quotes the member as written, for example unknown stream "Extended" or unknown
      // stream null. c.stream is never null here, because the case without a stream member reads
      // successfully.
      EXPECT_NE(error.find(std::string("unknown stream ") + c.stream),
                std::string::npos)
          << error;
    }
  }
}

TEST(RecordingFormatTest, MalformedRecordsAreRefusedWithTheReason) {
  struct Case {
    const char* line;
    // Matched as a substring, so a message may carry more context around it.
    const char* reason;  // a part of the message
  };
  // Some cases check arithmetic. With sizeHid 2 and count 2, four bytes are needed but "010203"
  // holds three. sizeHid 0 and count 0 are refused even though zero bytes would fill them. 65536
  // times 65536 is 2^32, which wraps to 0 in 32 bits and would wrongly match the empty reports.
  // 9223372036854775808 is 2^63, one past the int64 maximum, and 4294967296 is one past the 32-bit
  // device range. The leftTrigger case puts the bad call second to show that the message names the
  // call's index, 1.
  const Case cases[] = {
      {"{\"type\":\"packet\",\"us\":1,\"device\":0,\"sizeHid\":2,",
       "malformed line"},
      {"[1,2]", "not an object"},
      {"{\"type\":\"wobble\"}", "unknown record type \"wobble\""},
      {"{\"us\":1}", "no \"type\""},
      // Packet bytes must fill count reports of sizeHid bytes exactly.
      {"{\"type\":\"packet\",\"us\":1,\"device\":0,\"sizeHid\":2,\"count\":2,"
       "\"reports\":\"010203\"}",
       "does not hold"},
      {"{\"type\":\"packet\",\"us\":1,\"device\":0,\"sizeHid\":0,\"count\":0,"
       "\"reports\":\"\"}",
       "does not hold"},
      {"{\"type\":\"packet\",\"us\":1,\"device\":0,\"sizeHid\":1,\"count\":1,"
       "\"reports\":\"0g\"}",
       "not a hex digit"},
      {"{\"type\":\"packet\",\"us\":1,\"device\":0,\"sizeHid\":1,\"count\":1,"
       "\"reports\":\"012\"}",
       "not hex bytes"},
      // sizeHid * count overflows 32 bits; it must not wrap to a match.
      {"{\"type\":\"packet\",\"us\":1,\"device\":0,\"sizeHid\":65536,"
       "\"count\":65536,\"reports\":\"\"}",
       "does not hold"},
      {"{\"type\":\"packet\",\"us\":-1,\"device\":0,\"sizeHid\":1,\"count\":1,"
       "\"reports\":\"00\"}",
       "\"us\" is not a whole number"},
      {"{\"type\":\"removal\",\"us\":1,\"device\":4294967296}",
       "\"device\" is not a whole number"},
      {"{\"type\":\"removal\",\"us\":1.5,\"device\":0}",
       "\"us\" is not a whole number"},
      // Whole numbers only, read exactly: no fraction or exponent, and
      // nothing beyond int64.
      {"{\"type\":\"removal\",\"us\":1.0,\"device\":0}",
       "\"us\" is not a whole number"},
      {"{\"type\":\"removal\",\"us\":1e3,\"device\":0}",
       "\"us\" is not a whole number"},
      {"{\"type\":\"removal\",\"us\":9223372036854775808,\"device\":0}",
       "\"us\" is not a whole number"},
      {"{\"type\":\"device\",\"device\":0,\"vendorId\":1,\"productId\":1,"
       "\"versionNumber\":1,\"usagePage\":1,\"usage\":5,\"preparsedData\":"
       "\"00\",\"caps\":{\"UsagePage\":9223372036854775808},\"valueCaps\":[],"
       "\"buttonCaps\":[]}",
       "\"caps\" \"UsagePage\" is not a whole number"},
      {"{\"type\":\"removal\",\"us\":1,\"device\":0,\"x\":[[[[[[[[[[[[[["
       "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]"
       "]"
       "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}",
       "nesting too deep"},
      {"{\"type\":\"removal\",\"us\":1,\"device\":\"0\"}",
       "\"device\" is not a number"},
      {"{\"type\":\"event\",\"event\":[1]}", "\"event\" is not an object"},
      {"{\"type\":\"removal\",\"us\":1,\"device\":0,\"device\":1}",
       "repeated member name"},
      {"{\"type\":\"device\",\"device\":0,\"vendorId\":1,\"productId\":1,"
       "\"versionNumber\":1,\"usagePage\":1,\"usage\":5,\"preparsedData\":"
       "\"00\",\"caps\":{\"UsagePage\":1.5},\"valueCaps\":[],\"buttonCaps\":[]"
       "}",
       "\"caps\" \"UsagePage\" is not a whole number"},
      {"{\"type\":\"device\",\"device\":0,\"vendorId\":1,\"productId\":1,"
       "\"versionNumber\":1,\"usagePage\":1,\"usage\":5,\"preparsedData\":"
       "\"00\",\"caps\":{},\"valueCaps\":[7],\"buttonCaps\":[]}",
       "\"valueCaps\" 0 is not an object"},
      {"{\"type\":\"device\",\"device\":0,\"vendorId\":1,\"productId\":1,"
       "\"versionNumber\":1,\"usagePage\":1,\"usage\":5,\"preparsedData\":"
       "\"00\",\"caps\":{},\"valueCaps\":[],\"buttonCaps\":[],"
       "\"xinputCollection\":1}",
       "\"xinputCollection\" is not true or false"},
      // XInput calls: a list of objects, each value in its field's range, a
      // state only with a call that succeeded, at most four per report.
      {"{\"type\":\"packet\",\"us\":1,\"device\":0,\"sizeHid\":1,\"count\":1,"
       "\"reports\":\"00\",\"xinput\":{}}",
       "\"xinput\" is not a list"},
      {"{\"type\":\"packet\",\"us\":1,\"device\":0,\"sizeHid\":1,\"count\":1,"
       "\"reports\":\"00\",\"xinput\":[0]}",
       "\"xinput\" 0: not an object"},
      {"{\"type\":\"packet\",\"us\":1,\"device\":0,\"sizeHid\":1,\"count\":1,"
       "\"reports\":\"00\",\"xinput\":[{\"slot\":0}]}",
       "\"xinput\" 0: no \"result\""},
      {"{\"type\":\"packet\",\"us\":1,\"device\":0,\"sizeHid\":1,\"count\":1,"
       "\"reports\":\"00\",\"xinput\":[{\"slot\":0,\"result\":0}]}",
       "\"xinput\" 0: no \"packet\""},
      {"{\"type\":\"packet\",\"us\":1,\"device\":0,\"sizeHid\":1,\"count\":1,"
       "\"reports\":\"00\",\"xinput\":[{\"slot\":1,\"result\":1167},"
       "{\"slot\":0,\"result\":0,\"packet\":1,\"buttons\":0,"
       "\"leftTrigger\":256,\"rightTrigger\":0,\"thumbLX\":0,\"thumbLY\":0,"
       "\"thumbRX\":0,\"thumbRY\":0}]}",
       "\"xinput\" 1: \"leftTrigger\" is not a whole number from 0 to 255"},
      {"{\"type\":\"packet\",\"us\":1,\"device\":0,\"sizeHid\":1,\"count\":1,"
       "\"reports\":\"00\",\"xinput\":[{\"slot\":0,\"result\":0,\"packet\":1,"
       "\"buttons\":0,\"leftTrigger\":0,\"rightTrigger\":0,\"thumbLX\":0,"
       "\"thumbLY\":-32769,\"thumbRX\":0,\"thumbRY\":0}]}",
       "\"thumbLY\" is not a whole number from -32768 to 32767"},
      {"{\"type\":\"packet\",\"us\":1,\"device\":0,\"sizeHid\":1,\"count\":1,"
       "\"reports\":\"00\",\"xinput\":[{\"slot\":0,\"result\":1167,"
       "\"leftTrigger\":9}]}",
       "a call that failed holds a state (\"leftTrigger\")"},
      {"{\"type\":\"packet\",\"us\":1,\"device\":0,\"sizeHid\":1,\"count\":1,"
       "\"reports\":\"00\",\"xinput\":[{\"slot\":0,\"result\":1167},"
       "{\"slot\":1,\"result\":1167},{\"slot\":2,\"result\":1167},"
       "{\"slot\":3,\"result\":1167},{\"slot\":0,\"result\":1167}]}",
       "more than 4 calls per report"},
  };
  for (const Case& c : cases) {
    Record record;
    std::string error;
    // Every line must be refused, and the reason must appear in the error text.
    EXPECT_FALSE(ReadRecord(c.line, &record, &error)) << c.line;
    EXPECT_NE(error.find(c.reason), std::string::npos)
        << c.line << " gave: " << error;
  }
}

// Lines are split on "\n" and a "\r" before it is dropped. Text after the last newline is not
// returned as a line; cut_line gives its 1-based number instead. For example, "a\nb\n{..." yields
// lines a and b with cut_line 3. Empty text yields no lines, and "\n\n" yields two empty lines.
TEST(RecordingFormatTest, TextAfterTheLastNewlineIsACutLine) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
    int cut_line;
  };
  const Case cases[] = {
      {"", {}, 0},
      {"a\nb\n", {"a", "b"}, 0},
      {"a\r\nb\n", {"a", "b"}, 0},
      {"a\nb\n{\"type\":\"pa", {"a", "b"}, 3},
      // A whole record without its newline was still cut: the recorder
      // ends every line.
      {"a\n{}", {"a"}, 2},
      {"\n\n", {"", ""}, 0},
  };
  for (const Case& c : cases) {
    const Lines lines = SplitLines(c.text);
    EXPECT_EQ(lines.lines, c.lines) << c.text;
    EXPECT_EQ(lines.cut_line, c.cut_line) << c.text;
  }
}

// FirstDifference returns an empty string for equal readings. Otherwise it names the section, the
// entry index for lists, the key, and both values. A key missing on one side shows as "not
// recorded" or "not read", and lists of different lengths report their entry counts.
TEST(RecordingFormatTest, FirstDifferenceNamesTheField) {
  const ParserReading recorded = SampleReading();
  EXPECT_EQ(FirstDifference(recorded, recorded), "");
  struct Case {
    // Each lambda captures nothing, so it converts to this plain function pointer.
    void (*change)(ParserReading*);
    const char* difference;
  };
  const Case cases[] = {
      {[](ParserReading* r) { r->caps["InputReportByteLength"] = 48; },
       "caps InputReportByteLength: recorded 49, here 48"},
      {[](ParserReading* r) { r->value_caps[1]["LogicalMin"] = 0; },
       "valueCaps 1 LogicalMin: recorded -127, here 0"},
      {[](ParserReading* r) { r->value_caps.pop_back(); },
       "valueCaps: recorded 2 entries, here 1"},
      {[](ParserReading* r) { r->button_caps[0].erase("UsageMax"); },
       "buttonCaps 0 UsageMax: recorded 13, here not read"},
      {[](ParserReading* r) { r->caps["Usage"] = 5; },
       "caps Usage: not recorded, here 5"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so exactly one change separates it from the recorded
    // reading.
    ParserReading here = recorded;
    c.change(&here);
    EXPECT_EQ(FirstDifference(recorded, here), c.difference);
    // operator!= must agree with FirstDifference that the readings differ.
    EXPECT_TRUE(recorded != here);
  }
}

}  // namespace
}  // namespace recording
