// Group 1: the audio parameters, calibration and input channels.
#include "sim/processor_model.h"

namespace sim {

CommandOutcome ProcessorModel::HandleDsp(const ReceivedFrame& f) {
    if (f.opType == kOpSet) return AckOutcome(f, TakeReady());
    return {};
}

}  // namespace sim
