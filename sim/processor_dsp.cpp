// Group 1: the audio parameters, the room calibration and the input channels.
#include <algorithm>

#include "sim/processor_model.h"

namespace sim {

namespace {

constexpr std::size_t kMaxValues = kMaxReplyValues;

// Reads the high byte first: 0x01, 0x2C is 300. There is no bounds check, so the caller must have
// made sure that p holds at + 2 bytes.
std::uint16_t U16(const std::vector<std::uint8_t>& p, std::size_t at) {
    return static_cast<std::uint16_t>((p[at] << 8) | p[at + 1]);
}

// Writes the low 16 bits, high byte first; anything above them is dropped.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Keeps the low eight bits, so a negative value goes out in two's complement: -3 becomes 0xFD.
std::uint8_t Byte(int v) { return static_cast<std::uint8_t>(v); }

// Puts the sub-command and kOpData ahead of the values, as the head of a query's answer. Range
// queries have already been cut to whole entries by Fit; the resize here bounds answers that did
// not go through it, such as echoed arguments.
Reply Data(const ReceivedFrame& f, std::vector<std::uint8_t> values) {
    if (values.size() > kMaxValues) values.resize(kMaxValues);
    Reply r{f.group, {f.subCommand, kOpData}};
    r.body.reserve(r.body.size() + values.size());
    r.body.insert(r.body.end(), values.begin(), values.end());
    return r;
}

// Scene, source, first and last channel: the head of every range command.
struct Range {
    std::uint8_t scene = 0, source = 0, x = 0, y = 0;
    // Both ends belong to the range, so 2 to 5 counts 4. A reversed range counts 0, which makes
    // the loops over it do nothing instead of failing.
    int Count() const { return y >= x ? y - x + 1 : 0; }
};

// Leaves r untouched when the payload is too short, so callers must test the result before they
// use r.
bool ParseRange(const std::vector<std::uint8_t>& p, Range& r) {
    if (p.size() < 4) return false;
    r = {p[0], p[1], p[2], p[3]};
    return true;
}

// How many entries of `entrySize` bytes fit a reply after `head` bytes of values.
int Fit(int wanted, std::size_t head, std::size_t entrySize) {
    // The division rounds down so that an entry is never split: 20 bytes of room hold three 6-byte
    // entries.
    const int room = static_cast<int>((kMaxValues - head) / entrySize);
    return std::min(wanted, room);
}

// Band bytes: frequency, Q integer part and hundredths, gain + 18 dB integer and tenths.
void PutBand(std::vector<std::uint8_t>& v, const EqBandState& b) {
    PutU16(v, b.freqHz);
    // A Q of 1.41 is held as 141 and goes out as 1 and 41.
    v.push_back(Byte(std::min(b.qHundredths / 100, 255)));
    v.push_back(Byte(b.qHundredths % 100));
    // The stored gain is offset by 18 dB to stay positive: +3.5 dB is held as 215 and goes out as
    // 21 and 5.
    v.push_back(Byte(std::min(b.gain18Tenths / 10, 255)));
    v.push_back(Byte(b.gain18Tenths % 10));
}

// The set form: frequency, Q integer part and tenths, gain + 18 dB integer and tenths.
EqBandState TakeBand(const std::vector<std::uint8_t>& p, std::size_t at) {
    EqBandState b;
    b.freqHz = U16(p, at);
    // The second byte counts tenths here but hundredths in PutBand. Bytes 1 and 4 are stored as
    // 140, and a later query answers 1 and 40, so a set and a query do not mirror each other byte
    // for byte.
    b.qHundredths = static_cast<std::uint16_t>(p[at + 2] * 100 + p[at + 3] * 10);
    b.gain18Tenths = static_cast<std::uint16_t>(p[at + 4] * 10 + p[at + 5]);
    return b;
}

void ResetBands(std::array<EqBandState, kEqBandCount>& bands) {
    // The factory bands are taken from output 0 of a fresh scene, whichever output is being reset.
    const SceneConfig fresh = FactorySceneConfig();
    bands = fresh.outputs[0].bands;
}

// Byte fields of an output, by the range sub-commands that carry them.
std::uint8_t OutputState::* OutputByteField(std::uint8_t sub) {
    switch (sub) {
        case 0x09: return &OutputState::mute;
        case 0x0A: return &OutputState::phase;
        case 0x0D: return &OutputState::type;
        case 0x12: return &OutputState::peqBypass;
        case 0x34: return &OutputState::solo;
        case 0x37: return &OutputState::hpfQMode;
        case 0x38: return &OutputState::lpfQMode;
        // HandleDsp applies the returned pointer without testing it. A code that reaches its
        // default branches must therefore have a case here; adding one to the range lists there
        // alone would dereference null.
        default: return nullptr;
    }
}

// The same contract as OutputByteField: callers pass only the three codes listed and use the
// pointer unchecked.
std::uint8_t InputState::* InputByteField(std::uint8_t sub) {
    switch (sub) {
        case 0x20: return &InputState::trim;
        case 0x21: return &InputState::mute;
        case 0x22: return &InputState::phase;
        default: return nullptr;
    }
}

LinkState SceneConfig::* LinkField(std::uint8_t sub) {
    switch (sub) {
        case 0x0E: return &SceneConfig::link;
        case 0x30: return &SceneConfig::trimLink;
        // Stands for 0x31, the one other code that HandleDsp passes. A further link code needs its
        // own case, or it would share delayLink.
        default: return &SceneConfig::delayLink;
    }
}

// The calibration run the status polls walk through.
void BuildCalibrationScript(CalibrationState& cal) {
    cal.script.clear();
    cal.scriptPos = 0;
    const std::uint8_t steps[] = {kIrcStartTest, kIrcSpeakerStatusTest, kIrcLevelTest, kIrcDelayTest,
                                  kIrcTrimTest,  kIrcEqTest,            kIrcSpeakerRtaTest};
    std::uint8_t progress = 0;
    // Each step is stored with the progress shown while it runs, so the seven steps read 0, 10, up
    // to 60 and leave progress at 70 for the per-output steps below.
    for (std::uint8_t s : steps) {
        cal.script.push_back({s, 0, progress});
        progress = static_cast<std::uint8_t>(progress + 10);
        // A run set to fail stops after the level test: the steps read 0, 10 and 20, then the
        // failure at 30. No completion step follows, so the failure is the last thing a poll can
        // reach.
        if (cal.failRun && s == kIrcLevelTest) {
            cal.script.push_back({kIrcTestFail, 0, progress});
            return;
        }
    }
    for (std::uint8_t k = 0; k < kOutputCount; ++k) {
        // Bit k of the mask selects output k: mask 0x0005 adds steps for outputs 0 and 2. Both
        // steps of each output keep progress at 70, since the number of outputs varies.
        if (!(cal.channelMask & (1u << k))) continue;
        cal.script.push_back({kIrcSpeakerRtaUpdate, k, progress});
        cal.script.push_back({kIrcEqDataUpdate, k, progress});
    }
    cal.script.push_back({kIrcTestDataUpdate, 0, 90});
    // The last step must be one of the statuses that clear running in the 0x13 query, and both
    // choices are.
    cal.script.push_back({cal.exitRun ? kIrcTestExit : kIrcTestDone, 0, 100});
}

}  // namespace

// Answers one frame of this group. Queries and settings share sub-command codes and are told apart
// by opType; anything but kOpGet counts as a setting. A query collects its bytes in v and returns
// them through Data without consulting TakeReady. A setting is refused at once when TakeReady is
// false; otherwise its case works out ok from payload length, scene and indices before it writes,
// so a refused setting changes no field here. The payload is indexed directly, so a length test
// has to come before the first p[n].
CommandOutcome ProcessorModel::HandleDsp(const ReceivedFrame& f) {
    ProcessorState& s = mState;
    const auto& p = f.payload;
    const std::uint8_t sub = f.subCommand;
    CalibrationState& cal = s.calibration;

    if (f.opType == kOpGet) {
        std::vector<std::uint8_t> v;
        Range r;
        switch (sub) {
            case 0x00:
                // The count goes first so that the reader knows how many codes follow.
                v.push_back(Byte(static_cast<int>(s.sourceCodes.size())));
                v.insert(v.end(), s.sourceCodes.begin(), s.sourceCodes.end());
                break;
            case 0x01: v.push_back(s.sourceCode); break;
            // The device reports its levels in dB: the main level is 6 dB minus the value the
            // volume command carries, the trim (below) the negated attenuation it was sent.
            case 0x02: v.push_back(Byte(6 - s.mainVolume)); break;
            case 0x03: v.push_back(Byte(s.subVolume)); break;
            case 0x04: v.push_back(s.mainMute); break;
            case 0x05: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0D: case 0x12:
            case 0x34: case 0x37: case 0x38: case 0x3E: {
                // A payload too short to name a range gets a default outcome without a Data reply,
                // unlike an unknown scene, which is answered with zeros below.
                if (!ParseRange(p, r)) return {};
                const SceneConfig* c = SceneFor(r.scene);
                // Must equal the number of bytes the inner switch writes per channel, because Fit
                // and the zero fill both rely on it. 0x05 sends two filters of 1 + 2 + 1 bytes,
                // 0x07 sends 1 + 2, and 0x3E sends seven single bytes and two 16-bit values, 11 in
                // all.
                std::size_t size = 1;
                if (sub == 0x05) size = 8;
                else if (sub == 0x07) size = 3;
                else if (sub == 0x08) size = s.trimHundredths ? 2 : 1;
                else if (sub == 0x3E) size = 11;
                const int n = Fit(r.Count(), 4, size);
                // When not all channels fit, the last channel in the reply is lowered to the last
                // one sent, so head and entries agree. Starting at 2 with room for 3, the reply
                // says 2 to 4 and the rest can be asked for from 5.
                if (n < r.Count()) r.y = Byte(r.x + n - 1);
                v = {r.scene, r.source, r.x, r.y};
                for (int i = 0; i < n; ++i) {
                    const int ch = r.x + i;
                    if (!c || ch >= kOutputCount) {
                        // Zeros hold the place of a channel that does not exist, since the reader
                        // finds entry i by its position alone.
                        v.insert(v.end(), size, 0);
                        continue;
                    }
                    const OutputState& o = c->outputs[ch];
                    switch (sub) {
                        case 0x05:
                            v.push_back(o.hp.type);
                            PutU16(v, o.hp.freqHz);
                            v.push_back(o.hp.slope);
                            v.push_back(o.lp.type);
                            PutU16(v, o.lp.freqHz);
                            v.push_back(o.lp.slope);
                            break;
                        case 0x07:
                            // A delay of 12345 goes out as 12 and then 345 in two bytes. The whole
                            // part is capped at 255 to fit its byte.
                            v.push_back(Byte(static_cast<int>(std::min<std::uint32_t>(o.delayThousandths / 1000, 255))));
                            PutU16(v, o.delayThousandths % 1000);
                            break;
                        case 0x08:
                            if (s.trimHundredths) {
                                // Trims are stored negated, so an attenuation of 2.50 dB, held as
                                // -250, goes out as 2 and 50 here.
                                const int mag = -o.trimHundredths;
                                v.push_back(Byte(mag / 100));
                                v.push_back(Byte(mag % 100));
                            } else {
                                // The short form keeps the sign and drops the hundredths toward
                                // zero: -250 goes out as -2, the byte 0xFE.
                                v.push_back(Byte(o.trimHundredths / 100));
                            }
                            break;
                        case 0x0B:
                            // Only this code looks at the range's source; for the others it is
                            // just echoed in the head.
                            v.push_back(r.source < kSourceCount ? c->mix[r.source][ch] : 0);
                            break;
                        case 0x3E: {
                            const CompressorState& k = o.compressor;
                            v.insert(v.end(), {k.bypass, k.noise100, k.noiseTenths, k.ratio, k.ratioTenths, k.knee,
                                               k.kneeTenths});
                            PutU16(v, k.attack);
                            PutU16(v, k.release);
                            break;
                        }
                        default:
                            v.push_back(o.*OutputByteField(sub));
                            break;
                    }
                }
                break;
            }
            case 0x06:
            case 0x23: {
                // The head is scene, a byte that is only echoed, channel, first band and last
                // band.
                if (p.size() < 5) return {};
                std::uint8_t first = p[3], last = p[4];
                const int wanted = last >= first ? last - first + 1 : 0;
                const int n = Fit(wanted, 5, 6);
                if (n < wanted) last = Byte(first + n - 1);
                v = {p[0], p[1], p[2], first, last};
                const SceneConfig* c = SceneFor(p[0]);
                const int ch = p[2];
                // The two codes share one layout: 0x06 reads output bands and 0x23 input bands, so
                // the channel limit depends on the code.
                const bool valid = c && ch < (sub == 0x06 ? kOutputCount : kInputCount);
                for (int i = 0; i < n; ++i) {
                    const int band = first + i;
                    if (!valid || band >= kEqBandCount) {
                        PutBand(v, EqBandState{0, 0, 0});
                        continue;
                    }
                    PutBand(v, sub == 0x06 ? c->outputs[ch].bands[band] : c->inputs[ch].bands[band]);
                }
                break;
            }
            case 0x0E: case 0x30: case 0x31: {
                if (p.empty()) return {};
                const SceneConfig* c = SceneFor(p[0]);
                v.push_back(p[0]);
                if (!c) {
                    // An unknown scene gets zeros in place of the on byte and the pair bytes.
                    v.insert(v.end(), 5, 0);
                    break;
                }
                // Pairs lie flat in the array as from, to, from, to. The pair 2, 5 is sent as
                // 0x25, and places past pairCount are sent as 0.
                const LinkState& l = c->*LinkField(sub);
                v.push_back(l.on);
                // One byte per pair: the "from" output in the high half, the "to" output in the low.
                for (int k = 0; k < kOutputCount / 2; ++k)
                    v.push_back(k < l.pairCount ? Byte((l.pairs[2 * k] << 4) | (l.pairs[2 * k + 1] & 0x0F)) : 0);
                break;
            }
            case 0x0F: {
                if (p.empty()) return {};
                const SceneConfig* c = SceneFor(p[0]);
                v = {p[0], c ? c->lock : std::uint8_t{0}};
                break;
            }
            case 0x11:
                // Echoes the first argument, as no state is kept for this code; the setting of the
                // same number resets equalisers.
                v.push_back(p.empty() ? 0 : p[0]);
                break;
            case 0x13:  // calibration status; each poll moves a running calibration on
                // This query changes state: a run advances one script step per poll and not with
                // time. Once the last step has cleared running, further polls repeat the final
                // status.
                if (cal.running && cal.scriptPos < cal.script.size()) {
                    const auto& step = cal.script[cal.scriptPos++];
                    cal.status = step[0];
                    cal.output = step[1];
                    cal.progress = step[2];
                    // The reason is published only with the failing step; until then the poll
                    // reports the 0 that the start command stored.
                    if (cal.status == kIrcTestFail) cal.failReason = cal.failWith;
                    if (cal.status == kIrcTestDone || cal.status == kIrcTestFail || cal.status == kIrcTestExit)
                        cal.running = false;
                }
                v = {cal.status, cal.output, 0, cal.progress, cal.failReason};
                break;
            case 0x14: case 0x15: case 0x17: case 0x18: case 0x19: case 0x1B: {
                // The measured results belong to the calibration and not to a scene, so the head
                // is only the first and last output.
                if (p.size() < 2) return {};
                std::uint8_t x = p[0], y = p[1];
                const std::size_t size = sub == 0x14 ? 2 : 1;
                const int wanted = y >= x ? y - x + 1 : 0;
                const int n = Fit(wanted, 2, size);
                if (n < wanted) y = Byte(x + n - 1);
                v = {x, y};
                for (int i = 0; i < n; ++i) {
                    const int ch = x + i;
                    if (ch >= kOutputCount) {
                        v.insert(v.end(), size, 0);
                        continue;
                    }
                    switch (sub) {
                        case 0x14:
                            // A distance of 345 goes out as 3 and 45.
                            v.push_back(Byte(cal.distanceHundredths[ch] / 100));
                            v.push_back(Byte(cal.distanceHundredths[ch] % 100));
                            break;
                        case 0x15: v.push_back(cal.trim[ch]); break;
                        case 0x17: v.push_back(cal.speakerSize[ch]); break;
                        case 0x18: v.push_back(cal.speakerPhase[ch]); break;
                        case 0x19: v.push_back(cal.speakerLevel[ch]); break;
                        default: v.push_back(cal.noiseLevel[ch]); break;
                    }
                }
                break;
            }
            case 0x16:
            case 0x1A: {
                if (p.size() < 3) return {};
                const std::uint8_t ch = p[0];
                std::uint8_t first = p[1], last = p[2];
                // An equaliser band takes the six bytes of PutBand; a spectrum point takes five,
                // two for the whole frequency, one for its hundredths and two for the gain.
                const std::size_t size = sub == 0x16 ? 6 : 5;
                const int wanted = last >= first ? last - first + 1 : 0;
                const int n = Fit(wanted, 3, size);
                if (n < wanted) last = Byte(first + n - 1);
                v = {ch, first, last};
                for (int i = 0; i < n; ++i) {
                    const int k = first + i;
                    if (sub == 0x16) {
                        PutBand(v, ch < kOutputCount && k < kIrcEqBands ? cal.eq[ch][k] : EqBandState{0, 0, 0});
                    } else {
                        const IrcSpectrumPoint pt =
                            ch < kOutputCount && k < kIrcSpectrumPoints ? cal.spectrum[ch][k] : IrcSpectrumPoint{};
                        // A frequency held as 123456 goes out as 1234 in two bytes, then 56.
                        PutU16(v, pt.freqHundredths / 100);
                        v.push_back(Byte(static_cast<int>(pt.freqHundredths % 100)));
                        // Division and remainder both take the sign of the gain, so -350 goes out
                        // as -3 and -50, the bytes 0xFD and 0xCE. The reader has to add the two
                        // parts as signed numbers.
                        v.push_back(Byte(pt.gainHundredths / 100));  // both gain bytes signed
                        v.push_back(Byte(pt.gainHundredths % 100));
                    }
                }
                break;
            }
            case 0x20: case 0x21: case 0x22: {
                if (!ParseRange(p, r)) return {};
                const SceneConfig* c = SceneFor(r.scene);
                const int n = Fit(r.Count(), 4, 1);
                if (n < r.Count()) r.y = Byte(r.x + n - 1);
                v = {r.scene, r.source, r.x, r.y};
                for (int i = 0; i < n; ++i) {
                    const int ch = r.x + i;
                    v.push_back(c && ch < kInputCount ? c->inputs[ch].*InputByteField(sub) : 0);
                }
                break;
            }
            case 0x24: {
                if (p.size() < 5) return {};
                const SceneConfig* c = SceneFor(p[0]);
                // Source and input are fixed by the head; the range runs over the outputs.
                const std::uint8_t src = p[1], in = p[2], x = p[3];
                std::uint8_t y = p[4];
                const int wanted = y >= x ? y - x + 1 : 0;
                const int n = Fit(wanted, 5, 1);
                if (n < wanted) y = Byte(x + n - 1);
                v = {p[0], src, in, x, y};
                for (int i = 0; i < n; ++i) {
                    const int out = x + i;
                    const bool ok = c && src < kSourceCount && in < kInputCount && out < kOutputCount;
                    v.push_back(ok ? c->inputMixTrim[src][in][out] : 0);
                }
                break;
            }
            case 0x26: v.push_back(Byte(s.inputThreshold)); break;
            case 0x27: {
                if (p.size() < 2) return {};
                std::uint8_t x = p[0], y = p[1];
                const int wanted = y >= x ? y - x + 1 : 0;
                const int n = Fit(wanted, 2, 2);
                if (n < wanted) y = Byte(x + n - 1);
                v = {x, y};
                for (int i = 0; i < n; ++i) {
                    const int ch = x + i;
                    // The level plus 100 dB, in tenths: integer part, then the tenths digit.
                    const int t = ch < kInputCount ? std::max(0, s.inputNoiseTenths[ch] + 1000) : 0;
                    // A noise level of -45.5 dB is held as -455, becomes 545 and goes out as 54
                    // and 5. Levels below -100 dB and channels past the last input give 0 and 0.
                    v.push_back(Byte(t / 10));
                    v.push_back(Byte(t % 10));
                }
                break;
            }
            case 0x32: PutU16(v, s.remoteChannel); break;
            case 0x35: v.push_back(s.speakerConfig); break;
            case 0x36: {
                if (p.size() < 2) return {};
                const SceneConfig* c = SceneFor(p[0]);
                v = {p[0], p[1], c && p[1] < kSourceCount ? c->mixType[p[1]] : std::uint8_t{0}};
                break;
            }
            case 0x39: v.push_back(s.factoryPreset); break;
            case 0x3A: v.push_back(s.setupMode); break;
            // Reads the live scene, whereas the setting of the same code writes the scene named in
            // its payload.
            case 0x3B: v.push_back(s.live.autoOn); break;
            default:
                // Queries the processor keeps nothing for: their arguments come back.
                v = p;
                break;
        }
        return CommandOutcome{{Data(f, std::move(v))}, false};
    }

    // --- settings ---
    if (!TakeReady()) return AckOutcome(f, false);
    // Stays true for codes without a case, which are therefore acknowledged like a setting that
    // was carried out.
    bool ok = true;
    Range r;
    switch (sub) {
        case 0x01: ok = !p.empty(); if (ok) s.sourceCode = p[0]; break;
        // The byte is signed: 0xFA is stored as -6, and the query above then answers 6 - (-6) =
        // 12.
        case 0x02: ok = !p.empty(); if (ok) s.mainVolume = static_cast<std::int8_t>(p[0]); break;
        case 0x03: ok = !p.empty(); if (ok) s.subVolume = static_cast<std::int8_t>(p[0]); break;
        case 0x04: ok = !p.empty(); if (ok) s.mainMute = p[0]; break;
        case 0x05: {
            SceneConfig* c = p.size() >= 8 ? SceneFor(p[0]) : nullptr;
            // p[3] picks the filter, 2 for hp and 1 for lp. One command sets one filter, while the
            // query of this code returns both.
            ok = c && p[2] < kOutputCount && (p[3] == 1 || p[3] == 2);
            if (ok) {
                FilterState& fs = p[3] == 2 ? c->outputs[p[2]].hp : c->outputs[p[2]].lp;
                fs = FilterState{p[4], U16(p, 5), p[7]};
            }
            break;
        }
        case 0x06: {
            SceneConfig* c = p.size() >= 10 ? SceneFor(p[0]) : nullptr;
            // Sets a single band per command; the input form, 0x23, takes a range of them.
            ok = c && p[2] < kOutputCount && p[3] < kEqBandCount;
            if (ok) c->outputs[p[2]].bands[p[3]] = TakeBand(p, 4);
            break;
        }
        case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0D: case 0x12: case 0x34: case 0x37:
        case 0x38: {
            // The entry sizes match those of the query, including the two-byte trim while
            // s.trimHundredths is on.
            std::size_t size = 1;
            if (sub == 0x07) size = 3;
            else if (sub == 0x08 && s.trimHundredths) size = 2;
            SceneConfig* c = ParseRange(p, r) ? SceneFor(r.scene) : nullptr;
            // The whole length is tested once here, which is what lets the loop index p freely.
            // Three delays need 4 + 3 * 3 = 13 bytes. A reversed range needs only its head,
            // changes nothing and is still acknowledged as good.
            ok = c && p.size() >= 4 + size * static_cast<std::size_t>(r.Count()) &&
                 (sub != 0x0B || r.source < kSourceCount);
            if (!ok) break;
            for (int i = 0; i < r.Count(); ++i) {
                const int ch = r.x + i;
                // A channel past the last output is passed over without failing the command. Its
                // bytes still count, because the position comes from i and not from the channels
                // stored.
                if (ch >= kOutputCount) continue;
                const std::size_t at = 4 + size * static_cast<std::size_t>(i);
                OutputState& o = c->outputs[ch];
                switch (sub) {
                    // Undoes the split made by the query: 12 and 345 become 12345.
                    case 0x07: o.delayThousandths = p[at] * 1000u + U16(p, at + 1); break;
                    case 0x08:
                        // The command carries an attenuation, so the sign is turned: 2 and 50 are
                        // stored as -250. The one-byte form is signed, so 0xFE, which is -2, is
                        // stored as +200.
                        o.trimHundredths = s.trimHundredths
                                               ? static_cast<std::int16_t>(-(p[at] * 100 + p[at + 1]))
                                               : static_cast<std::int16_t>(-static_cast<std::int8_t>(p[at]) * 100);
                        break;
                    case 0x0B: c->mix[r.source][ch] = p[at]; break;
                    default: o.*OutputByteField(sub) = p[at]; break;
                }
            }
            break;
        }
        case 0x0C: {
            SceneConfig* c = p.size() >= 3 ? SceneFor(p[0]) : nullptr;
            ok = c && p[2] < kOutputCount;
            // Takes everything after the three head bytes, so the length is the sender's choice
            // and a bare head empties the list.
            if (ok) c->outputs[p[2]].remap.assign(p.begin() + 3, p.end());
            break;
        }
        case 0x0E: case 0x30: case 0x31: {
            SceneConfig* c = p.size() >= 3 ? SceneFor(p[0]) : nullptr;
            // At most four pairs, which limits the copy below to eight bytes; two pairs need 3 + 2
            // * 2 = 7 bytes of payload.
            ok = c && p[2] <= 4 && p.size() >= 3u + 2u * p[2];
            if (ok) {
                LinkState& l = c->*LinkField(sub);
                // Cleared first so that pairs of a longer earlier list do not linger behind the
                // new count.
                l = LinkState{};
                l.on = p[1];
                l.pairCount = p[2];
                std::copy(p.begin() + 3, p.begin() + 3 + 2 * p[2], l.pairs.begin());
            }
            break;
        }
        case 0x0F: {
            SceneConfig* c = p.size() >= 2 ? SceneFor(p[0]) : nullptr;
            ok = c != nullptr;
            if (ok) c->lock = p[1];
            break;
        }
        case 0x10: {
            SceneConfig* c = p.size() >= 3 ? SceneFor(p[0]) : nullptr;
            ok = c != nullptr;
            if (ok) c->allBypass = p[2];
            break;
        }
        case 0x11: {  // equaliser reset of the listed outputs
            SceneConfig* c = p.size() >= 3 ? SceneFor(p[0]) : nullptr;
            // p[2] is the number of outputs listed from p[3] on, not a range as in the other
            // commands.
            ok = c && p.size() >= 3u + p[2];
            if (ok)
                for (std::size_t i = 0; i < p[2]; ++i) {
                    const std::uint8_t ch = p[3 + i];
                    if (ch >= kOutputCount) continue;
                    ResetBands(c->outputs[ch].bands);
                    // The reset also changes the bypass byte, so a 0x12 query reads 1 afterwards.
                    c->outputs[ch].peqBypass = 1;
                }
            break;
        }
        case 0x13: {  // calibration: 1 start, 0 stop, 2 apply, 3 cancel
            ok = p.size() >= 4 && p[0] <= 3;
            if (!ok) break;
            cal.lastCommand = p[0];
            if (p[0] == 1) {
                // The mask must be stored before BuildCalibrationScript runs, as the script gets
                // its per-output steps from it. Rebuilding also rewinds the position, so a start
                // during a run begins again from the first step.
                cal.channelMask = U16(p, 1);
                cal.eqMode = p[3];
                cal.running = true;
                cal.failReason = 0;
                BuildCalibrationScript(cal);
                cal.status = kIrcStartTest;
                cal.progress = 0;
            } else {
                // Stop, apply and cancel all end the run with the same status; only apply touches
                // the equaliser.
                if (p[0] == 2) {
                    // The correction equaliser goes into the first bands of the measured outputs.
                    for (int k = 0; k < kOutputCount; ++k)
                        if (cal.channelMask & (1u << k))
                            for (int b = 0; b < kIrcEqBands; ++b) {
                                EqBandState band = cal.eq[k][b];
                                // Cuts Q down to whole tenths, the precision of the set form: 141
                                // becomes 140.
                                band.qHundredths = static_cast<std::uint16_t>(band.qHundredths / 10 * 10);
                                // Goes to the live scene, since this command names no scene.
                                s.live.outputs[k].bands[b] = band;
                            }
                }
                // With running off, polls stop advancing the script and keep reporting the status
                // set here.
                cal.running = false;
                cal.status = kIrcTestExit;
            }
            break;
        }
        case 0x1D: ok = !p.empty(); if (ok) cal.testMic = p[0]; break;
        case 0x1E: ok = !p.empty(); if (ok) cal.testModule = p[0]; break;
        case 0x20: case 0x21: case 0x22: {
            SceneConfig* c = ParseRange(p, r) ? SceneFor(r.scene) : nullptr;
            // One byte per input follows the four-byte head; inputs past the last one are skipped
            // but must still be present.
            ok = c && p.size() >= 4u + static_cast<std::size_t>(r.Count());
            if (ok)
                for (int i = 0; i < r.Count(); ++i)
                    if (r.x + i < kInputCount) c->inputs[r.x + i].*InputByteField(sub) = p[4 + i];
            break;
        }
        case 0x23: {
            SceneConfig* c = p.size() >= 5 ? SceneFor(p[0]) : nullptr;
            // Bands p[3] to p[4], six bytes each, so three bands need 5 + 18 = 23 bytes. The
            // length is tested again because c alone does not guard these reads.
            const int n = p.size() >= 5 && p[4] >= p[3] ? p[4] - p[3] + 1 : 0;
            ok = c && p[2] < kInputCount && p.size() >= 5u + 6u * static_cast<std::size_t>(n);
            if (ok)
                for (int i = 0; i < n; ++i)
                    if (p[3] + i < kEqBandCount) c->inputs[p[2]].bands[p[3] + i] = TakeBand(p, 5 + 6 * i);
            break;
        }
        case 0x24: case 0x28: {
            // 0x24: scene, source, input, outputs x..y, one level per output;
            // 0x28: scene, source, inputs x..y, output, one level per input.
            SceneConfig* c = p.size() >= 5 ? SceneFor(p[0]) : nullptr;
            // x and y are read before ok is known, hence the length tests. A short payload leaves
            // c null, so the zeros used in that case never lead to a write.
            const std::uint8_t x = sub == 0x24 ? p.size() >= 5 ? p[3] : 0 : p.size() >= 5 ? p[2] : 0;
            const std::uint8_t y = sub == 0x24 ? p.size() >= 5 ? p[4] : 0 : p.size() >= 5 ? p[3] : 0;
            const int n = y >= x ? y - x + 1 : 0;
            ok = c && p[1] < kSourceCount && p.size() >= 5u + static_cast<std::size_t>(n);
            if (!ok) break;
            for (int i = 0; i < n; ++i) {
                // One index stays fixed while the other runs along the range, so both codes fill
                // the same table, one by row and one by column.
                const int in = sub == 0x24 ? p[2] : x + i;
                const int out = sub == 0x24 ? x + i : p[4];
                if (in < kInputCount && out < kOutputCount) c->inputMixTrim[p[1]][in][out] = p[5 + i];
            }
            break;
        }
        case 0x26: ok = !p.empty(); if (ok) s.inputThreshold = static_cast<std::int8_t>(p[0]); break;
        case 0x32: ok = p.size() >= 2; if (ok) s.remoteChannel = U16(p, 0); break;
        case 0x33: ok = !p.empty(); if (ok) s.value33 = p[0]; break;
        case 0x35: ok = !p.empty(); if (ok) s.speakerConfig = p[0]; break;
        case 0x36: {
            SceneConfig* c = p.size() >= 3 ? SceneFor(p[0]) : nullptr;
            ok = c && p[1] < kSourceCount;
            if (ok) c->mixType[p[1]] = p[2];
            break;
        }
        case 0x39: ok = !p.empty(); if (ok) s.factoryPreset = p[0]; break;
        case 0x3A: ok = !p.empty(); if (ok) s.setupMode = p[0]; break;
        case 0x3B: {
            SceneConfig* c = p.size() >= 2 ? SceneFor(p[0]) : nullptr;
            ok = c != nullptr;
            // Lands in the named scene; the query sees it only when that is the live one.
            if (ok) c->autoOn = p[1];
            break;
        }
        case 0x3C: {
            SceneConfig* c = p.size() >= 2 ? SceneFor(p[0]) : nullptr;
            ok = c != nullptr;
            if (ok) c->value3C = p[1];
            break;
        }
        case 0x3D:
            // The first 52 bytes are kept and any further ones ignored; they go to the live scene.
            ok = p.size() >= 52;
            if (ok) std::copy(p.begin(), p.begin() + 52, s.live.customSound.begin());
            break;
        case 0x3E: {
            // Fourteen bytes: a three-byte head with the output last, seven single-byte fields and
            // two 16-bit times.
            SceneConfig* c = p.size() >= 14 ? SceneFor(p[0]) : nullptr;
            ok = c && p[2] < kOutputCount;
            if (ok)
                c->outputs[p[2]].compressor =
                    CompressorState{p[3], p[4], p[5], p[6], p[7], p[8], p[9], U16(p, 10), U16(p, 12)};
            break;
        }
        default:
            break;  // taken without effect
    }
    return AckOutcome(f, ok);
}

}  // namespace sim
