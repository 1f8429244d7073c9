/*
 * Saves profiles as scene files and whole-device files, loads them back and compares the result
 * field by field or as text. The fixture gives each test a temporary directory, a reader and
 * writer wired to a recording message sink, and separate profiles to save from and load into.
 * Damaged or unusual files are made by taking a good file's text, changing it through cJSON at a
 * given path and writing it out again. A load is judged by its return value, by the box it shows
 * and by the target profile, which a refused file must leave as it was.
 */
#include "manager/profile_json.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "device/debug_log.h"
#include "manager/message_sink.h"
#include "platform/file_util.h"

namespace {

namespace fs = std::filesystem;

// A made-up window handle that is only passed through and compared, so a box shown for some other
// owner would be noticed.
HWND Owner() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x5150)); }

// Stands in for the user interface: it keeps what would have been shown and answers at once, so no
// test waits for a click.
class Recorder : public MessageSink {
public:
    // Holds copies of the texts, because the pointers handed to the sink need not outlive the
    // call.
    struct Box {
        HWND owner;
        std::wstring title, text, button;
        int count;
    };
    Answer MessageBoxWithButtons(HWND owner, const wchar_t* title, const wchar_t* text,
                                 const wchar_t* const labels[3], int count) override {
        // Only the first label is kept, and it must not be null since a wstring is built from it.
        // The count recorded next to it tells whether further buttons were asked for.
        boxes.push_back({owner, title, text, labels[0], count});
        return Answer::First;
    }
    std::vector<Box> boxes;
};

// Gives a profile values unlike the defaults, all within what the program produces.
void Customise(Profile& p, int seed) {
    // Each value depends on the seed, and the per-output ones on the index too, so two seeds give
    // different profiles and a value stored at the wrong output shows up in the comparison.
    p.mainVolume = 10 + seed;
    p.subVolume = seed - 3;
    p.mainVolumeMute = seed % 2;
    for (int k = 0; k < kOutputCount; ++k) {
        OutputChannel& ch = p.channels[k];
        ch.gain = -0.1f * static_cast<float>(seed + k);
        ch.mute = (seed + k) % 2;
        // Multiples of 0.021 ms: seed 1 and output index 3 give 10 steps, or 0.21 ms. Most of
        // these have no exact float, which tests that the file keeps full precision.
        ch.delay = 0.021f * static_cast<float>(seed * 7 + k);
        ch.phase = (seed + k + 1) % 2;
        ch.bypass = static_cast<std::uint8_t>(k % 2);
        // Frequency, type and slope of the high-pass, then the same of the low-pass. Types stay
        // within 1 to 3, the range the reader takes, and slopes within 0 to 8.
        ch.crossover = FreqDivider(20 + seed * 10 + k, 1 + k % 3, k % 9, 20000 - seed - k,
                                   1 + (k + 1) % 3, (k + seed) % 9);
        // Runs to the output's own band count, since not every output has the same number of
        // bands.
        for (int b = 0; b < ch.eqSize; ++b) {
            // Gain, Q, frequency and enable. The remainders keep gain within -18 to 11.7, Q within
            // 0.5 to 8.83 and frequency within 20 to 19999; every third band is switched off.
            ch.bands[b] = EqBand(-18.0f + 0.3f * static_cast<float>((b * 7 + seed + k) % 100),
                                 0.5f + 0.07f * static_cast<float>((b + seed) % 120),
                                 20 + (b * 631 + seed * 17 + k) % 19980,
                                 static_cast<std::uint8_t>((b + seed) % 3 != 0));
        }
    }
    for (int s = 0; s < kSourceCount; ++s)
        for (int k = 0; k < kOutputCount; ++k) p.inputs[s][k] = static_cast<std::uint32_t>((s * 5 + k + seed) % 64);
    // A mix of front, rear, centre and subwoofer roles, shifted by the seed and wrapped at 25 so
    // that they stay valid: role 23 with seed 4 becomes 27 % 25 = 2.
    const int roles[8] = {1, 7, 13, 16, 19, 20, 22, 23};
    for (int k = 0; k < kOutputCount; ++k) {
        p.outputs[k] = (roles[k] + seed) % 25;
        // Either no link or a link to the next output, with the last one wrapping to 0. An output
        // is thus never linked to itself, which the reader would refuse.
        p.linkOutputs[k] = (k + seed) % 3 == 0 ? -1 : (k + 1) % 8;
        p.showChEqualizer[k] = (k + seed) % 2;
    }
    p.currChannel = seed % 8;
    p.linkMode = seed % 2;
    p.lockMode = (seed + 1) % 2;
}

// Compares everything a file carries.
void ExpectSameFileFields(const Profile& a, const Profile& b, bool volumes = true) {
    // Pass false for the scenes of a whole-device file: it does not store their volumes, so those
    // of the two profiles may differ.
    if (volumes) {
        EXPECT_EQ(a.mainVolume, b.mainVolume);
        EXPECT_EQ(a.subVolume, b.subVolume);
        EXPECT_EQ(a.mainVolumeMute, b.mainVolumeMute);
    }
    for (int k = 0; k < kOutputCount; ++k) {
        const OutputChannel& x = a.channels[k];
        const OutputChannel& y = b.channels[k];
        // An assertion, not an expectation: the band loop below indexes both profiles with x's
        // count, so unequal counts must end the comparison first.
        ASSERT_EQ(x.eqSize, y.eqSize) << k;
        // Reals are compared exactly here and below. That holds because the file prints enough
        // digits to give back the very same float.
        EXPECT_EQ(x.gain, y.gain) << k;
        EXPECT_EQ(x.mute, y.mute) << k;
        EXPECT_EQ(x.delay, y.delay) << k;
        EXPECT_EQ(x.phase, y.phase) << k;
        EXPECT_EQ(x.bypass, y.bypass) << k;
        EXPECT_EQ(x.crossover.bpType, y.crossover.bpType) << k;
        // Pointers to members let the high-pass and the low-pass go through the same four checks.
        for (auto half : {&FreqDivider::hp, &FreqDivider::lp}) {
            EXPECT_EQ((x.crossover.*half).fs, (y.crossover.*half).fs) << k;
            EXPECT_EQ((x.crossover.*half).type, (y.crossover.*half).type) << k;
            EXPECT_EQ((x.crossover.*half).slope, (y.crossover.*half).slope) << k;
            EXPECT_EQ((x.crossover.*half).bypass, (y.crossover.*half).bypass) << k;
        }
        // The channel must still refer to the bands that b itself hands out, so a load has to fill
        // the profile's own storage instead of pointing the channel at other bands.
        EXPECT_EQ(y.bands, b.GetEqBands(k));
        for (int i = 0; i < x.eqSize; ++i) {
            EXPECT_EQ(x.bands[i].freq, y.bands[i].freq) << k << " band " << i;
            EXPECT_EQ(x.bands[i].q, y.bands[i].q) << k << " band " << i;
            EXPECT_EQ(x.bands[i].gain, y.bands[i].gain) << k << " band " << i;
            EXPECT_EQ(x.bands[i].enable, y.bands[i].enable) << k << " band " << i;
        }
        EXPECT_EQ(a.outputs[k], b.outputs[k]);
        EXPECT_EQ(a.linkOutputs[k], b.linkOutputs[k]);
        EXPECT_EQ(a.showChEqualizer[k], b.showChEqualizer[k]);
        for (int s = 0; s < kSourceCount; ++s) EXPECT_EQ(a.inputs[s][k], b.inputs[s][k]);
    }
    EXPECT_EQ(a.currChannel, b.currChannel);
    EXPECT_EQ(a.linkMode, b.linkMode);
    EXPECT_EQ(a.lockMode, b.lockMode);
}

// ---- editing documents by path: keys for objects, decimal indices for arrays -------------

cJSON* Walk(cJSON* node, const std::vector<std::string>& path, std::size_t depth) {
    // Takes the first depth steps of the path and gives null as soon as one is missing. With depth
    // one less than the path's length it ends at the parent, with the full length at the item
    // itself. Object keys match in any case, as cJSON_GetObjectItem ignores it.
    for (std::size_t i = 0; i < depth && node; ++i) {
        node = cJSON_IsArray(node) ? cJSON_GetArrayItem(node, std::stoi(path[i]))
                                   : cJSON_GetObjectItem(node, path[i].c_str());
    }
    return node;
}

// Replaces an item that is already there; a key that does not exist is not added. The document
// takes ownership of value. For the path channels, 0, eqSize the parent is the first channel and
// eqSize is the key replaced in it.
void Set(cJSON* doc, const std::vector<std::string>& path, cJSON* value) {
    cJSON* parent = Walk(doc, path, path.size() - 1);
    ASSERT_NE(parent, nullptr);
    if (cJSON_IsArray(parent)) cJSON_ReplaceItemInArray(parent, std::stoi(path.back()), value);
    else cJSON_ReplaceItemInObject(parent, path.back().c_str(), value);
}

// Deleting an array item moves the later ones down by one, so removing the same index several
// times takes out a run of items.
void Remove(cJSON* doc, const std::vector<std::string>& path) {
    cJSON* parent = Walk(doc, path, path.size() - 1);
    ASSERT_NE(parent, nullptr);
    if (cJSON_IsArray(parent)) cJSON_DeleteItemFromArray(parent, std::stoi(path.back()));
    else cJSON_DeleteItemFromObject(parent, path.back().c_str());
}

// The path names the array itself, so it is walked to its full length and not just to the parent.
void Append(cJSON* doc, const std::vector<std::string>& path, cJSON* value) {
    cJSON_AddItemToArray(Walk(doc, path, path.size()), value);
}

// The node belongs to nobody until Set or Append hands it to a document, which then frees it.
cJSON* Num(double v) { return cJSON_CreateNumber(v); }

// Parses the text, lets the callback change the tree and prints it again. The input text is left
// alone, so one base text can serve many cases without their edits adding up.
std::string Edit(const std::string& text, const std::function<void(cJSON*)>& edit) {
    cJSON* doc = cJSON_Parse(text.c_str());
    EXPECT_NE(doc, nullptr);
    edit(doc);
    char* printed = cJSON_PrintUnformatted(doc);
    // Copied into a string because cJSON's buffer has to be given back with cJSON_free.
    std::string out = printed;
    cJSON_free(printed);
    cJSON_Delete(doc);
    return out;
}

// Upper-cases every key and reverses the order of every object's members.
void Shuffle(cJSON* node) {
    // Children first, so that objects nested in arrays or in other objects are changed as well.
    for (cJSON* c = node->child; c; c = c->next) Shuffle(c);
    // Arrays keep their order, because there the position carries the meaning: it is the output,
    // band or source index.
    if (!cJSON_IsObject(node)) return;
    // All members are detached before any is added back; adding while walking the child list would
    // visit moved items again.
    std::vector<cJSON*> members;
    while (node->child) members.push_back(cJSON_DetachItemViaPointer(node, node->child));
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        // A copy, since cJSON_AddItemToObject replaces the node's own name and frees the old one.
        std::string key = (*it)->string;
        // The cast to unsigned char is needed because toupper is undefined for negative values.
        for (char& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        cJSON_AddItemToObject(node, key.c_str(), *it);
    }
}

// By convention live is the profile saved and other the one loaded into; scenes and otherScenes
// play the same parts for the scene list. All of them are built anew for each test, so no test
// sees values left by another.
class ProfileFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = platform::MakePrivateTempDir("vl42-profile-");
        ASSERT_FALSE(dir.empty());
        // Only this reader gets the recorder. A ProfileJson made inside a test shows nothing until
        // it is given a sink of its own.
        json.SetOwner(Owner(), &recorder);
        scenes.reset(new Profile[kSceneCount]);
        otherScenes.reset(new Profile[kSceneCount]);
    }
    void TearDown() override {
        fs::remove_all(dir);
    }

    // An empty name gives the directory itself, which some tests use as a path that exists but is
    // not a file.
    std::wstring PathOf(const std::string& name) { return (fs::path(dir) / name).wstring(); }
    std::wstring Write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the path is handed to a reader. Binary mode keeps the bytes as given.
        std::ofstream(fs::path(dir) / name, std::ios::binary) << text;
        return PathOf(name);
    }
    std::string Read(const std::string& name) {
        std::string text;
        platform::ReadWholeFile((fs::path(dir) / name).string(), text);
        return text;
    }
    // The one box shown since the last call, as its text key; checks its form.
    std::wstring TakeBox() {
        // With none or several boxes the test is marked as failed but goes on, and the list is
        // cleared so that the next call does not fail for the same reason.
        if (recorder.boxes.size() != 1) {
            ADD_FAILURE() << recorder.boxes.size() << " boxes";
            recorder.boxes.clear();
            return L"";
        }
        // A copy, as clearing the list would destroy the element.
        Recorder::Box box = recorder.boxes.front();
        recorder.boxes.clear();
        EXPECT_EQ(box.owner, Owner());
        EXPECT_EQ(box.title, L"${tips}");
        EXPECT_EQ(box.button, L"${confirm}");
        EXPECT_EQ(box.count, 1);
        return box.text;
    }

    std::string WholeText(const Profile& live, const Profile* sc, const char16_t n[kSceneCount][kSceneNameUnits]) {
        return ProfileJson::WholeFileText(live, sc, n);
    }

    std::string dir;
    Recorder recorder;
    ProfileJson json;
    Profile live;
    Profile other;
    std::unique_ptr<Profile[]> scenes;
    std::unique_ptr<Profile[]> otherScenes;
    // Zeroed, so that a slot a test does not fill is written as sixteen zero bytes.
    char16_t names[kSceneCount][kSceneNameUnits] = {};
};

TEST_F(ProfileFiles, DefaultSceneFileMatchesTheFixtureByteForByte) {
    std::string fixture;
    ASSERT_TRUE(platform::ReadWholeFile(VL42_MANAGER_FIXTURES "/default_scene.spf", fixture));
    // Any change to key names, key order, number format or default values shows up here, since the
    // text is compared as a whole.
    EXPECT_EQ(ProfileJson::SceneFileText(live), fixture);
    EXPECT_TRUE(json.SaveSceneFile(live, PathOf("default.spf").c_str()));
    EXPECT_EQ(TakeBox(), L"${profile_save_ok}");
    EXPECT_EQ(Read("default.spf"), fixture);

    // The fixture loads back as the defaults.
    Customise(other, 4);
    // The target held other values before the load, so a field the reader skips would keep its
    // custom value and fail the comparison.
    EXPECT_TRUE(json.LoadSceneFile(PathOf("default.spf").c_str(), other));
    EXPECT_TRUE(recorder.boxes.empty());
    ExpectSameFileFields(live, other);
}

// The shorter form is used only if it reads back exactly. 5.8f widened to double needs 17 digits,
// while -12.5 and 3 are exact and stay short. For 0.3f the 15-digit form 0.300000011920929 is off
// by about 4e-17, so a comparison with a tolerance would take it and lose the exact value.
// Negative zero keeps its sign.
TEST_F(ProfileFiles, RealsPrintWith15DigitsOr17WhenNeeded) {
    const EqBand bands[] = {EqBand(-12.5f, 5.8f, 1000, 1), EqBand(0.1f, 3.0f, 20, 0),
                            EqBand(-0.0f, 1.5f, 20000, 1),
                            // 15 digits come within a rounding step of 0.3f but not onto it.
                            EqBand(0.3f, 9.0f, 63, 1)};
    cJSON* array = ProfileJson::BandsToJson(bands, 4);
    char* text = cJSON_PrintUnformatted(array);
    EXPECT_STREQ(text,
                 "[{\"freq\":1000,\"eqFactor\":5.8000001907348633,\"eqGain\":-12.5,\"enable\":1},"
                 "{\"freq\":20,\"eqFactor\":3,\"eqGain\":0.10000000149011612,\"enable\":0},"
                 "{\"freq\":20000,\"eqFactor\":1.5,\"eqGain\":-0,\"enable\":1},"
                 "{\"freq\":63,\"eqFactor\":9,\"eqGain\":0.30000001192092896,\"enable\":1}]");
    cJSON_free(text);
    cJSON_Delete(array);

    // No bands give an empty array, not a null node, so a channel with a band count of 0 still has
    // its eqArray.
    cJSON* empty = ProfileJson::BandsToJson(bands, 0);
    text = cJSON_PrintUnformatted(empty);
    EXPECT_STREQ(text, "[]");
    cJSON_free(text);
    cJSON_Delete(empty);
}

TEST_F(ProfileFiles, SceneFileWrittenThenReadComesBackEqual) {
    Customise(live, 1);
    // The bands from index 20 on keep their values in memory but are not written to the file.
    live.channels[0].eqSize = 20;  // a shorter band list survives too
    ASSERT_TRUE(json.SaveSceneFile(live, PathOf("a.spf").c_str()));
    EXPECT_EQ(TakeBox(), L"${profile_save_ok}");
    EXPECT_EQ(Read("a.spf"), ProfileJson::SceneFileText(live));

    // Three things the scene file does not carry: the source, a mixer trim and a band beyond the
    // 20 that are stored. They must survive the load.
    other.source = 5;
    other.mixTrim[1][2][3] = 7;
    other.GetEqBands(0)[25] = EqBand(3.0f, 2.0f, 4321, 0);
    ASSERT_TRUE(json.LoadSceneFile(PathOf("a.spf").c_str(), other));
    EXPECT_TRUE(recorder.boxes.empty());
    ExpectSameFileFields(live, other);
    // What the file does not carry stays.
    EXPECT_EQ(other.source, 5);
    EXPECT_EQ(other.mixTrim[1][2][3], 7);
    EXPECT_EQ(other.GetEqBands(0)[25].freq, 4321);
    // The file's model number is checked against the program's but not stored in the profile,
    // which keeps its -1.
    EXPECT_EQ(other.model, -1);
}

// One file carries the live profile, the scenes and the scene names. Each scene gets its own seed,
// so scenes stored in the wrong order would not compare equal.
TEST_F(ProfileFiles, WholeDeviceFileWrittenThenReadComesBackEqual) {
    Customise(live, 1);
    for (int k = 0; k < kSceneCount; ++k) {
        Customise(scenes[k], k + 2);
        // Volumes set on the targets beforehand, to show that loading the scenes leaves them
        // alone.
        otherScenes[k].mainVolume = 33;
        otherScenes[k].subVolume = 44;
    }
    // Slots hold 8 UTF-16 units. Two of the names fill their slot completely and leave no room for
    // a terminator, and the emoji takes two units as a surrogate pair.
    const std::u16string texts[kSceneCount] = {u"", u"Bass", u"12345678", u"低音炮", u"车载音响模式一二",
                                               u"a", u"😀ab", u"Night", u"ÄÖÜ", u"x"};
    // The string's copy writes no terminator; the units after a short name are zero because the
    // array was zeroed.
    for (int k = 0; k < kSceneCount; ++k) texts[k].copy(names[k], kSceneNameUnits);

    ASSERT_TRUE(json.SaveWholeFile(live, scenes.get(), names, PathOf("w.wpf").c_str()));
    // Unlike the scene save, a successful whole-device save shows no box.
    EXPECT_TRUE(recorder.boxes.empty());
    const std::string text = Read("w.wpf");
    EXPECT_EQ(text, WholeText(live, scenes.get(), names));
    // A slot is stored as the base64 text of all its 16 bytes, low byte first. The empty name is
    // sixteen zero bytes, and Bass begins with the bytes 42 00 61 00.
    EXPECT_NE(text.find("\"sceneName\":[\"AAAAAAAAAAAAAAAAAAAAAA==\",\"QgBhAHMAcwAAAAAAAAAAAA==\""),
              std::string::npos);

    char16_t back[kSceneCount][kSceneNameUnits];
    // Filled with question marks so that a unit the reader leaves unwritten can be told from a
    // zero it wrote.
    std::fill(&back[0][0], &back[0][0] + kSceneCount * kSceneNameUnits, u'?');
    ASSERT_TRUE(json.LoadWholeFile(PathOf("w.wpf").c_str(), other, otherScenes.get(), back));
    EXPECT_TRUE(recorder.boxes.empty());
    ExpectSameFileFields(live, other);
    for (int k = 0; k < kSceneCount; ++k) {
        ExpectSameFileFields(scenes[k], otherScenes[k], false);
        EXPECT_EQ(otherScenes[k].mainVolume, 33);  // the scenes' own volumes are not stored
        EXPECT_EQ(otherScenes[k].subVolume, 44);
        // Compared over the full slot with an explicit length, as a string built from the bare
        // pointer would stop at the first zero or run past a full slot.
        EXPECT_EQ(std::u16string(back[k], kSceneNameUnits), std::u16string(names[k], kSceneNameUnits)) << k;
    }
}

TEST_F(ProfileFiles, KeysInAnotherCaseAndOrderLoad) {
    Customise(live, 2);
    // Besides the changed case and order an unknown key is added, which the reader must pass over.
    std::string text = Edit(ProfileJson::SceneFileText(live), [](cJSON* doc) {
        Shuffle(doc);
        cJSON_AddItemToObject(doc, "extraKey", cJSON_CreateString("ignored"));
    });
    // Proves the keys were really changed; otherwise the load below would test an ordinary file.
    ASSERT_EQ(text.find("\"model\""), std::string::npos);
    ASSERT_TRUE(json.LoadSceneFile(Write("upper.spf", text).c_str(), other));
    EXPECT_TRUE(recorder.boxes.empty());
    ExpectSameFileFields(live, other);

    for (int k = 0; k < kSceneCount; ++k) Customise(scenes[k], k + 5);
    names[3][0] = u'Z';
    text = Edit(WholeText(live, scenes.get(), names), Shuffle);
    // A profile with default values, so the comparison does not profit from the scene loaded
    // above.
    Profile fresh;
    ASSERT_TRUE(json.LoadWholeFile(Write("upper.wpf", text).c_str(), fresh, otherScenes.get(),
                                   names));
    ExpectSameFileFields(live, fresh);
    for (int k = 0; k < kSceneCount; ++k) ExpectSameFileFields(scenes[k], otherScenes[k], false);
    EXPECT_EQ(names[3][0], u'Z');
}

TEST_F(ProfileFiles, LenientValuesTheFormatAllows) {
    const std::string base = ProfileJson::SceneFileText(live);
    // Output 1 with 20 bands.
    std::string text = Edit(base, [](cJSON* doc) {
        // The band count and the array's length have to agree. Output 1 starts with 31 bands, and
        // removing index 20 eleven times leaves the first 20.
        Set(doc, {"channels", "0", "eqSize"}, Num(20));
        for (int i = 0; i < 11; ++i) Remove(doc, {"channels", "0", "eqArray", "20"});
        // Any value other than zero counts as on, so 0.5 is stored as 1 and not cut down to 0.
        Set(doc, {"channels", "1", "eqArray", "4", "enable"}, Num(0.5));
        // Only the low byte is kept: 257 is 0x101 and becomes 1.
        Set(doc, {"channels", "2", "bypass"}, Num(257));
        // Whole-number fields drop the fraction without rounding, so 1000.9 becomes 1000 here, and
        // the model 62.7 below is taken as 62.
        Set(doc, {"channels", "3", "eqArray", "0", "freq"}, Num(1000.9));
        Set(doc, {"model"}, Num(62.7));
    });
    Customise(other, 3);
    // A marker just past the new band count, inside the 31 the profile has room for.
    other.GetEqBands(0)[25].freq = 4321;
    ASSERT_TRUE(json.LoadSceneFile(Write("lenient.spf", text).c_str(), other));
    EXPECT_TRUE(recorder.boxes.empty());
    EXPECT_EQ(other.channels[0].eqSize, 20);
    EXPECT_EQ(other.GetEqBands(0)[25].freq, 4321);  // beyond the band count: untouched
    EXPECT_EQ(other.channels[1].bands[4].enable, 1);
    EXPECT_EQ(other.channels[2].bypass, 1);
    EXPECT_EQ(other.channels[3].bands[0].freq, 1000);
}

TEST_F(ProfileFiles, ValuesAtTheEdgesOfTheirRangesLoad) {
    // An output switched off (-60 dB), the longest delay, the extreme band values, the last
    // role, link and output, the widest routing mask.
    const std::string text = Edit(ProfileJson::SceneFileText(live), [](cJSON* doc) {
        Set(doc, {"channels", "0", "gain"}, Num(-60));
        Set(doc, {"channels", "1", "gain"}, Num(0));
        Set(doc, {"channels", "0", "delay"}, Num(15));
        Set(doc, {"channels", "2", "eqArray", "0", "eqGain"}, Num(12));
        Set(doc, {"channels", "2", "eqArray", "1", "eqGain"}, Num(-18));
        Set(doc, {"channels", "2", "eqArray", "0", "eqFactor"}, Num(9));
        Set(doc, {"channels", "2", "eqArray", "1", "eqFactor"}, Num(0.5));
        Set(doc, {"channels", "2", "eqArray", "2", "freq"}, Num(20000));
        Set(doc, {"channels", "3", "crossover", "hp", "slope"}, Num(8));
        Set(doc, {"channels", "3", "crossover", "lp", "fs"}, Num(20));
        Set(doc, {"channels", "7", "eqSize"}, Num(0));
        // Depth 2 reaches the channel object. Its array is emptied to match the band count of 0
        // set above.
        cJSON_ReplaceItemInObject(Walk(doc, {"channels", "7"}, 2), "eqArray", cJSON_CreateArray());
        Set(doc, {"outputs", "0"}, Num(24));
        Set(doc, {"linkOutputs", "0"}, Num(7));
        Set(doc, {"currChannel"}, Num(7));
        Set(doc, {"linkMode"}, Num(1));
        // The last source and the last output with all 16 bits of the mask set; 65536 would be
        // refused.
        Set(doc, {"inputs", "6", "7"}, Num(0xFFFF));
    });
    ASSERT_TRUE(json.LoadSceneFile(Write("edges.spf", text).c_str(), other));
    EXPECT_TRUE(recorder.boxes.empty());
    EXPECT_EQ(other.channels[0].gain, -60.0f);
    EXPECT_EQ(other.channels[0].delay, 15.0f);
    EXPECT_EQ(other.channels[2].bands[0].gain, 12.0f);
    EXPECT_EQ(other.channels[2].bands[1].gain, -18.0f);
    EXPECT_EQ(other.channels[2].bands[0].q, 9.0f);
    EXPECT_EQ(other.channels[2].bands[1].q, 0.5f);
    EXPECT_EQ(other.channels[2].bands[2].freq, 20000);
    EXPECT_EQ(other.channels[3].crossover.hp.slope, 8);
    EXPECT_EQ(other.channels[3].crossover.lp.fs, 20);
    EXPECT_EQ(other.channels[7].eqSize, 0);
    EXPECT_EQ(other.outputs[0], 24);
    EXPECT_EQ(other.linkOutputs[0], 7);
    EXPECT_EQ(other.currChannel, 7);
    EXPECT_EQ(other.linkMode, 1);
    EXPECT_EQ(other.inputs[6][7], 0xFFFFu);
}

// Values a read-back stores that lie outside the menus' ranges: each loads and is stored as
// it is. (The reader refused all of these once, so a backup of such a device could not be
// restored.)
TEST_F(ProfileFiles, ValuesOutsideTheMenusRangesLoadAsTheyAre) {
    using Field = std::function<double(const Profile&)>;
    // The path says what to edit in the file and stored reads the same field back from the loaded
    // profile, so one loop can cover fields of different types.
    struct Case {
        const char* name;
        std::vector<std::string> path;
        double value;
        Field stored;
    };
    // Reals are kept as floats, so the expected value goes through float as well: 0.4 becomes the
    // nearest float. The whole numbers used here stay exact, as 65535 is far below the 24 bits a
    // float holds.
    auto real = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    const Field role3 = [](const Profile& p) { return p.outputs[3]; };
    const Field hpSlope = [](const Profile& p) { return p.channels[2].crossover.hp.slope; };
    const Field hpFs = [](const Profile& p) { return p.channels[2].crossover.hp.fs; };
    const Field lpFs = [](const Profile& p) { return p.channels[5].crossover.lp.fs; };
    const Field freq = [](const Profile& p) { return p.channels[1].bands[9].freq; };
    const Field q = [](const Profile& p) { return p.channels[1].bands[9].q; };
    const Field gain = [](const Profile& p) { return p.channels[1].bands[9].gain; };
    const Field trim = [](const Profile& p) { return p.channels[0].gain; };
    const Field delay = [](const Profile& p) { return p.channels[7].delay; };
    const std::vector<std::string> band = {"channels", "1", "eqArray", "9"};
    // Takes the path by value, so the shared prefix in band stays as it is for the next case.
    auto at = [](std::vector<std::string> path, const char* last) {
        path.push_back(last);
        return path;
    };
    // The largest values follow from the bytes a reply has for them. A role or slope is one byte,
    // up to 255, and a frequency two, up to 65535. Q reaches 255 + 255 / 100 = 257.55, band gain
    // 255 + 255 / 10 - 18 = 262.5, and delay 255 + 65535 / 1000 = 320.535.
    const Case cases[] = {
        {"role 25", {"outputs", "3"}, 25, role3},
        {"role 255", {"outputs", "3"}, 255, role3},
        {"linkMode 2", {"linkMode"}, 2, [](const Profile& p) { return p.linkMode; }},
        {"lockMode -1", {"lockMode"}, -1, [](const Profile& p) { return p.lockMode; }},
        {"hp slope 9", {"channels", "2", "crossover", "hp", "slope"}, 9, hpSlope},
        {"hp slope 255", {"channels", "2", "crossover", "hp", "slope"}, 255, hpSlope},
        {"hp fs 19", {"channels", "2", "crossover", "hp", "fs"}, 19, hpFs},
        {"hp fs 0", {"channels", "2", "crossover", "hp", "fs"}, 0, hpFs},
        {"lp fs 20001", {"channels", "5", "crossover", "lp", "fs"}, 20001, lpFs},
        {"lp fs 65535", {"channels", "5", "crossover", "lp", "fs"}, 65535, lpFs},
        {"band freq 19", at(band, "freq"), 19, freq},
        {"band freq 0", at(band, "freq"), 0, freq},
        {"band freq 20001", at(band, "freq"), 20001, freq},
        {"band freq 65535", at(band, "freq"), 65535, freq},
        {"Q 0.4", at(band, "eqFactor"), 0.4, q},
        {"Q 0.01", at(band, "eqFactor"), 0.01, q},
        {"Q 9.5", at(band, "eqFactor"), 9.5, q},
        {"Q 257.55", at(band, "eqFactor"), 257.55, q},
        {"band gain 12.5", at(band, "eqGain"), 12.5, gain},
        {"band gain 262.5", at(band, "eqGain"), 262.5, gain},
        {"trim 0.5", {"channels", "0", "gain"}, 0.5, trim},
        {"trim 127", {"channels", "0", "gain"}, 127, trim},
        {"trim -60.5", {"channels", "0", "gain"}, -60.5, trim},
        {"trim -257.55", {"channels", "0", "gain"}, -257.55, trim},
        {"delay 15.5", {"channels", "7", "delay"}, 15.5, delay},
        {"delay 320.535", {"channels", "7", "delay"}, 320.535, delay},
    };
    const std::string base = ProfileJson::SceneFileText(live);
    for (const Case& c : cases) {
        const std::string text = Edit(base, [&](cJSON* d) { Set(d, c.path, Num(c.value)); });
        // Fills the target anew, so that a value stored by the previous case cannot pass for this
        // one's.
        Customise(other, 2);
        ASSERT_TRUE(json.LoadSceneFile(Write("wide.spf", text).c_str(), other)) << c.name;
        EXPECT_TRUE(recorder.boxes.empty()) << c.name;
        recorder.boxes.clear();
        EXPECT_EQ(c.stored(other), real(c.value)) << c.name;
    }
}

// ---- a profile as a read-back fills it ---------------------------------------------------
//
// Each reply carries a value in a fixed byte layout; these give the value a reply's bytes
// stand for, computed as the decoders compute them, so the extremes below are values a
// processor can really report.
float ReplyQ(int whole, int hundredths) { return static_cast<float>(whole + hundredths / 100.0); }
// The gain is sent with an offset of 18 so that it is never negative on the wire: bytes 0 and 0
// mean -18 dB, 30 and 0 mean 12 dB.
float ReplyBandGain(int whole, int tenths) { return static_cast<float>(whole + tenths / 10.0 - 18.0); }
// The fraction counts thousandths and may exceed 999: 255 and 65535 give 320.535, while 15 and 21
// give 15.021.
float ReplyDelay(int ms, int thousandths) { return static_cast<float>(ms + thousandths / 1000.0); }
// The byte is signed, so the range is -128 to 127 dB.
float ReplyTrimByte(std::int8_t dB) { return static_cast<float>(dB); }
// The two parts give an attenuation and the minus sign is implied: 0 and 1 stand for -0.01 dB.
// Like the others it is computed in double and narrowed once at the end, since rounding earlier
// could give a different float.
float ReplyTrimHundredths(int whole, int hundredths) { return static_cast<float>(-(whole + hundredths / 100.0)); }

// Fills what a file carries the way the reply handlers store a read-back: values as
// reported, the crossover through its setters; seed picks among the extremes.
void ReadBack(Profile& p, int seed) {
    // The main volume is held as a step and not in dB, so the reported value is converted first;
    // 127 and -128 are the ends of a signed byte.
    const int reportedDb[] = {127, -128, 0, -60};
    p.mainVolume = MainVolumeStepFromDb(reportedDb[seed % 4]);
    p.subVolume = seed * 255;
    // A mute flag is stored as the byte that was reported, here 255 or 254, and not reduced to 0
    // or 1.
    p.mainVolumeMute = 255 - seed % 2;
    const float trims[] = {ReplyTrimByte(127), ReplyTrimByte(-128), ReplyTrimHundredths(255, 255),
                           ReplyTrimHundredths(0, 1), ReplyTrimByte(0)};
    const float delays[] = {ReplyDelay(255, 65535), ReplyDelay(0, 0), ReplyDelay(255, 999), ReplyDelay(15, 21)};
    const float qs[] = {ReplyQ(255, 255), ReplyQ(0, 1), ReplyQ(255, 99), ReplyQ(9, 0)};
    const float gains[] = {ReplyBandGain(255, 255), ReplyBandGain(0, 0), ReplyBandGain(255, 9), ReplyBandGain(30, 0)};
    // Both ends of a 16-bit value, then 24000, which is above the menus' 20000, and 20, the lowest
    // frequency they offer.
    const int freqs[] = {0xFFFF, 0, 24000, 20};
    const int roles[] = {255, 0, 24, 25, 200, 6, 12, 128};
    for (int k = 0; k < kOutputCount; ++k) {
        OutputChannel& ch = p.channels[k];
        // Stepping through lists of different lengths with the same index changes the pairing from
        // output to output: index 4 takes trim 4 but delay 0.
        const int i = seed + k;
        ch.gain = trims[i % 5];
        ch.delay = delays[i % 4];
        ch.mute = i % 2 ? 255 : 0;
        ch.phase = i % 2 ? -128 : 127;  // a sign-extended byte
        ch.bypass = static_cast<std::uint8_t>(i % 2 ? 255 : 0);
        ch.crossover.setHPFs(i % 2 ? 0xFFFF : 0);
        ch.crossover.setHPSlope(255);
        ch.crossover.setHPType(255);
        ch.crossover.setLPFs(20000);
        ch.crossover.setLPSlope(i % 3 ? 0 : 200);
        ch.crossover.setLPType(3);
        for (int b = 0; b < ch.eqSize; ++b) {
            // The band index moves on by one each time, while the output shifts the three lists by
            // 1, 2 and 3 places, so gain, Q and frequency meet in different combinations.
            ch.bands[b] = EqBand(gains[(b + i) % 4], qs[(b + 2 * i) % 4], freqs[(b + 3 * i) % 4], 1);
        }
        p.outputs[k] = roles[(k + seed) % 8];
        // k ^ 1 pairs neighbours, 0 with 1 up to 6 with 7, so no output is linked to itself. Odd
        // seeds have no links at all.
        p.linkOutputs[k] = seed % 2 ? -1 : k ^ 1;
        // All 16 bits of the routing mask, or just the lowest and the highest.
        for (int s = 0; s < kSourceCount; ++s) p.inputs[s][k] = (s + k + seed) % 2 ? 0xFFFFu : 0x8001u;
    }
    p.currChannel = 7 - seed % 8;
    p.linkMode = seed % 2;
    p.lockMode = seed % 2;
}

// Eight seeds bring each of the listed extremes to the outputs. A file the program saved itself
// has to load again, however unusual the values the processor reported.
TEST_F(ProfileFiles, SceneFileOfAReadBackLoadsBackEqual) {
    for (int seed = 0; seed < 8; ++seed) {
        ReadBack(live, seed);
        ASSERT_TRUE(json.SaveSceneFile(live, PathOf("device.spf").c_str())) << seed;
        EXPECT_EQ(TakeBox(), L"${profile_save_ok}");
        // Gives the target ordinary values first, so the extremes can only have come from the
        // file.
        Customise(other, seed);
        ASSERT_TRUE(json.LoadSceneFile(PathOf("device.spf").c_str(), other)) << seed;
        EXPECT_TRUE(recorder.boxes.empty()) << seed;
        recorder.boxes.clear();
        ExpectSameFileFields(live, other);
        // Writing the loaded profile again must give the same bytes, which also covers fields the
        // comparison above does not look at.
        EXPECT_EQ(ProfileJson::SceneFileText(other), Read("device.spf")) << seed;
    }
}

TEST_F(ProfileFiles, WholeDeviceFileOfAReadBackLoadsBackEqual) {
    ReadBack(live, 0);
    for (int k = 0; k < kSceneCount; ++k) ReadBack(scenes[k], k + 1);
    // The last unit of the last slot, with all bits set: losing a single byte at the end of a name
    // would show.
    names[9][7] = u'\xFFFF';
    ASSERT_TRUE(json.SaveWholeFile(live, scenes.get(), names, PathOf("device.wpf").c_str()));
    for (int k = 0; k < kSceneCount; ++k) Customise(otherScenes[k], k);
    char16_t back[kSceneCount][kSceneNameUnits] = {};
    ASSERT_TRUE(json.LoadWholeFile(PathOf("device.wpf").c_str(), other, otherScenes.get(), back));
    EXPECT_TRUE(recorder.boxes.empty());
    ExpectSameFileFields(live, other);
    for (int k = 0; k < kSceneCount; ++k) ExpectSameFileFields(scenes[k], otherScenes[k], false);
    EXPECT_EQ(back[9][7], u'\xFFFF');
    // Live profile, scenes and names together must print to the very text they were read from.
    EXPECT_EQ(WholeText(other, otherScenes.get(), back), Read("device.wpf"));
}

// One way to damage a file: a label for failure messages, the edit to make and the text key of the
// box the reader must show.
struct BadCase {
    const char* name;
    std::function<void(cJSON*)> edit;
    const wchar_t* key;
};

const wchar_t* const kLoadError = L"${profile_load_error}";

// Each case breaks one rule in an otherwise good scene file. A model number that differs gets a
// message of its own, while a missing or wrongly typed one counts as a load error like the rest.
// Many values lie just past a limit: role 256, link 8, slope 256, Q 257.6 where 257.55 still
// loads. The path and the value are captured by copy, as the edits run after this function has
// returned.
std::vector<BadCase> BadSceneCases() {
    auto set = [](std::vector<std::string> path, double v) {
        return [=](cJSON* d) { Set(d, path, Num(v)); };
    };
    // Takes a function that makes the node, not the node itself, because the document frees what
    // it is given and a second run would need a new one. It also allows values a number node
    // cannot hold, such as the raw text 1e400.
    auto setItem = [](std::vector<std::string> path, std::function<cJSON*()> make) {
        return [=](cJSON* d) { Set(d, path, make()); };
    };
    auto remove = [](std::vector<std::string> path) { return [=](cJSON* d) { Remove(d, path); }; };
    auto append = [](std::vector<std::string> path) {
        return [=](cJSON* d) { Append(d, path, Num(1)); };
    };
    const std::vector<std::string> hp = {"channels", "2", "crossover", "hp"};
    const std::vector<std::string> lp = {"channels", "5", "crossover", "lp"};
    auto at = [](std::vector<std::string> path, const char* last) {
        path.push_back(last);
        return path;
    };
    const std::vector<std::string> band = {"channels", "1", "eqArray", "9"};
    return {
        {"model 63", set({"model"}, 63), L"${software_not_match}"},
        {"model -1", set({"model"}, -1), L"${software_not_match}"},
        {"model a string", setItem({"model"}, [] { return cJSON_CreateString("62"); }), kLoadError},
        {"model missing", remove({"model"}), kLoadError},
        {"mainVolume missing", remove({"mainVolume"}), kLoadError},
        {"mainVolumeMute a string", setItem({"mainVolumeMute"}, [] { return cJSON_CreateString("0"); }), kLoadError},
        {"channels missing", remove({"channels"}), kLoadError},
        {"lockMode missing", remove({"lockMode"}), kLoadError},
        {"inputs with 6 rows", remove({"inputs", "6"}), kLoadError},
        {"inputs row of 9", append({"inputs", "3"}), kLoadError},
        {"outputs of 7", remove({"outputs", "0"}), kLoadError},
        {"showChEqualizer of 9", append({"showChEqualizer"}), kLoadError},
        {"channels of 7", remove({"channels", "7"}), kLoadError},
        {"eqArray one short", remove({"channels", "4", "eqArray", "0"}), kLoadError},
        {"eqArray one more", [](cJSON* d) {
             // The declared band count stays the same while the array grows by one, so only the
             // disagreement between the two is wrong.
             Append(d, {"channels", "6", "eqArray"},
                    cJSON_Duplicate(Walk(d, {"channels", "6", "eqArray", "0"}, 4), true));
         }, kLoadError},
        {"eqSize 31 on output 7", [](cJSON* d) {
             // Output 7, at index 6, has room for 11 bands. The array is extended to match the
             // declared 31, so count and length agree and only this output's own limit is
             // exceeded, although 31 is fine for output 1.
             Set(d, {"channels", "6", "eqSize"}, Num(31));
             for (int i = 11; i < 31; ++i)
                 Append(d, {"channels", "6", "eqArray"},
                        cJSON_Duplicate(Walk(d, {"channels", "6", "eqArray", "0"}, 4), true));
         }, kLoadError},
        {"eqSize 32", set({"channels", "0", "eqSize"}, 32), kLoadError},
        {"eqSize -1", set({"channels", "0", "eqSize"}, -1), kLoadError},
        {"outputs a number", set({"outputs"}, 6), kLoadError},
        {"currChannel a string", setItem({"currChannel"}, [] { return cJSON_CreateString("0"); }), kLoadError},
        {"channel a number", set({"channels", "3"}, 1), kLoadError},
        {"crossover an array", setItem({"channels", "3", "crossover"}, [] { return cJSON_CreateArray(); }), kLoadError},
        {"hp missing", remove({"channels", "3", "crossover", "hp"}), kLoadError},
        {"band a string", setItem(band, [] { return cJSON_CreateString("x"); }), kLoadError},
        {"enable a string", setItem(at(band, "enable"), [] { return cJSON_CreateString("1"); }), kLoadError},
        {"eqGain missing", remove(at(band, "eqGain")), kLoadError},
        {"role 256", set({"outputs", "3"}, 256), kLoadError},
        {"role -1", set({"outputs", "3"}, -1), kLoadError},
        {"link 8", set({"linkOutputs", "2"}, 8), kLoadError},
        {"link -2", set({"linkOutputs", "2"}, -2), kLoadError},
        {"link to itself", set({"linkOutputs", "2"}, 2), kLoadError},
        {"currChannel 8", set({"currChannel"}, 8), kLoadError},
        {"currChannel -1", set({"currChannel"}, -1), kLoadError},
        {"linkMode beyond 32 bits", set({"linkMode"}, 1e10), kLoadError},
        {"lockMode beyond 32 bits", set({"lockMode"}, -3e9), kLoadError},
        {"mute beyond 32 bits", set({"channels", "4", "mute"}, 2147483648.0), kLoadError},
        {"bypass beyond 32 bits", set({"channels", "4", "bypass"}, 1e12), kLoadError},
        {"showChEqualizer beyond 32 bits", set({"showChEqualizer", "1"}, -1e10), kLoadError},
        {"routing mask -1", set({"inputs", "1", "1"}, -1), kLoadError},
        {"routing mask 65536", set({"inputs", "1", "1"}, 65536), kLoadError},
        {"hp type 0", set(at(hp, "type"), 0), kLoadError},
        {"lp type 4", set(at(lp, "type"), 4), kLoadError},
        {"hp slope 256", set(at(hp, "slope"), 256), kLoadError},
        {"lp slope -1", set(at(lp, "slope"), -1), kLoadError},
        {"hp fs -1", set(at(hp, "fs"), -1), kLoadError},
        {"lp fs 65536", set(at(lp, "fs"), 65536), kLoadError},
        {"band freq -1", set(at(band, "freq"), -1), kLoadError},
        {"band freq 65536", set(at(band, "freq"), 65536), kLoadError},
        {"Q 0", set(at(band, "eqFactor"), 0), kLoadError},
        {"Q -0", set(at(band, "eqFactor"), -0.0), kLoadError},
        {"Q -1", set(at(band, "eqFactor"), -1), kLoadError},
        {"Q 257.6", set(at(band, "eqFactor"), 257.6), kLoadError},
        {"band gain 262.6", set(at(band, "eqGain"), 262.6), kLoadError},
        {"band gain -18.5", set(at(band, "eqGain"), -18.5), kLoadError},
        {"band gain beyond a double", setItem(at(band, "eqGain"), [] { return cJSON_CreateRaw("1e400"); }), kLoadError},
        {"trim 127.5", set({"channels", "0", "gain"}, 127.5), kLoadError},
        {"trim -257.6", set({"channels", "0", "gain"}, -257.6), kLoadError},
        {"trim beyond a float", set({"channels", "0", "gain"}, -1e300), kLoadError},
        {"delay -0.5", set({"channels", "7", "delay"}, -0.5), kLoadError},
        {"delay 320.6", set({"channels", "7", "delay"}, 320.6), kLoadError},
    };
}

TEST_F(ProfileFiles, EveryBadSceneFileShowsItsKeyAndChangesNothing) {
    const std::string base = ProfileJson::SceneFileText(live);
    Customise(other, 6);
    // The printed text serves as a snapshot, so one string comparison covers every field that a
    // scene file carries.
    const std::string before = ProfileJson::SceneFileText(other);
    for (const BadCase& c : BadSceneCases()) {
        const std::string text = Edit(base, c.edit);
        // Guards against a case whose edit does nothing, for instance through a mistyped path,
        // which would then test the good file.
        ASSERT_NE(text, base) << c.name;
        EXPECT_FALSE(json.LoadSceneFile(Write("bad.spf", text).c_str(), other)) << c.name;
        EXPECT_EQ(TakeBox(), c.key) << c.name;
        // Many of the wrong values sit late in the file, such as the delay of the last output, so
        // the reader has to check everything before it stores the first field.
        EXPECT_EQ(ProfileJson::SceneFileText(other), before) << c.name;
    }
    // The unedited base loads, so each case failed for its own edit alone.
    EXPECT_TRUE(json.LoadSceneFile(Write("good.spf", base).c_str(), other));
    EXPECT_TRUE(recorder.boxes.empty());
}

// A path that cannot be read gives the open error from both readers. Text that is not JSON gives
// the open error from the scene reader but the load error from the whole-device reader, hence two
// keys for each case.
TEST_F(ProfileFiles, UnreadableOrNonJsonFilesShowTheirKeys) {
    Customise(other, 2);
    const std::string before = ProfileJson::SceneFileText(other);
    struct Case {
        const char* name;
        std::wstring path;
        const wchar_t* sceneKey;
        const wchar_t* wholeKey;
    } cases[] = {
        {"missing file", PathOf("none.spf"), L"${profile_open_error}", L"${profile_open_error}"},
        {"a directory", PathOf(""), L"${profile_open_error}", L"${profile_open_error}"},
        {"not JSON", Write("text.spf", "model=62"), L"${profile_open_error}", kLoadError},
        {"empty", Write("empty.spf", ""), L"${profile_open_error}", kLoadError},
        {"cut short", Write("short.spf", ProfileJson::SceneFileText(live).substr(0, 500)),
         L"${profile_open_error}", kLoadError},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(json.LoadSceneFile(c.path.c_str(), other)) << c.name;
        EXPECT_EQ(TakeBox(), c.sceneKey) << c.name;
        EXPECT_FALSE(json.LoadWholeFile(c.path.c_str(), other, otherScenes.get(), names)) << c.name;
        EXPECT_EQ(TakeBox(), c.wholeKey) << c.name;
        // Neither of the two refused loads may have touched the profile, and the snapshot is
        // compared after both.
        EXPECT_EQ(ProfileJson::SceneFileText(other), before) << c.name;
    }
}

TEST_F(ProfileFiles, EveryBadWholeDeviceFileShowsItsKeyAndChangesNothing) {
    for (int k = 0; k < kSceneCount; ++k) Customise(scenes[k], k);
    const std::string base = WholeText(live, scenes.get(), names);

    Customise(other, 9);
    for (int k = 0; k < kSceneCount; ++k) Customise(otherScenes[k], 20 + k);
    char16_t otherNames[kSceneCount][kSceneNameUnits];
    // Letters that differ from the zeroed names in the file, such as F for slot 2 and unit 3, so a
    // name stored too early would show.
    for (int k = 0; k < kSceneCount; ++k)
        for (int i = 0; i < kSceneNameUnits; ++i) otherNames[k][i] = static_cast<char16_t>(u'A' + k + i);
    // Covers the live profile, the scenes and the names at once, because a refused file must
    // change none of them.
    const std::string before = WholeText(other, otherScenes.get(), otherNames);

    std::vector<BadCase> cases = {
        {"model 63", [](cJSON* d) { Set(d, {"model"}, Num(63)); }, L"${software_not_match}"},
        {"model missing", [](cJSON* d) { Remove(d, {"model"}); }, kLoadError},
        {"subVolume missing", [](cJSON* d) { Remove(d, {"subVolume"}); }, kLoadError},
        {"sceneName of 9", [](cJSON* d) { Remove(d, {"sceneName", "9"}); }, kLoadError},
        {"sceneName missing", [](cJSON* d) { Remove(d, {"sceneName"}); }, kLoadError},
        {"sceneName item a number", [](cJSON* d) { Set(d, {"sceneName", "4"}, Num(1)); }, kLoadError},
        {"currentProfile missing", [](cJSON* d) { Remove(d, {"currentProfile"}); }, kLoadError},
        {"currentProfile role 256", [](cJSON* d) { Set(d, {"currentProfile", "outputs", "0"}, Num(256)); }, kLoadError},
        {"sceneArray of 9", [](cJSON* d) { Remove(d, {"sceneArray", "9"}); }, kLoadError},
        {"sceneArray of 11", [](cJSON* d) {
             // Depth 2 reaches the first scene, and its copy makes the array one too long.
             Append(d, {"sceneArray"}, cJSON_Duplicate(Walk(d, {"sceneArray", "0"}, 2), true));
         }, kLoadError},
        {"scene 5 a number", [](cJSON* d) { Set(d, {"sceneArray", "4"}, Num(0)); }, kLoadError},
        {"scene 10 Q 0", [](cJSON* d) {
             // The fault lies in the last scene, after nine good ones and a good live profile;
             // nothing of those may have been stored by the time it is found.
             Set(d, {"sceneArray", "9", "channels", "0", "eqArray", "0", "eqFactor"}, Num(0));
         }, kLoadError},
        {"scene 6 without channels", [](cJSON* d) { Remove(d, {"sceneArray", "5", "channels"}); }, kLoadError},
    };
    for (const BadCase& c : cases) {
        const std::string text = Edit(base, c.edit);
        ASSERT_NE(text, base) << c.name;
        EXPECT_FALSE(json.LoadWholeFile(Write("bad.wpf", text).c_str(), other, otherScenes.get(),
                                        otherNames))
            << c.name;
        EXPECT_EQ(TakeBox(), c.key) << c.name;
        EXPECT_EQ(WholeText(other, otherScenes.get(), otherNames), before) << c.name;
    }
    // The base text loads, so each refusal above was due to the edit. This comes last because it
    // overwrites the profiles the snapshot was taken from.
    EXPECT_TRUE(json.LoadWholeFile(Write("good.wpf", base).c_str(), other, otherScenes.get(),
                                   otherNames));
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(ProfileFiles, SceneNamesDecodeIntoTheirSixteenByteSlot) {
    struct Case {
        const char* base64;
        // Built with an explicit length, since a string made from the bare literal would end at
        // the first zero unit.
        std::u16string slot;  // all 8 units
    } cases[] = {
        {"QQBCAA==", std::u16string(u"AB\0\0\0\0\0\0", 8)},
        {"Q*QB!CA\nA==", std::u16string(u"AB\0\0\0\0\0\0", 8)},  // outside the alphabet: skipped
        // 18 bytes (nine U+4F60): whole groups fit up to 15 bytes, the 16th stays zero.
        {"YE9gT2BPYE9gT2BPYE9gT2BP", std::u16string(u"\u4F60\u4F60\u4F60\u4F60\u4F60\u4F60\u4F60\u0060", 8)},
        {"", std::u16string(8, u'\0')},
    };
    for (const Case& c : cases) {
        const std::string text = Edit(WholeText(live, scenes.get(), names), [&](cJSON* d) {
            Set(d, {"sceneName", "2"}, cJSON_CreateString(c.base64));
        });
        char16_t slots[kSceneCount][kSceneNameUnits];
        // With question marks in place beforehand, a slot that comes back as zeros shows that the
        // reader clears what a short name does not fill.
        std::fill(&slots[0][0], &slots[0][0] + kSceneCount * kSceneNameUnits, u'?');
        ASSERT_TRUE(json.LoadWholeFile(Write("names.wpf", text).c_str(), other, otherScenes.get(), slots))
            << c.base64;
        // In the nine-unit case five groups of three bytes fill 15 of the 16 bytes and a sixth
        // would run over. The last unit therefore gets only its low byte, 60, and becomes U+0060.
        EXPECT_EQ(std::u16string(slots[2], kSceneNameUnits), c.slot) << c.base64;
        // The neighbouring slot must hold its own name, which is empty, and nothing of the edited
        // one.
        EXPECT_EQ(std::u16string(slots[1], kSceneNameUnits), std::u16string(8, u'\0'));
    }
}

TEST_F(ProfileFiles, AFailedSaveLeavesTheOldFileAndSaysSo) {
    // Nowhere to write.
    EXPECT_FALSE(json.SaveSceneFile(live, PathOf("no/such/dir/a.spf").c_str()));
    EXPECT_EQ(TakeBox(), L"${profile_create_error}");
    // A failed whole-device save is reported by the return value alone; no box is shown, unlike
    // for a scene.
    EXPECT_FALSE(json.SaveWholeFile(live, scenes.get(), names, PathOf("no/such/dir/a.wpf").c_str()));
    EXPECT_TRUE(recorder.boxes.empty());

    // An existing file whose temporary neighbour cannot be created (its name would be too
    // long): the old contents stay.
    const std::string longName = std::string(250, 'p') + ".spf";
    // The name has 254 characters, within the usual limit of 255 for a file name, so the file
    // itself can be created but a longer temporary name next to it cannot.
    Write(longName, "old contents");
    EXPECT_FALSE(json.SaveSceneFile(live, PathOf(longName).c_str()));
    EXPECT_EQ(TakeBox(), L"${profile_create_error}");
    // The new text goes to a temporary file first, so a failure at that point leaves the existing
    // file alone.
    EXPECT_EQ(Read(longName), "old contents");
    EXPECT_FALSE(json.SaveWholeFile(live, scenes.get(), names, PathOf(longName).c_str()));
    EXPECT_EQ(Read(longName), "old contents");

    // A good save replaces an existing file completely.
    Write("b.spf", std::string(100000, 'x'));
    EXPECT_TRUE(json.SaveSceneFile(live, PathOf("b.spf").c_str()));
    EXPECT_EQ(TakeBox(), L"${profile_save_ok}");
    // The old file was a run of 100000 letters, so anything left over after the new text would
    // show.
    EXPECT_EQ(Read("b.spf"), ProfileJson::SceneFileText(live));
    EXPECT_EQ(fs::directory_iterator(dir) != fs::directory_iterator(), true);
    int files = 0;
    // The two regular files expected are the long-named one and b.spf; the other saves in this
    // test failed and must have left nothing.
    for (const auto& entry : fs::directory_iterator(dir)) files += entry.is_regular_file();
    EXPECT_EQ(files, 2);  // no temporary file left behind
}

TEST_F(ProfileFiles, ReadFileToBufferGivesTheBytesAndANul) {
    // The length is given so that the zero byte inside is kept. The read must neither stop there
    // nor convert the line ending.
    const std::string bytes("a\0b\r\nc", 6);
    char* buffer = ReadFileToBuffer(Write("raw.bin", bytes).c_str());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::string(buffer, 6), bytes);
    EXPECT_EQ(buffer[6], '\0');
    // The caller owns the buffer and releases it with free.
    std::free(buffer);
    // An empty file gives a buffer holding just the final zero, so null is left to mean that the
    // file could not be read.
    buffer = ReadFileToBuffer(Write("zero.bin", "").c_str());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer[0], '\0');
    std::free(buffer);
    EXPECT_EQ(ReadFileToBuffer(PathOf("missing").c_str()), nullptr);
    EXPECT_EQ(ReadFileToBuffer(PathOf("").c_str()), nullptr);
    EXPECT_EQ(ReadFileToBuffer(nullptr), nullptr);
    // Only a regular file is read: a directory or a device (one that never ends) is not.
    EXPECT_EQ(ReadFileToBuffer(fs::path(dir).wstring().c_str()), nullptr);
    // Reading this device to its end would never finish, so the path has to be refused for what it
    // is before any reading starts.
    EXPECT_EQ(ReadFileToBuffer(L"/dev/zero"), nullptr);
}

TEST_F(ProfileFiles, ReadersLogTheirOutcome) {
    const fs::path log = fs::path(dir) / "save.log";
    // Sends the debug log to a file in the temporary directory, where TearDown removes it with the
    // rest.
    InitConsoleWindow(log.wstring().c_str());
    const std::string base = ProfileJson::SceneFileText(live);
    json.LoadSceneFile(Write("ok.spf", base).c_str(), other);
    json.LoadSceneFile(Write("m.spf", Edit(base, [](cJSON* d) { Set(d, {"model"}, Num(63)); })).c_str(), other);
    json.LoadSceneFile(Write("r.spf", Edit(base, [](cJSON* d) { Set(d, {"currChannel"}, Num(8)); })).c_str(), other);
    // The log is closed before it is read, so that every line has reached the file.
    CloseDebugLog();
    // The two refused loads have shown boxes, which are not what this test looks at.
    recorder.boxes.clear();
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(log.string(), text));
    // Three loads give four lines: the good one writes one, and the two refused ones share three,
    // so one of them writes two.
    EXPECT_EQ(text,
              "read profile file ok\n"
              "read profile file error! error1\n"
              "read profile file error! error\n"
              "read profile file error! error1\n");
}

// Without a sink (the reader the fuzzer and the tests use bare) every outcome is the same,
// only no box is shown; and the sink handed to one reader is not another's.
TEST_F(ProfileFiles, WithoutASinkTheOutcomesAreTheSameAndNothingIsShown) {
    // No SetOwner call, so this reader has neither an owner window nor a sink.
    ProfileJson silent;
    Customise(other, 4);
    const std::string before = ProfileJson::SceneFileText(other);
    EXPECT_FALSE(silent.LoadSceneFile(PathOf("none.spf").c_str(), other));
    EXPECT_FALSE(silent.LoadWholeFile(Write("text.wpf", "model=62").c_str(), other, otherScenes.get(), names));
    // The missing file and the text that is not JSON are refused just as with a sink, and the
    // profile stays as it was.
    EXPECT_EQ(ProfileJson::SceneFileText(other), before);
    EXPECT_FALSE(silent.SaveSceneFile(live, PathOf("no/such/dir/a.spf").c_str()));
    ASSERT_TRUE(silent.SaveSceneFile(live, PathOf("a.spf").c_str()));
    ASSERT_TRUE(silent.LoadSceneFile(PathOf("a.spf").c_str(), other));
    EXPECT_EQ(ProfileJson::SceneFileText(other), ProfileJson::SceneFileText(live));
    // The fixture's recorder belongs to json; a box here would mean that readers share their sink.
    EXPECT_TRUE(recorder.boxes.empty());

    // The fixture's reader still shows its own.
    EXPECT_FALSE(json.LoadSceneFile(PathOf("none.spf").c_str(), other));
    EXPECT_EQ(TakeBox(), L"${profile_open_error}");
}

}  // namespace
