// The processor behind the USB link: takes the frames the program sends and produces the
// reply frames, acting on its state (ProcessorState) and its boot loader (BootLoader).
// Not thread-safe: VirtualProcessor calls it under its lock.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/boot_loader.h"
#include "sim/processor_state.h"
#include "sim/sim_frames.h"

namespace sim {

struct Reply {
    std::uint8_t group;
    std::vector<std::uint8_t> body;  // sub-command, operation type, values
};

struct CommandOutcome {
    std::vector<Reply> replies;
    // The processor restarts once its replies have been read (at once when it has none):
    // it drops off the bus and comes back in the mode its state then holds.
    bool restart = false;
};

class ProcessorModel {
public:
    ProcessorModel();

    CommandOutcome Handle(const ReceivedFrame& frame);

    ProcessorState& State() { return mState; }
    BootLoader& Loader() { return mLoader; }

    // The next `count` acknowledgements say NOT_READY (the command is then not carried out;
    // an update block is taken a moment later, with a READY acknowledgement following).
    void SetNotReady(int count) { mNotReady = count < 0 ? 0 : count; }

    // The versions a successful update brings (the images themselves carry none the
    // processor could read).
    void SetUpdateVersions(std::uint8_t mcuMain, std::uint8_t mcuSlave, std::array<std::uint8_t, 4> flash,
                           std::uint8_t bootloader) {
        mNewMcuVersion = {mcuMain, mcuSlave};
        mNewFlashVersion = flash;
        mNewBootloaderVersion = bootloader;
    }

private:
    CommandOutcome HandleDsp(const ReceivedFrame& f);
    CommandOutcome HandleScene(const ReceivedFrame& f);
    CommandOutcome HandleMcu(const ReceivedFrame& f);
    CommandOutcome HandleKtv(const ReceivedFrame& f);
    CommandOutcome HandleBootMode(const ReceivedFrame& f);
    CommandOutcome HandleUpdate(const ReceivedFrame& f);

    // An acknowledgement of f: READY, or NOT_READY while injected (then returns false and
    // the caller does not carry the command out).
    bool TakeReady();
    static Reply Ack(const ReceivedFrame& f, std::uint8_t code, std::vector<std::uint8_t> extra = {});
    CommandOutcome AckOutcome(const ReceivedFrame& f, bool ready, std::vector<std::uint8_t> extra = {});

    SceneConfig* SceneFor(std::uint8_t scene);

    ProcessorState mState;
    BootLoader mLoader;
    int mNotReady = 0;
    std::array<std::uint8_t, 2> mNewMcuVersion{1, 6};
    std::array<std::uint8_t, 4> mNewFlashVersion{1, 6, 0, 0};
    std::uint8_t mNewBootloaderVersion = 2;
};

}  // namespace sim
