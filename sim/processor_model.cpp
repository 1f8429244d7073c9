/*
 * Simulates the device side of a control protocol: a received frame goes in, and the replies plus
 * a restart flag come out as a CommandOutcome. Handle sends a frame by device mode first and by
 * group second, so the same subcommand can act differently in boot mode and in normal mode. The
 * handlers share mState, the settings and versions of the simulated device, and mLoader, which
 * follows an update from Enter through Start, Block and Finish. TakeReady lets a run of commands
 * be answered as not ready, and handlers call it after their payload checks and before they change
 * settings.
 */
#include "sim/processor_model.h"

#include <algorithm>

namespace sim {

namespace {

// Reads a big-endian value, so the bytes 0x01 0xF4 give 500. There is no bounds check: the caller
// has to make sure that at + 1 is still inside the vector.
std::uint16_t U16(const std::vector<std::uint8_t>& p, std::size_t at) {
    return static_cast<std::uint16_t>((p[at] << 8) | p[at + 1]);
}

// Appends the high byte first, the order U16 reads. Bits above the low 16 are dropped by the
// casts.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// The body is the subcommand, kOpData and then the values. The limit applies to the values alone,
// so the body can be two bytes longer than kMaxReplyValues; excess values are cut from the end
// without notice.
Reply Data(const ReceivedFrame& f, std::vector<std::uint8_t> values) {
    if (values.size() > kMaxReplyValues) values.resize(kMaxReplyValues);
    Reply r{f.group, {f.subCommand, kOpData}};
    r.body.reserve(r.body.size() + values.size());
    r.body.insert(r.body.end(), values.begin(), values.end());
    return r;
}

CommandOutcome One(Reply r) {
    CommandOutcome out;
    out.replies.push_back(std::move(r));
    return out;
}

}  // namespace

ProcessorModel::ProcessorModel() : mState(FactoryState()) {}

// Each call made while mNotReady is above zero uses up one refusal. With mNotReady at 2, two calls
// return false and the third returns true. Because the call has this side effect, callers put it
// last in their && chains: a malformed command is refused without consuming a count. Call it once
// per command.
bool ProcessorModel::TakeReady() {
    if (mNotReady > 0) {
        --mNotReady;
        return false;
    }
    return true;
}

// Extra bytes follow the code; the scene commands use them to echo the scene number. Unlike Data,
// nothing is cut to a maximum length here.
Reply ProcessorModel::Ack(const ReceivedFrame& f, std::uint8_t code, std::vector<std::uint8_t> extra) {
    Reply r{f.group, {f.subCommand, kOpAck, code}};
    r.body.reserve(r.body.size() + extra.size());
    r.body.insert(r.body.end(), extra.begin(), extra.end());
    return r;
}

CommandOutcome ProcessorModel::AckOutcome(const ReceivedFrame& f, bool ready, std::vector<std::uint8_t> extra) {
    return One(Ack(f, ready ? kAckReady : kAckNotReady, std::move(extra)));
}

// Scene 0 is the live configuration and stored scenes count from 1, so scene 1 is at index 0. The
// pointer leads into mState, so writes through it change the model directly; a number above
// kSceneCount gives nullptr.
SceneConfig* ProcessorModel::SceneFor(std::uint8_t scene) {
    if (scene == 0) return &mState.live;
    if (scene <= kSceneCount) return &mState.scenes[scene - 1];
    return nullptr;
}

// An operation other than set or get, or an unknown group, yields an empty outcome, meaning no
// reply and no restart. The mode test comes before the group switch so that ordinary settings are
// out of reach while the boot loader runs.
CommandOutcome ProcessorModel::Handle(const ReceivedFrame& f) {
    if (f.opType != kOpSet && f.opType != kOpGet) return {};
    if (mState.mode == DeviceMode::Boot) return HandleBootMode(f);
    switch (f.group) {
        case kGroupDsp: return HandleDsp(f);
        case kGroupScene: return HandleScene(f);
        case kGroupMcu: return HandleMcu(f);
        case kGroupKtv: return HandleKtv(f);
        default: return {};
    }
}

// In boot mode only the boot loader answers: the handshake, the update commands and the
// restart; everything else goes unanswered.
CommandOutcome ProcessorModel::HandleBootMode(const ReceivedFrame& f) {
    if (f.group == kGroupMcu) {
        switch (f.subCommand) {
            case 0x08:
                // The first byte tells the PC which program is answering: 0xF0 here, 0x00 for the
                // same handshake in normal mode.
                return One(Data(f, {0xF0, mState.model, mState.mcuMainVersion, mState.mcuSlaveVersion}));
            case 0x0C:
                if (f.opType == kOpGet) return One(Data(f, {mState.bootloaderVersion}));
                return {};
            case 0x1F:
                if (!f.payload.empty()) mState.pcConnected = f.payload[0] != 0;
                return {};
            // The device is already in its boot loader, so this only enters the loader again and
            // asks for no restart, unlike the same command in normal mode.
            case 0x01: {
                const bool ready = TakeReady();
                if (ready) mLoader.Enter(false);
                return AckOutcome(f, ready);
            }
            // The loader status has to be read before Reset is called on it. With status Failed
            // the restart still happens, but the mode stays Boot and the device comes back in its
            // boot loader; with another status it comes back in normal mode.
            case 0x8F: {
                const bool ready = TakeReady();
                CommandOutcome out = AckOutcome(f, ready);
                if (ready) {
                    // Only a complete firmware leaves the boot loader.
                    if (mLoader.Status() != LoaderStatus::Failed) mState.mode = DeviceMode::Normal;
                    mLoader.Reset();
                    out.restart = true;
                }
                return out;
            }
            default: break;
        }
    }
    // Reached by MCU subcommands not handled above and by frames of the other groups. HandleUpdate
    // gives an empty outcome for whatever is not an update command, which keeps the rest
    // unanswered.
    return HandleUpdate(f);
}

// Start, block and finish commands of the three update kinds.
CommandOutcome ProcessorModel::HandleUpdate(const ReceivedFrame& f) {
    if (f.opType != kOpSet) return {};
    UpdateKind kind = UpdateKind::None;
    enum { kStart, kBlock, kFinish } step;
    if (f.group == kGroupMcu && f.subCommand >= 0x02 && f.subCommand <= 0x04) {
        kind = UpdateKind::Mcu;
        step = f.subCommand == 0x02 ? kStart : f.subCommand == 0x03 ? kBlock : kFinish;
    } else if (f.group == kGroupMcu && f.subCommand >= 0xA1 && f.subCommand <= 0xA3) {
        kind = UpdateKind::Bootloader;
        step = f.subCommand == 0xA1 ? kStart : f.subCommand == 0xA2 ? kBlock : kFinish;
    } else if (f.group == kGroupScene && f.subCommand >= 0x03 && f.subCommand <= 0x05) {
        kind = UpdateKind::Flash;
        step = f.subCommand == 0x03 ? kStart : f.subCommand == 0x04 ? kBlock : kFinish;
    } else {
        return {};
    }
    // The MCU and DSP-flash images are taken by the boot loader only; the boot-loader image
    // by the running firmware.
    const bool inBoot = mState.mode == DeviceMode::Boot;
    // The two sides are equal exactly when kind and mode do not fit: a boot-loader image in boot
    // mode (true == true), or an MCU or flash image in normal mode (false == false). The refusal
    // happens before TakeReady and leaves the loader untouched; a finish command stays silent here
    // too.
    if ((kind == UpdateKind::Bootloader) == inBoot) {
        return step == kFinish ? CommandOutcome{} : AckOutcome(f, false);
    }

    switch (step) {
        case kStart: {
            std::array<std::uint8_t, 4> header{};
            for (std::size_t i = 0; i < 4 && i < f.payload.size(); ++i) header[i] = f.payload[i];
            // The order matters: a payload under four bytes is refused without using up a
            // not-ready count, and the loader is started only once the device is ready.
            const bool ok = f.payload.size() >= 4 && TakeReady() && mLoader.Start(kind, header);
            return AckOutcome(f, ok);
        }
        case kBlock: {
            // A busy boot loader says NOT_READY first and takes the block a moment later.
            CommandOutcome out;
            // Elsewhere a not-ready answer means that nothing was done. Here the block is still
            // processed, so one frame can produce two acknowledgements, and the second carries the
            // result.
            if (!TakeReady()) out.replies.push_back(Ack(f, kAckNotReady));
            bool ok = false;
            if (kind == UpdateKind::Flash) {
                // A flash block is a four-byte big-endian offset, a count byte and the data. The
                // offset bytes 00 01 02 00 give 66048. If the count says 32 but the payload has 15
                // bytes, have is 10, and the data is not passed on as a block.
                if (f.payload.size() >= 5) {
                    const std::uint32_t offset = (std::uint32_t{f.payload[0]} << 24) | (f.payload[1] << 16) |
                                                 (f.payload[2] << 8) | f.payload[3];
                    const std::size_t count = f.payload[4];
                    const std::size_t have = std::min(count, f.payload.size() - 5);
                    ok = have == count && mLoader.Block(kind, offset, f.payload.data() + 5, count);
                    if (have != count && mLoader.Status() == LoaderStatus::Receiving)
                        mLoader.Block(kind, offset, f.payload.data() + 5, 0);  // records and fails it
                }
            } else if (f.payload.size() >= 36) {
                const std::uint32_t offset = (std::uint32_t{f.payload[0]} << 24) | (f.payload[1] << 16) |
                                             (f.payload[2] << 8) | f.payload[3];
                ok = mLoader.Block(kind, offset, f.payload.data() + 4, 32);
            } else if (mLoader.Status() == LoaderStatus::Receiving) {
                mLoader.Block(kind, 0, f.payload.data(), 0);  // records and fails it
            }
            out.replies.push_back(Ack(f, ok ? kAckReady : kAckNotReady));
            return out;
        }
        case kFinish: {
            // The finish command gets no answer.
            CommandOutcome out;
            // Versions change only after the loader accepts the finish, so an update that fails
            // here keeps the old numbers. An MCU image also returns the device to normal mode and
            // restarts it; a boot-loader image needs neither, since the running firmware took it.
            if (!mLoader.Finish(kind)) return out;
            if (kind == UpdateKind::Mcu) {
                mState.mcuMainVersion = mNewMcuVersion[0];
                mState.mcuSlaveVersion = mNewMcuVersion[1];
                mState.mode = DeviceMode::Normal;
                mLoader.Reset();
                out.restart = true;
            } else if (kind == UpdateKind::Bootloader) {
                mState.bootloaderVersion = mNewBootloaderVersion;
                mLoader.Reset();
            } else {
                // The new DSP flash runs after the restart command.
                mState.flashVersion = mNewFlashVersion;
            }
            return out;
        }
    }
    return {};
}

CommandOutcome ProcessorModel::HandleMcu(const ReceivedFrame& f) {
    ProcessorState& s = mState;
    const auto& p = f.payload;
    // Tested before the split into get and set, so the handshake is answered for both.
    if (f.subCommand == 0x08)  // handshake
        return One(Data(f, {0x00, s.model, s.mcuMainVersion, s.mcuSlaveVersion}));
    if (f.opType == kOpGet) {
        switch (f.subCommand) {
            case 0x0B: return One(Data(f, {s.flashVersion[0], s.flashVersion[1], s.flashVersion[2], s.flashVersion[3]}));
            case 0x0C: return One(Data(f, {s.bootloaderVersion}));
            // Both texts go out with a length byte in front: a two-byte password and a three-byte
            // note make seven values, 2, the password, 3, the note. The set command takes the same
            // layout.
            case 0x0D: {
                std::vector<std::uint8_t> v{static_cast<std::uint8_t>(s.password.size())};
                v.insert(v.end(), s.password.begin(), s.password.end());
                v.push_back(static_cast<std::uint8_t>(s.passwordNote.size()));
                v.insert(v.end(), s.passwordNote.begin(), s.passwordNote.end());
                return One(Data(f, v));
            }
            case 0x41: {
                std::vector<std::uint8_t> v{static_cast<std::uint8_t>(s.mcu41Bytes.size())};
                v.insert(v.end(), s.mcu41Bytes.begin(), s.mcu41Bytes.end());
                return One(Data(f, v));
            }
            case 0x91: {
                std::vector<std::uint8_t> v;
                PutU16(v, s.powerOffDelayMs);
                return One(Data(f, v));
            }
            default: return {};
        }
    }
    switch (f.subCommand) {
        case 0x1F:  // the PC arrives or leaves; no answer
            if (!p.empty()) s.pcConnected = p[0] != 0;
            return {};
        case 0x01: {  // enter update mode: the processor restarts into its boot loader
            const bool ready = TakeReady();
            CommandOutcome out = AckOutcome(f, ready);
            if (ready) {
                s.mode = DeviceMode::Boot;
                mLoader.Enter(false);
                out.restart = true;
            }
            return out;
        }
        case 0xA0: {  // the running firmware updates the boot loader itself
            const bool ready = TakeReady();
            if (ready) mLoader.Enter(true);
            return AckOutcome(f, ready);
        }
        case 0x8F: {  // restart
            const bool ready = TakeReady();
            CommandOutcome out = AckOutcome(f, ready);
            out.restart = ready;
            return out;
        }
        case 0x90: {  // factory settings, then a restart
            const bool ready = TakeReady();
            CommandOutcome out = AckOutcome(f, ready);
            if (ready) {
                // Model, versions and trim belong to the device and not to the user's settings, so
                // they are carried over into the fresh state before it replaces the old one. A new
                // state field that must survive a factory reset has to be copied here as well. The
                // loader and the not-ready count are outside mState and stay as they are.
                ProcessorState fresh = FactoryState();
                fresh.model = s.model;
                fresh.mcuMainVersion = s.mcuMainVersion;
                fresh.mcuSlaveVersion = s.mcuSlaveVersion;
                fresh.flashVersion = s.flashVersion;
                fresh.bootloaderVersion = s.bootloaderVersion;
                fresh.trimHundredths = s.trimHundredths;
                s = fresh;
                out.restart = true;
            }
            return out;
        }
        case 0x91: {  // power-off delay
            const bool ready = p.size() >= 2 && TakeReady();
            if (ready) s.powerOffDelayMs = U16(p, 0);
            return AckOutcome(f, ready);
        }
        case 0x0D: {  // password and note
            // The checks run left to right, each making the next read possible: p[0] needs a
            // non-empty payload, and the note length at p[1 + p[0]] needs the second test. For
            // lengths 3 and 2, the note length is at index 4 and at least 7 bytes are required.
            bool ok = !p.empty() && p.size() >= 1u + p[0] + 1u && p.size() >= 2u + p[0] + p[1 + p[0]];
            ok = ok && TakeReady();
            if (ok) {
                const std::size_t n = p[0];
                const std::size_t m = p[1 + n];
                s.password.assign(p.begin() + 1, p.begin() + 1 + static_cast<std::ptrdiff_t>(n));
                s.passwordNote.assign(p.begin() + 2 + static_cast<std::ptrdiff_t>(n),
                                      p.begin() + 2 + static_cast<std::ptrdiff_t>(n + m));
            }
            return AckOutcome(f, ok);
        }
        default:
            // Update commands are picked out before the general answer. Other set subcommands
            // without a case are acknowledged but change nothing.
            if ((f.subCommand >= 0x02 && f.subCommand <= 0x04) || (f.subCommand >= 0xA1 && f.subCommand <= 0xA3))
                return HandleUpdate(f);
            return AckOutcome(f, TakeReady());
    }
}

CommandOutcome ProcessorModel::HandleScene(const ReceivedFrame& f) {
    ProcessorState& s = mState;
    const auto& p = f.payload;
    auto validScene = [](std::uint8_t scene) { return scene >= 1 && scene <= kSceneCount; };
    if (f.opType == kOpGet) {
        switch (f.subCommand) {
            case 0x0B: {
                if (p.empty()) return {};
                // The reply is the scene number and its name slot (all 0xFF for a number
                // out of range). The vector is sized once and the name copied into place:
                // GCC 12 at -O2 wrongly reports an out-of-bounds move (-Warray-bounds)
                // when a one-element vector is grown by an insert here.
                std::vector<std::uint8_t> v(1 + kSceneNameSize, 0xFF);
                v[0] = p[0];
                if (validScene(p[0])) {
                    const auto& name = s.sceneNames[p[0] - 1];
                    std::copy(name.begin(), name.end(), v.begin() + 1);
                }
                return One(Data(f, v));
            }
            case 0x0E: return One(Data(f, {s.currentScene}));
            // Bit k stands for scene k + 1: with scenes 1 and 3 stored the mask is 5, sent as 00
            // 05.
            case 0x0F: {
                std::uint32_t mask = 0;
                for (int k = 0; k < kSceneCount; ++k)
                    if (s.sceneStored[k]) mask |= 1u << k;
                std::vector<std::uint8_t> v;
                PutU16(v, mask);
                return One(Data(f, v));
            }
            case 0x0C: {  // a window of the scene's raw bytes; the processor keeps none
                if (p.size() < 4) return {};
                std::vector<std::uint8_t> v(p.begin(), p.begin() + 4);
                // Echoes the four request bytes and then sends as many zeros as the fourth byte
                // asks for, up to 53; a request for 60 gets 53.
                v.insert(v.end(), std::min<std::size_t>(p[3], 53), 0);
                return One(Data(f, v));
            }
            case 0x0D: return One(Data(f, {p.empty() ? std::uint8_t{0} : p[0], 0}));
            default: return {};
        }
    }
    switch (f.subCommand) {
        case 0x08: {  // save the live configuration (with the name given before) as scene n
            const std::uint8_t scene = p.empty() ? 0 : p[0];
            const bool ok = validScene(scene) && TakeReady();
            if (ok) {
                // A second byte other than zero skips the copy: the scene is marked as stored and
                // keeps the configuration its slot already had.
                if (p.size() < 2 || p[1] == 0) s.scenes[scene - 1] = s.live;
                s.sceneStored[scene - 1] = true;
            }
            return AckOutcome(f, ok, {scene});
        }
        case 0x09: {  // load: scene `from` into the live configuration (to = 0)
            const std::uint8_t from = p.size() >= 2 ? p[0] : 0xFF;
            const std::uint8_t to = p.size() >= 2 ? p[1] : 0xFF;
            // An erased scene cannot be loaded.
            const bool loads = validScene(from) && to == 0;
            const bool ok = p.size() >= 2 && from <= kSceneCount && (!loads || s.sceneStored[from - 1]) && TakeReady();
            if (ok && loads) {
                s.live = s.scenes[from - 1];
                s.currentScene = from;
            }
            return AckOutcome(f, ok, {from});
        }
        case 0x0A: {  // delete: the scene is erased, its name too
            const std::uint8_t scene = p.empty() ? 0 : p[0];
            const bool ok = validScene(scene) && TakeReady();
            // The live configuration and currentScene are left alone, so deleting the loaded scene
            // does not change what is active.
            if (ok) {
                s.scenes[scene - 1] = FactorySceneConfig();
                s.sceneStored[scene - 1] = false;
                s.sceneNames[scene - 1].fill(0xFF);
            }
            return AckOutcome(f, ok, {scene});
        }
        case 0x0B: {  // name: scene, length, bytes (a name slot holds 16)
            const std::uint8_t scene = p.empty() ? 0 : p[0];
            // The payload must hold all the bytes its length announces, even those that will not
            // fit. A length of 20 needs 22 bytes, of which the first 16 name bytes are kept. A
            // shorter name is padded with zeros, which differs from the 0xFF fill of an erased
            // slot.
            bool ok = validScene(scene) && p.size() >= 2 && p.size() >= 2u + p[1];
            ok = ok && TakeReady();
            if (ok) {
                auto& name = s.sceneNames[scene - 1];
                name.fill(0);
                const std::size_t n = std::min<std::size_t>(p[1], kSceneNameSize);
                std::copy(p.begin() + 2, p.begin() + 2 + static_cast<std::ptrdiff_t>(n), name.begin());
            }
            return AckOutcome(f, ok, {scene});
        }
        case 0x03:
        case 0x04:
        case 0x05:
            return HandleUpdate(f);
        default:
            return AckOutcome(f, TakeReady());
    }
}

CommandOutcome ProcessorModel::HandleKtv(const ReceivedFrame& f) {
    KaraokeState& k = mState.karaoke;
    const auto& p = f.payload;
    // Subcommands outside 1 to 10 have no value behind them: a set is acknowledged without effect,
    // a get is unanswered. The test also protects the table index below.
    if (f.subCommand < 1 || f.subCommand > 10) return f.opType == kOpSet ? AckOutcome(f, TakeReady()) : CommandOutcome{};
    // The position in the table is the subcommand minus one, so the order is part of the protocol.
    // The nullptr at subcommand 5 marks the echo delay, the one value sent as two bytes. The gains
    // are read and written as raw bytes, with no conversion or range check.
    std::uint8_t* byteValue[] = {&k.micVolume, &k.musicVolume, &k.howling, &k.echoLevel, nullptr,
                                 &k.reverbLevel, &k.reverbTime, &k.voiceChanger,
                                 reinterpret_cast<std::uint8_t*>(&k.bassGain),
                                 reinterpret_cast<std::uint8_t*>(&k.trebleGain)};
    std::uint8_t* value = byteValue[f.subCommand - 1];
    if (f.opType == kOpGet) {
        std::vector<std::uint8_t> v;
        if (value) v.push_back(*value);
        else PutU16(v, k.echoDelay);
        return One(Data(f, v));
    }
    // One payload byte is enough for the table values, two for the echo delay; extra bytes are
    // ignored. For example, subcommand 5 with 01 2C sets a delay of 300.
    const bool ok = p.size() >= (value ? 1u : 2u) && TakeReady();
    if (ok) {
        if (value) *value = p[0];
        else k.echoDelay = U16(p, 0);
    }
    return AckOutcome(f, ok);
}

}  // namespace sim
