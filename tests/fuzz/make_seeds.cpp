// Writes the generated part of the seed corpora (scripts: tests/fuzz/make_corpus.sh):
//   receive_path    the virtual processor's replies to the program's read-back commands
//   firmware_image  valid MCU, DSP-flash and merged image files (tests/device/test_images.h)
//   upgrade_start   the same images under each update name
//   profile_file    scene and whole-device files from the program's own writers
// Usage: vl42_fuzz_seeds CORPUS_DIR (the folder holding one folder per target).
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/dsp_device.h"
#include "device/hid_backend.h"
#include "manager/profile.h"
#include "manager/profile_json.h"
#include "sim/virtual_processor.h"
#include "tests/device/test_images.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Missing folders on the way to the file are made first, so the corpus directory may start out
// empty. A seed of the same name is overwritten, since mode wb truncates it. create_directories
// throws on failure in this form, so that error does not come back as false.
bool Write(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may fail to reach the disk only at that point.
    return std::fclose(f) == 0 && ok;
}

// The first argument is taken by value and extended, so a prefix such as the option bytes can be
// used again for the next seed.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The virtual processor, with every input report it sends recorded.
class RecordingHid : public hid::Backend {
public:
    // Only a reference is kept, so the virtual processor must outlive this object;
    // ReceivePathSeeds declares it first for that reason.
    explicit RecordingHid(sim::VirtualProcessor& vp) : mVp(vp) {}
    // Hands over the reports recorded so far and leaves the record empty in one locked step. A
    // caller may ignore the result just to discard old reports.
    Bytes Take() {
        std::lock_guard lock(mMutex);
        Bytes out;
        out.swap(mReports);
        return out;
    }

    // The plain forwards pass arguments and results through unchanged, so the device handles are
    // the virtual processor's own. Only ReadTimeout also looks at the data.
    int Init() override { return mVp.Init(); }
    hid::Device* Open(unsigned short v, unsigned short p) override { return mVp.Open(v, p); }
    int GetManufacturerString(hid::Device* d, wchar_t* b, std::size_t n) override { return mVp.GetManufacturerString(d, b, n); }
    int GetProductString(hid::Device* d, wchar_t* b, std::size_t n) override { return mVp.GetProductString(d, b, n); }
    int GetSerialNumberString(hid::Device* d, wchar_t* b, std::size_t n) override { return mVp.GetSerialNumberString(d, b, n); }
    int GetIndexedString(hid::Device* d, int i, wchar_t* b, std::size_t n) override { return mVp.GetIndexedString(d, i, b, n); }
    int SetNonblocking(hid::Device* d, int n) override { return mVp.SetNonblocking(d, n); }
    int Write(hid::Device* d, const unsigned char* data, std::size_t n) override { return mVp.Write(d, data, n); }
    int ReadTimeout(hid::Device* d, unsigned char* data, std::size_t length, int ms) override {
        const int n = mVp.ReadTimeout(d, data, length, ms);
        // A result of zero or below brought no report, so nothing is recorded.
        if (n > 0) {
            std::lock_guard lock(mMutex);
            // A full 64 bytes are kept whatever n says, because the receive_path target cuts its
            // input into 64-byte reports and a shorter piece would shift all that follow. The
            // caller's buffer must therefore hold at least 64 bytes.
            mReports.insert(mReports.end(), data, data + 64);
        }
        return n;
    }
    const wchar_t* Error(hid::Device* d) override { return mVp.Error(d); }
    void Close(hid::Device* d) override { mVp.Close(d); }

private:
    sim::VirtualProcessor& mVp;
    std::mutex mMutex;
    Bytes mReports;
};

// Runs the read-back commands group by group on a DspDevice whose backend is the recorder, and
// writes one seed per group: the four option bytes, then the recorded reports. Three reports, for
// example, make a file of 4 + 3 * 64 = 196 bytes.
bool ReceivePathSeeds(const fs::path& dir) {
    sim::VirtualProcessor vp;
    RecordingHid hid(vp);
    hid::SetBackend(&hid);
    bool ok = true;
    {
        // The inner scope ends the device while the backend it talks through is still set and
        // alive.
        DspDevice d;
        d.SetModelConfig(62, 8, 6, 0, false);
        d.OpenHIDDevice();
        ok = d.IsOpen();
        // Outputs 8, inputs 6, every window set (see receive_path_fuzz.cpp).
        const Bytes options{8, 6, 0, 0x0F};
        // The first member is also the seed's file name. The functions capture the device by
        // reference, so they must run inside this scope.
        const std::vector<std::pair<const char*, std::function<void()>>> groups = {
            {"handshake", [&] { d.Hand_Connect(); d.Get_Flash_Version(); d.Get_Bootloader_Version(); d.Get_MCU_41(true); }},
            {"volumes", [&] { d.Get_Source_Config(); d.Get_Source(); d.Get_Main_Volume(); d.Get_Subwoofer_Volume(); d.Get_Mute(); }},
            {"outputs", [&] {
                d.Get_Filter(0, 0, 0, 7); d.Get_Delay(0, 0, 0, 7); d.Get_Trim(0, 0, 0, 7); d.Get_Mute_Ch(0, 0, 0, 7);
                d.Get_Phase(0, 0, 0, 7); d.Get_Mix_Ch(0, 0, 0, 7); d.Get_CH_Type(0, 0, 0, 7);
            }},
            {"eq", [&] { d.Get_EQ(0, 0, 0, 0, 7); d.Get_EQ(0, 0, 6, 0, 10); }},
            {"links", [&] {
                d.Get_CH_Link(0); d.Get_CH_Lock(0); d.Get_CH_Trim_Link(0); d.Get_CH_Delay_Link(0); d.Get_All_Bypass(0, 0, 0, 7);
                d.Get_PEQ_Bypass(0, 0, 0, 7); d.Get_Ch_Solo(0, 0, 0, 7); d.Get_Speaker_Config(); d.Get_Mix_Type(0, 0);
                d.Get_HPF_Q_Fact_Mode(0, 0, 0, 7); d.Get_LPF_Q_Fact_Mode(0, 0, 0, 7); d.Get_Compressor(0, 0, 0, 7);
            }},
            {"inputs", [&] {
                d.Get_Input_Trim(0, 0, 0, 5); d.Get_Mute_Input_Ch(0, 0, 0, 5); d.Get_Input_Phase(0, 0, 0, 5);
                d.Get_Input_EQ(0, 0, 0, 0, 7); d.Get_Input_Mix_CH_Trim(0, 0, 0, 0, 7); d.Get_Input_Threshold(0, 0, true);
                d.Get_Input_Noise(0, 5, true);
            }},
            {"scenes", [&] { d.Get_Current_Scene(); d.Get_Scene_Valid(); d.Get_Scene_Name(1); d.Get_Scene_0D(1); }},
            {"system", [&] { d.Get_Factory_Preset(); d.Get_Setup_Mode(); d.Get_AUTO_ON(); d.Get_PWD(); d.Get_Delay_Power_Off_Time(); }},
            {"karaoke", [&] {
                d.Get_KTV_Mic_Vol(); d.Get_KTV_Music_Vol(); d.Get_KTV_Howling(); d.Get_KTV_Echo_Level(); d.Get_KTV_Echo_Delay();
                d.Get_KTV_Reverb_Level(); d.Get_KTV_Reverb_Time(); d.Get_KTV_Voice_Changer(); d.Get_KTV_Bass_Gain();
                d.Get_KTV_Treble_Gain();
            }},
            {"calibration", [&] {
                d.IRC_Get(); d.IRC_Get_Distance(0, 7); d.IRC_Get_Trim(0, 7); d.IRC_Get_EQ(0, 0, 10); d.IRC_Get_Spk_Size(0, 7);
                d.IRC_Get_Spk_Phase(0, 7); d.IRC_Get_Spk_Level(0, 7); d.IRC_Get_Spectrum(0, 0, 20); d.IRC_Get_Noise_Level(0, 7);
            }},
        };
        for (const auto& [name, run] : groups) {
            // Drops what opening the device or the previous group left behind, so that a seed
            // holds its own group's replies only.
            hid.Take();
            run();
            const Bytes reports = hid.Take();
            // A group that brought no reply counts as a failure. After the first failure the
            // remaining groups still run, but nothing more is written.
            ok = ok && !reports.empty() && Write(dir / "receive_path" / name, Cat(options, reports));
        }
        d.CloseHIDDevice(false);
    }
    // The backend points at a local object, so it is unset before that object goes.
    hid::SetBackend(nullptr);
    return ok;
}

// The upgrade_start seeds begin with two option bytes, as upgrade_start_fuzz.cpp reads them. For
// mcu_not_ready, 0x10 gives name 0 (MCU) and fault (0x10 >> 4) & 7 = 1, and the count 2 becomes
// ReplyNotReady(2 % 4 + 1), that is 3.
bool ImageSeeds(const fs::path& dir) {
    using namespace test_images;
    const Bytes mcu = MakeImage(kKindMcu, kModel, MakeData(100, 1));
    const Bytes flash = MakeImage(kKindFlash, kModel, MakeData(120, 2));
    const Bytes tiny = MakeImage(kKindMcu, kModel, {});
    // A merged file: head, count, the sizes (high byte first), the MCU then the DSP image.
    Bytes merged{'s', 's', 2};
    // The sizes must come in the order in which the images are appended below, and the count byte
    // above must match the number of images.
    for (const Bytes* image : {&mcu, &flash}) PutU32Be(merged, static_cast<std::uint32_t>(image->size()));
    merged = Cat(Cat(merged, mcu), flash);
    bool ok = Write(dir / "firmware_image" / "mcu", Cat({0}, mcu)) && Write(dir / "firmware_image" / "flash", Cat({0}, flash)) &&
              Write(dir / "firmware_image" / "empty_data", Cat({0}, tiny)) &&
              Write(dir / "firmware_image" / "merged", Cat({0}, merged));
    // upgrade_start: the name in the option byte's low bits, no fault.
    ok = ok && Write(dir / "upgrade_start" / "mcu", Cat({0, 0}, mcu)) &&
         Write(dir / "upgrade_start" / "flash", Cat({1, 0}, flash)) &&
         Write(dir / "upgrade_start" / "bootloader", Cat({2, 0}, MakeImage(kKindMcu, kModel, MakeData(40, 3)))) &&
         Write(dir / "upgrade_start" / "mcu_not_ready", Cat({0x10, 2}, mcu));
    return ok;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

bool ProfileSeeds(const fs::path& dir) {
    // Short band arrays keep the seeds small; the readers take any count up to the storage.
    auto shorten = [](Profile& p, int bands) {
        // The minimum only ever lowers a count; a channel that already has fewer bands keeps them.
        for (OutputChannel& ch : p.channels) ch.eqSize = std::min(ch.eqSize, bands);
    };
    // Profiles are large, so they live on the heap and not on the stack.
    auto scene = std::make_unique<Profile>();
    shorten(*scene, 2);
    scene->channels[1].gain = -12.5f;
    scene->channels[2].delay = 3.25f;
    scene->channels[0].crossover = FreqDivider(80, 2, 4, 12000, 1, 2);
    auto live = std::make_unique<Profile>();
    auto scenes = std::make_unique<Profile[]>(kSceneCount);
    shorten(*live, 1);
    for (int k = 0; k < kSceneCount; ++k) shorten(scenes[k], 0);
    // Zeroed as a whole, so the scenes not named below have empty names.
    char16_t names[kSceneCount][kSceneNameUnits] = {};
    const char16_t first[] = u"Scene 1";
    // Copies the seven letters without the terminator; the zeros already in the row end the name.
    std::copy(first, first + 7, names[0]);
    names[1][0] = u'\u573a';  // a Chinese name
    return Write(dir / "profile_file" / "scene.spf", Text(ProfileJson::SceneFileText(*scene))) &&
           Write(dir / "profile_file" / "whole.wpf", Text(ProfileJson::WholeFileText(*live, scenes.get(), names)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    const fs::path dir = argv[1];
    // The first kind that fails stops the rest, and seeds written before it stay on disk. The exit
    // code is 1 here and 2 for wrong usage, so a script can tell them apart.
    if (!ReceivePathSeeds(dir) || !ImageSeeds(dir) || !ProfileSeeds(dir)) {
        std::fprintf(stderr, "%s: a seed could not be made\n", argv[0]);
        return 1;
    }
    return 0;
}
