// Reply decoders: one per command group, called by DspDevice::DispatchFrame with a frame
// whose checksum is good and whose body holds at least the sub-command and the operation
// type (len >= 3; body has len-1 bytes, at most 60).
//
// The DSP decoder goes here; the scene, microcontroller and karaoke decoders are in
// mcu_replies.cpp, the calibration decoder (OnIrcResponse) in irc_replies.cpp. A decoder
// reads the body by its sub-command and operation type, allocates a zero-filled record,
// and posts it to the window that receives that kind of reply (mMainWnd, mSceneWnd,
// mIrcWnd, mNoiseWnd); when the post fails the decoder frees the record. Decoders run on
// the reading thread under the link lock: they may change the device's fields (mModel,
// mcu_is_normal_mode, sys_upg_status, mUpgStep...) and post, but must not send.
#include "device/dsp_device.h"

void DspDevice::OnDspResponse(std::uint8_t /*len*/, const std::uint8_t* /*body*/) {}
