/*
 * Checks the frame format from both sides: byte streams go through the parser one byte at a time,
 * and built reports are compared byte by byte and fed back into that parser. A frame is AA 55, a
 * length L, a group, L - 1 body bytes and a checksum that brings the sum from L onwards to 0
 * modulo 256. The parser keeps nothing itself; its caller carries state, length, group and body
 * from byte to byte. The log mask does remember where it is, so one object has to see the stream
 * in order.
 */
#include "device/frame_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_hid.h"

namespace {

using testing_hid::Bytes;
using testing_hid::MakeFrame;

struct Found {
    std::uint8_t len;
    std::uint8_t group;
    Bytes body;
    // The memberwise comparison lets whole lists of frames be compared in one check.
    bool operator==(const Found&) const = default;
};

struct Outcome {
    std::vector<Found> frames;
    int badChecksum = 0;
    int overlong = 0;
    std::uint8_t endState = 0;
};

Outcome parse(const Bytes& stream) {
    Outcome out;
    // These variables are the parser's memory between bytes and must live outside the loop;
    // resetting them per byte would never complete a frame.
    std::uint8_t state = 0, len = 0, group = 0;
    std::uint8_t body[frame::kMaxBody] = {};
    for (std::uint8_t b : stream) {
        frame::StepResult r;
        state = frame::ParseFrameByte(state, b, len, group, body, r);
        if (r == frame::StepResult::Frame)
            out.frames.push_back({len, group, Bytes(body, body + (len > 0 ? len - 1 : 0))});
        // A step reports at most one result, so each bad or overlong frame is counted once, on the
        // byte that ends it.
        if (r == frame::StepResult::BadChecksum) ++out.badChecksum;
        if (r == frame::StepResult::Overlong) ++out.overlong;
    }
    out.endState = state;
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(FrameChecksum, MakesTheFrameSumToZero) {
    const std::uint8_t body[] = {0x00, 0x66};
    // 3 + 1 + 0x00 + 0x66 is 0x6A, and 0x100 - 0x6A gives 0x96.
    EXPECT_EQ(CalcFrameChecksum(3, 1, body), 0x96);
    // A length of 1 covers the group alone, so there is no body to read and the pointer may be
    // null.
    EXPECT_EQ(CalcFrameChecksum(1, 0, nullptr), 0xFF);
    EXPECT_EQ(CalcFrameChecksum(1, 0xFF, nullptr), 0x00);  // 1 + 0xFF is already 0 modulo 256
    const std::uint8_t ones[] = {0xFF, 0xFF, 0xFF};
    // The sum is 4 + 4 * 255 = 1024, a multiple of 256, so the checksum is 0 again after the cast.
    EXPECT_EQ(CalcFrameChecksum(4, 0xFF, ones), static_cast<std::uint8_t>(0x100 - ((4 + 4 * 0xFF) & 0xFF)));
}

TEST(FrameParser, CasesTable) {
    const Bytes valid = {0xAA, 0x55, 0x03, 0x01, 0x00, 0x66, 0x96};
    Bytes badBit = valid;
    badBit[6] ^= 0x01;
    // 60 bytes fill the body to its limit, so the byte placed after them in the cases is the one
    // that ends an overlong frame.
    Bytes zeros60(60, 0x00);
    Bytes maxBody(60, 0x11);
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Found> frames;
        int bad;
        int overlong;
    };
    const Found validFound{3, 1, {0x00, 0x66}};
    const std::vector<Case> cases = {
        {"empty", {}, {}, 0, 0},
        {"one valid frame", valid, {validFound}, 0, 0},
        {"stray bytes before the head are skipped", cat({{0x12, 0x55, 0x00}, valid}), {validFound}, 0, 0},
        {"bytes between AA and 55 are skipped", {0xAA, 0x12, 0x34, 0x55, 0x03, 0x01, 0x00, 0x66, 0x96},
         {validFound}, 0, 0},
        {"AA AA 55 still starts a frame", cat({{0xAA}, valid}), {validFound}, 0, 0},
        {"one wrong checksum bit costs only that frame", cat({badBit, valid}), {validFound}, 1, 0},
        {"L of 62 reads 60 body bytes, drops them with the next byte",
         cat({{0xAA, 0x55, 62, 0x01}, zeros60, {0x96}, valid}), {validFound}, 0, 1},
        {"L of 0 never completes",
         cat({{0xAA, 0x55, 0, 0x01}, zeros60, {0x00}, valid}), {validFound}, 0, 1},
        {"the byte that ends an overlong frame is not a new head",
         cat({{0xAA, 0x55, 62, 0x01}, zeros60, {0xAA}, {0x55, 0x03, 0x01, 0x00, 0x66, 0x96}}), {}, 0, 1},
        {"L of 61 carries 60 body bytes", MakeFrame(1, maxBody), {{61, 1, maxBody}}, 0, 0},
        {"L of 1 has no body", {0xAA, 0x55, 0x01, 0x01, 0xFE}, {{1, 1, {}}}, 0, 0},
        {"group 4 frames are parsed", MakeFrame(4, {0x01, 0xDD, 0x05}), {{4, 4, {0x01, 0xDD, 0x05}}}, 0, 0},
        {"two frames back to back", cat({MakeFrame(3, {0x08, 0xEE, 0x0A}), valid}),
         {{4, 3, {0x08, 0xEE, 0x0A}}, validFound}, 0, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh parser state, because parse sets it up anew.
        SCOPED_TRACE(c.name);
        Outcome out = parse(c.stream);
        EXPECT_EQ(out.frames, c.frames);
        EXPECT_EQ(out.badChecksum, c.bad);
        EXPECT_EQ(out.overlong, c.overlong);
    }
}

TEST(CtrlReport, WithoutPayload) {
    // Left uninitialised on purpose of the check at the end: the zeros behind the frame must be
    // written by BuildCtrlReport itself.
    std::uint8_t report[frame::kReportSize];
    ASSERT_TRUE(frame::BuildCtrlReport(report, 1, 0x00, 0x66, nullptr, 0));
    const Bytes head(report, report + 8);
    EXPECT_EQ(head, (Bytes{0x00, 0xAA, 0x55, 0x03, 0x01, 0x00, 0x66, 0x96}));
    for (std::size_t i = 8; i < frame::kReportSize; ++i) EXPECT_EQ(report[i], 0) << i;
}

TEST(CtrlReport, PayloadOfFiftySevenFillsTheReportAndMoreIsRefused) {
    Bytes payload(58, 0x01);
    std::uint8_t report[frame::kReportSize];
    // The filler shows whether a refused call has written into the report.
    std::fill(report, report + frame::kReportSize, 0x5A);
    EXPECT_FALSE(frame::BuildCtrlReport(report, 1, 0x06, 0xBB, payload.data(), 58));
    EXPECT_EQ(report[0], 0x5A);  // untouched
    ASSERT_TRUE(frame::BuildCtrlReport(report, 1, 0x06, 0xBB, payload.data(), 57));
    // L counts the group, the two command bytes and the payload: 3 + 57 = 60.
    EXPECT_EQ(report[3], 60);
    unsigned sum = 0;
    // The sum starts at L, behind the leading 0x00 and the two head bytes, which the checksum does
    // not cover.
    for (std::size_t i = 3; i < frame::kReportSize; ++i) sum += report[i];
    EXPECT_EQ(sum % 256, 0u);  // the checksum is the report's last byte
    // The frame in the report reads back through the parser.
    Outcome out = parse(Bytes(report + 1, report + frame::kReportSize));
    ASSERT_EQ(out.frames.size(), 1u);
    // The body is the two command bytes followed by the 57 payload bytes.
    EXPECT_EQ(out.frames[0].body.size(), 59u);
}

// The mask is passed by reference, so its position in the frame carries over to the next call.
std::string maskOf(frame::LogMask& mask, const Bytes& bytes) {
    std::string m;
    for (std::uint8_t b : bytes) m += mask.Mask(b) ? '*' : '.';
    return m;
}

TEST(LogMask, HidesThePasswordValuesEvenAcrossReports) {
    frame::LogMask mask;
    // Password reply: AA 55 L 03 0D DD <values> K; split after the first value.
    Bytes pwd = MakeFrame(3, {0x0D, 0xDD, 's', 'e', 'c'});
    // Six readable bytes, AA 55 06 03 0D DD, and then the first value hidden.
    EXPECT_EQ(maskOf(mask, Bytes(pwd.begin(), pwd.begin() + 7)), "......*");
    // The checksum is hidden as well, since it is computed from the values and would give away
    // their sum.
    EXPECT_EQ(maskOf(mask, Bytes(pwd.begin() + 7, pwd.end())), "***");  // two values and K
    // Other frames stay readable, also the same sub-command of another group.
    EXPECT_EQ(maskOf(mask, MakeFrame(1, {0x0D, 0xDD, 1, 2})), ".........");
    // The same group with another sub-command is readable, so the hiding ended with the password
    // frame.
    EXPECT_EQ(maskOf(mask, MakeFrame(3, {0x08, 0xEE, 0x0A})), "........");
}

}  // namespace
