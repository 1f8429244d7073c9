#include "manager/profile_json.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "device/base64.h"
#include "device/debug_log.h"
#include "device/dsp_protocol.h"
#include "manager/message_sink.h"
#include "platform/codepage.h"
#include "platform/file_util.h"

namespace {

constexpr char kModelName[] = "VL42.10";
constexpr int kNameBytes = 2 * kSceneNameUnits;

// What a file may hold. A whole-device file is written after a read-back, so it holds
// what the processor reported, which can lie well outside the menus' ranges; the reader
// stores such values as they are. It refuses only what is unsafe to keep: an index or
// count outside its array, a number that is not finite or does not fit its field, a Q of
// 0, and a value the processor's messages cannot carry. The bounds below are those
// messages' byte layouts: a value's whole part in one byte (offset where the layout offsets
// it) and its fraction in a second byte, or a 16-bit or 8-bit integer.
constexpr std::int32_t kMaxRoutingMask = 0xFFFF;  // a 16-bit mask per output
constexpr std::int32_t kMaxWireFreqHz = 0xFFFF;   // band and filter frequencies: 16 bits
constexpr std::int32_t kMaxWireSlope = 0xFF;      // filter order: one byte
constexpr std::int32_t kMaxWireRole = 0xFF;       // speaker role: one byte (the role tables
                                                  // treat a role they do not know as empty)
// Band gain: gain + 18 dB as a byte and a tenths byte.
constexpr float kMinFileBandGainDb = kMinBandGainDb;
constexpr float kMaxFileBandGainDb = static_cast<float>(255 + 255 / 10.0 - 18.0);
// Q: a byte and a hundredths byte; above 0, since the filter design divides by it.
constexpr float kMaxFileQ = static_cast<float>(255 + 255 / 100.0);
// Trim: a signed byte of dB, or the attenuation as a byte and a hundredths byte.
constexpr float kMinFileTrimDb = static_cast<float>(-(255 + 255 / 100.0));
constexpr float kMaxFileTrimDb = 127.0f;
// Delay: whole milliseconds as a byte, the thousandths as 16 bits.
constexpr float kMaxFileDelayMs = static_cast<float>(255 + 65535 / 1000.0);

// ---- writing ----------------------------------------------------------------------------

// A single-precision value widened to double: 15 significant digits, or 17 when 15 do not
// read back as the same double. Independent of the C locale.
std::string FormatReal(double value) {
    if (!std::isfinite(value)) return "null";
    char text[64];
    auto res = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    double back = 0.0;
    std::from_chars(text, res.ptr, back);
    if (back != value) {
        res = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
    }
    return std::string(text, res.ptr);
}

// Adds item under key (or to an array when key is null); frees item when that fails.
bool Put(cJSON* parent, const char* key, cJSON* item) {
    if (item && (key ? cJSON_AddItemToObject(parent, key, item)
                     : cJSON_AddItemToArray(parent, item))) {
        return true;
    }
    cJSON_Delete(item);
    return false;
}

bool PutInt(cJSON* parent, const char* key, double value) {
    return Put(parent, key, cJSON_CreateNumber(value));
}

bool PutReal(cJSON* parent, const char* key, float value) {
    return Put(parent, key, cJSON_CreateRaw(FormatReal(static_cast<double>(value)).c_str()));
}

template <typename T>
cJSON* IntArray(const T* values, int count) {
    cJSON* array = cJSON_CreateArray();
    if (!array) return nullptr;
    for (int i = 0; i < count; ++i) {
        if (!PutInt(array, nullptr, static_cast<double>(values[i]))) {
            cJSON_Delete(array);
            return nullptr;
        }
    }
    return array;
}

cJSON* Finish(cJSON* object, bool ok) {
    if (ok) return object;
    cJSON_Delete(object);
    return nullptr;
}

// The keys a scene file and each configuration object of a whole-device file share.
bool PutConfig(cJSON* object, const Profile& p) {
    cJSON* channels = cJSON_CreateArray();
    if (!Put(object, "channels", channels)) return false;
    for (int k = 0; k < kOutputCount; ++k) {
        if (!Put(channels, nullptr, ProfileJson::ChannelToJson(p.channels[k]))) return false;
    }
    cJSON* inputs = cJSON_CreateArray();
    if (!Put(object, "inputs", inputs)) return false;
    for (int s = 0; s < kSourceCount; ++s) {
        if (!Put(inputs, nullptr, IntArray(p.inputs[s], kOutputCount))) return false;
    }
    return Put(object, "outputs", IntArray(p.outputs, kOutputCount)) &&
           Put(object, "linkOutputs", IntArray(p.linkOutputs, kOutputCount)) &&
           Put(object, "showChEqualizer", IntArray(p.showChEqualizer, kOutputCount)) &&
           PutInt(object, "currChannel", p.currChannel) && PutInt(object, "linkMode", p.linkMode) &&
           PutInt(object, "lockMode", p.lockMode);
}

bool PutHeader(cJSON* object, const Profile& p) {
    return PutInt(object, "model", kSupportedModel) &&
           Put(object, "model_name", cJSON_CreateString(kModelName)) &&
           PutInt(object, "mainVolume", p.mainVolume) && PutInt(object, "subVolume", p.subVolume) &&
           PutInt(object, "mainVolumeMute", p.mainVolumeMute);
}

std::string Print(cJSON* doc) {
    std::string text;
    if (!doc) return text;
    if (char* printed = cJSON_PrintUnformatted(doc)) {
        text = printed;
        cJSON_free(printed);
    }
    cJSON_Delete(doc);
    return text;
}

bool WriteText(const wchar_t* path, const std::string& text) {
    if (!path || !*path || text.empty()) return false;
    return platform::WriteFileReplacing(platform::WideToUtf8(path), text);
}

// ---- reading ----------------------------------------------------------------------------

// Keys are looked up case-insensitively, so their case and order in the file do not matter.
const cJSON* Get(const cJSON* object, const char* key) {
    return cJSON_IsObject(object) ? cJSON_GetObjectItem(object, key) : nullptr;
}

// The integer part of a number, held at the 32-bit limits.
std::int32_t ToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// The integer part of a number for a 32-bit field; false when it does not fit one.
bool FieldInt(double value, std::int32_t& out) {
    const double whole = std::trunc(value);
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) return false;
    out = static_cast<std::int32_t>(whole);
    return true;
}

bool ReadInt(const cJSON* object, const char* key, std::int32_t& out,
             std::int32_t lo = std::numeric_limits<std::int32_t>::min(),
             std::int32_t hi = std::numeric_limits<std::int32_t>::max()) {
    const cJSON* item = Get(object, key);
    std::int32_t value = 0;
    if (!cJSON_IsNumber(item) || !FieldInt(item->valuedouble, value)) return false;
    if (value < lo || value > hi) return false;
    out = value;
    return true;
}

// A real stored as single precision; it must be finite and, as stored, within lo..hi.
bool ReadReal(const cJSON* object, const char* key, float& out, float lo, float hi) {
    const cJSON* item = Get(object, key);
    if (!cJSON_IsNumber(item)) return false;
    const double value = item->valuedouble;
    if (!std::isfinite(value) || std::fabs(value) > 1e30) return false;
    const float stored = static_cast<float>(value);
    if (stored < lo || stored > hi) return false;
    out = stored;
    return true;
}

// An array of exactly count numbers, each within lo..hi.
template <typename T>
bool ReadIntArray(const cJSON* array, T* out, int count, std::int32_t lo, std::int32_t hi) {
    if (!cJSON_IsArray(array) || cJSON_GetArraySize(array) != count) return false;
    int i = 0;
    for (const cJSON* item = array->child; item; item = item->next, ++i) {
        std::int32_t value = 0;
        if (!cJSON_IsNumber(item) || !FieldInt(item->valuedouble, value)) return false;
        if (value < lo || value > hi) return false;
        out[i] = static_cast<T>(value);
    }
    return true;
}

// The type picks one of the three filter families.
bool ReadFilter(const cJSON* object, FilterParam& filter) {
    return cJSON_IsObject(object) && ReadInt(object, "fs", filter.fs, 0, kMaxWireFreqHz) &&
           ReadInt(object, "type", filter.type, 1, 3) &&
           ReadInt(object, "slope", filter.slope, 0, kMaxWireSlope) &&
           ReadInt(object, "bypass", filter.bypass);
}

bool ReadBand(const cJSON* object, EqBand& band) {
    if (!cJSON_IsObject(object)) return false;
    if (!ReadInt(object, "freq", band.freq, 0, kMaxWireFreqHz)) return false;
    if (!ReadReal(object, "eqFactor", band.q, 0.0f, kMaxFileQ) || !(band.q > 0.0f)) return false;
    if (!ReadReal(object, "eqGain", band.gain, kMinFileBandGainDb, kMaxFileBandGainDb)) return false;
    const cJSON* enable = Get(object, "enable");
    if (!cJSON_IsNumber(enable)) return false;
    band.enable = enable->valuedouble != 0.0 ? 1 : 0;
    return true;
}

bool ReadChannel(const cJSON* object, int output, Profile& profile) {
    if (!cJSON_IsObject(object)) return false;
    OutputChannel& ch = profile.channels[output];
    std::int32_t bypass = 0;
    if (!ReadInt(object, "eqSize", ch.eqSize, 0, Profile::BandCapacity(output)) ||
        !ReadReal(object, "gain", ch.gain, kMinFileTrimDb, kMaxFileTrimDb) ||
        !ReadInt(object, "mute", ch.mute) ||
        !ReadReal(object, "delay", ch.delay, 0.0f, kMaxFileDelayMs) ||
        !ReadInt(object, "phase", ch.phase) || !ReadInt(object, "bypass", bypass)) {
        return false;
    }
    ch.bypass = static_cast<std::uint8_t>(bypass & 0xFF);

    const cJSON* crossover = Get(object, "crossover");
    if (!cJSON_IsObject(crossover) || !ReadInt(crossover, "bpType", ch.crossover.bpType) ||
        !ReadFilter(Get(crossover, "hp"), ch.crossover.hp) ||
        !ReadFilter(Get(crossover, "lp"), ch.crossover.lp)) {
        return false;
    }

    const cJSON* bands = Get(object, "eqArray");
    if (!cJSON_IsArray(bands) || cJSON_GetArraySize(bands) != ch.eqSize) return false;
    ch.bands = profile.GetEqBands(output);
    int b = 0;
    for (const cJSON* item = bands->child; item; item = item->next, ++b) {
        if (!ReadBand(item, ch.bands[b])) return false;
    }
    return true;
}

bool ReadVolumes(const cJSON* doc, Profile& p) {
    return ReadInt(doc, "mainVolume", p.mainVolume) && ReadInt(doc, "subVolume", p.subVolume) &&
           ReadInt(doc, "mainVolumeMute", p.mainVolumeMute);
}

// The keys of a configuration: routing, roles, links, shown curves, modes and channels.
bool ReadConfig(const cJSON* object, Profile& p) {
    if (!cJSON_IsObject(object)) return false;
    const cJSON* inputs = Get(object, "inputs");
    if (!cJSON_IsArray(inputs) || cJSON_GetArraySize(inputs) != kSourceCount) return false;
    int s = 0;
    for (const cJSON* row = inputs->child; row; row = row->next, ++s) {
        if (!ReadIntArray(row, p.inputs[s], kOutputCount, 0, kMaxRoutingMask)) return false;
    }
    if (!ReadIntArray(Get(object, "outputs"), p.outputs, kOutputCount, 0, kMaxWireRole) ||
        !ReadIntArray(Get(object, "linkOutputs"), p.linkOutputs, kOutputCount, -1,
                      kLastOutput) ||
        !ReadIntArray(Get(object, "showChEqualizer"), p.showChEqualizer, kOutputCount,
                      std::numeric_limits<std::int32_t>::min(),
                      std::numeric_limits<std::int32_t>::max())) {
        return false;
    }
    for (int k = 0; k < kOutputCount; ++k) {
        if (p.linkOutputs[k] == k) return false;  // an output is never linked to itself
    }
    return ReadInt(object, "currChannel", p.currChannel, kFirstOutput, kLastOutput) &&
           // Link and lock are switches, on when not 0, whatever the value.
           ReadInt(object, "linkMode", p.linkMode) && ReadInt(object, "lockMode", p.lockMode) &&
           ProfileJson::ReadChannels(Get(object, "channels"), p);
}

// Copies what a file carries from a checked staging profile into a live one; bands beyond
// a channel's band count and everything files do not carry stay as they were.
void ApplyConfig(const Profile& from, Profile& to) {
    for (int k = 0; k < kOutputCount; ++k) {
        const OutputChannel& src = from.channels[k];
        OutputChannel& dst = to.channels[k];
        dst.bands = to.GetEqBands(k);
        dst.eqSize = src.eqSize;
        dst.gain = src.gain;
        dst.mute = src.mute;
        dst.delay = src.delay;
        dst.phase = src.phase;
        dst.bypass = src.bypass;
        dst.crossover = src.crossover;
        std::copy(from.GetEqBands(k), from.GetEqBands(k) + src.eqSize, dst.bands);
    }
    std::memcpy(to.inputs, from.inputs, sizeof to.inputs);
    std::memcpy(to.outputs, from.outputs, sizeof to.outputs);
    std::memcpy(to.linkOutputs, from.linkOutputs, sizeof to.linkOutputs);
    std::memcpy(to.showChEqualizer, from.showChEqualizer, sizeof to.showChEqualizer);
    to.currChannel = from.currChannel;
    to.linkMode = from.linkMode;
    to.lockMode = from.lockMode;
}

void ApplyVolumes(const Profile& from, Profile& to) {
    to.mainVolume = from.mainVolume;
    to.subVolume = from.subVolume;
    to.mainVolumeMute = from.mainVolumeMute;
}

enum class ReadResult { kOk, kWrongModel, kBadItem };

ReadResult CheckModel(const cJSON* doc) {
    const cJSON* model = Get(doc, "model");
    if (!cJSON_IsNumber(model)) return ReadResult::kBadItem;
    return ToInt32(model->valuedouble) == kSupportedModel ? ReadResult::kOk
                                                          : ReadResult::kWrongModel;
}

// The logs and the notice of a finished read; true for a successful one.
bool Report(MessageSink* sink, HWND owner, ReadResult result) {
    switch (result) {
        case ReadResult::kOk:
            LogPrintfA("read profile file ok\n");
            return true;
        case ReadResult::kWrongModel:
            ShowNotice(sink, owner, L"${software_not_match}");
            LogPrintfA("read profile file error! error1\n");
            return false;
        case ReadResult::kBadItem:
            break;
    }
    LogPrintfA("read profile file error! error\n");
    ShowNotice(sink, owner, L"${profile_load_error}");
    LogPrintfA("read profile file error! error1\n");
    return false;
}

struct CJsonDeleter {
    void operator()(cJSON* doc) const { cJSON_Delete(doc); }
};
using JsonDoc = std::unique_ptr<cJSON, CJsonDeleter>;

// Reads and parses path; null when the file cannot be read or is not JSON (*readable
// tells which).
JsonDoc ParseFile(const wchar_t* path, bool* readable) {
    char* buffer = ReadFileToBuffer(path);
    *readable = buffer != nullptr;
    if (!buffer) return nullptr;
    JsonDoc doc(cJSON_Parse(buffer));
    std::free(buffer);
    return doc;
}

void EncodeName(const char16_t units[kSceneNameUnits], std::uint8_t bytes[kNameBytes]) {
    for (int i = 0; i < kSceneNameUnits; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
    }
}

void DecodeName(const std::uint8_t bytes[kNameBytes], char16_t units[kSceneNameUnits]) {
    for (int i = 0; i < kSceneNameUnits; ++i) {
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
}

}  // namespace

char* ReadFileToBuffer(const wchar_t* path) {
    if (!path) return nullptr;
    std::string bytes;
    if (!platform::ReadWholeFile(platform::WideToUtf8(path), bytes, true)) return nullptr;
    char* buffer = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (!buffer) return nullptr;
    std::memcpy(buffer, bytes.data(), bytes.size());
    buffer[bytes.size()] = '\0';
    return buffer;
}

cJSON* ProfileJson::FilterToJson(const FilterParam& filter) {
    cJSON* object = cJSON_CreateObject();
    if (!object) return nullptr;
    return Finish(object, PutInt(object, "fs", filter.fs) && PutInt(object, "type", filter.type) &&
                              PutInt(object, "slope", filter.slope) &&
                              PutInt(object, "bypass", filter.bypass));
}

cJSON* ProfileJson::CrossoverToJson(const FreqDivider& divider) {
    cJSON* object = cJSON_CreateObject();
    if (!object) return nullptr;
    return Finish(object, PutInt(object, "bpType", divider.bpType) &&
                              Put(object, "hp", FilterToJson(divider.hp)) &&
                              Put(object, "lp", FilterToJson(divider.lp)));
}

cJSON* ProfileJson::BandsToJson(const EqBand* bands, int count) {
    cJSON* array = cJSON_CreateArray();
    if (!array) return nullptr;
    bool ok = true;
    for (int i = 0; ok && i < count; ++i) {
        cJSON* band = cJSON_CreateObject();
        ok = Put(array, nullptr, band) && PutInt(band, "freq", bands[i].freq) &&
             PutReal(band, "eqFactor", bands[i].q) && PutReal(band, "eqGain", bands[i].gain) &&
             PutInt(band, "enable", bands[i].enable);
    }
    return Finish(array, ok);
}

cJSON* ProfileJson::ChannelToJson(const OutputChannel& channel) {
    cJSON* object = cJSON_CreateObject();
    if (!object) return nullptr;
    return Finish(object,
                  PutInt(object, "eqSize", channel.eqSize) &&
                      PutReal(object, "gain", channel.gain) &&
                      PutInt(object, "mute", channel.mute) &&
                      PutReal(object, "delay", channel.delay) &&
                      PutInt(object, "phase", channel.phase) &&
                      PutInt(object, "bypass", channel.bypass) &&
                      Put(object, "crossover", CrossoverToJson(channel.crossover)) &&
                      Put(object, "eqArray", BandsToJson(channel.bands, channel.eqSize)));
}

bool ProfileJson::ReadChannels(const cJSON* array, Profile& profile) {
    if (!cJSON_IsArray(array) || cJSON_GetArraySize(array) != kOutputCount) return false;
    int output = 0;
    for (const cJSON* item = array->child; item; item = item->next, ++output) {
        if (!ReadChannel(item, output, profile)) return false;
    }
    return true;
}

std::string ProfileJson::SceneFileText(const Profile& profile) {
    cJSON* doc = cJSON_CreateObject();
    if (doc && !(PutHeader(doc, profile) && PutConfig(doc, profile))) {
        cJSON_Delete(doc);
        doc = nullptr;
    }
    return Print(doc);
}

std::string ProfileJson::WholeFileText(const Profile& live, const Profile scenes[kSceneCount],
                                       const char16_t names[kSceneCount][kSceneNameUnits]) {
    cJSON* doc = cJSON_CreateObject();
    if (!doc) return {};
    bool ok = PutHeader(doc, live);
    cJSON* nameArray = cJSON_CreateArray();
    ok = ok && Put(doc, "sceneName", nameArray);
    for (int k = 0; ok && k < kSceneCount; ++k) {
        std::uint8_t bytes[kNameBytes] = {};
        EncodeName(names[k], bytes);
        char text[32] = {};
        std::uint32_t room = sizeof text;
        ok = Base64Encode(bytes, kNameBytes, text, &room) &&
             Put(nameArray, nullptr, cJSON_CreateString(text));
    }
    cJSON* current = cJSON_CreateObject();
    ok = ok && Put(doc, "currentProfile", current) && PutConfig(current, live);
    cJSON* sceneArray = cJSON_CreateArray();
    ok = ok && Put(doc, "sceneArray", sceneArray);
    for (int k = 0; ok && k < kSceneCount; ++k) {
        cJSON* scene = cJSON_CreateObject();
        ok = Put(sceneArray, nullptr, scene) && PutConfig(scene, scenes[k]);
    }
    if (!ok) {
        cJSON_Delete(doc);
        return {};
    }
    return Print(doc);
}

bool ProfileJson::SaveSceneFile(const Profile& profile, const wchar_t* path) {
    const bool written = WriteText(path, SceneFileText(profile));
    ShowNotice(mSink, mOwner, written ? L"${profile_save_ok}" : L"${profile_create_error}");
    return written;
}

bool ProfileJson::SaveWholeFile(const Profile& live, const Profile scenes[kSceneCount],
                                const char16_t names[kSceneCount][kSceneNameUnits],
                                const wchar_t* path) {
    return WriteText(path, WholeFileText(live, scenes, names));
}

bool ProfileJson::LoadSceneFile(const wchar_t* path, Profile& target) {
    bool readable = false;
    JsonDoc doc = ParseFile(path, &readable);
    if (!doc) {
        ShowNotice(mSink, mOwner, L"${profile_open_error}");
        return false;
    }
    ReadResult result = CheckModel(doc.get());
    auto staging = std::make_unique<Profile>();
    if (result == ReadResult::kOk && !(ReadVolumes(doc.get(), *staging) &&
                                       ReadConfig(doc.get(), *staging))) {
        result = ReadResult::kBadItem;
    }
    if (result == ReadResult::kOk) {
        ApplyVolumes(*staging, target);
        ApplyConfig(*staging, target);
    }
    return Report(mSink, mOwner, result);
}

bool ProfileJson::LoadWholeFile(const wchar_t* path, Profile& live, Profile scenes[kSceneCount],
                                char16_t names[kSceneCount][kSceneNameUnits]) {
    bool readable = false;
    JsonDoc doc = ParseFile(path, &readable);
    if (!doc) {
        ShowNotice(mSink, mOwner, readable ? L"${profile_load_error}" : L"${profile_open_error}");
        return false;
    }
    ReadResult result = CheckModel(doc.get());
    // Staging: [0] the live configuration, [1..10] the scenes.
    auto staging = std::make_unique<Profile[]>(kSceneCount + 1);
    char16_t stagedNames[kSceneCount][kSceneNameUnits] = {};
    if (result == ReadResult::kOk) {
        bool ok = ReadVolumes(doc.get(), staging[0]);
        const cJSON* nameArray = Get(doc.get(), "sceneName");
        ok = ok && cJSON_IsArray(nameArray) && cJSON_GetArraySize(nameArray) == kSceneCount;
        int k = 0;
        for (const cJSON* item = ok ? nameArray->child : nullptr; ok && item;
             item = item->next, ++k) {
            ok = cJSON_IsString(item) && item->valuestring;
            if (!ok) break;
            std::uint8_t bytes[kNameBytes] = {};
            std::uint32_t room = kNameBytes;
            Base64Decode(item->valuestring, bytes, &room);  // keeps what fitted
            DecodeName(bytes, stagedNames[k]);
        }
        ok = ok && ReadConfig(Get(doc.get(), "currentProfile"), staging[0]);
        const cJSON* sceneArray = Get(doc.get(), "sceneArray");
        ok = ok && cJSON_IsArray(sceneArray) && cJSON_GetArraySize(sceneArray) == kSceneCount;
        k = 1;
        for (const cJSON* item = ok ? sceneArray->child : nullptr; ok && item;
             item = item->next, ++k) {
            ok = ReadConfig(item, staging[k]);
        }
        if (!ok) result = ReadResult::kBadItem;
    }
    if (result == ReadResult::kOk) {
        ApplyVolumes(staging[0], live);
        ApplyConfig(staging[0], live);
        for (int k = 0; k < kSceneCount; ++k) {
            ApplyConfig(staging[k + 1], scenes[k]);
            std::copy(stagedNames[k], stagedNames[k] + kSceneNameUnits, names[k]);
        }
    }
    return Report(mSink, mOwner, result);
}
