// Both profile file readers (scene files and whole-device files) on any file:
//   - a refused file changes nothing the reader was given;
//   - what a reader accepted, written again by the writer of that kind, is read back and
//     written out the same (a reader takes every file its writer makes of what it read).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "manager/profile.h"
#include "manager/profile_json.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

// The bytes of an object, to tell that a refused read wrote nothing into it.
template <class T>
void Snapshot(const T& object, std::string& out) {
    out.assign(reinterpret_cast<const char*>(&object), sizeof object);
}

// What a whole-device file fills. The profiles are large: they are made once and built
// afresh in place for every input, which keeps the run fast.
struct Whole {
    Profile live;
    Profile scenes[kSceneCount];
    char16_t names[kSceneCount][kSceneNameUnits] = {};

    void Fresh() {
        std::destroy_at(&live);
        std::construct_at(&live);
        for (Profile& p : scenes) {
            std::destroy_at(&p);
            std::construct_at(&p);
        }
        std::memset(names, 0, sizeof names);
    }
    std::string Text() const { return ProfileJson::WholeFileText(live, scenes, names); }
};

Profile& FreshProfile(int which) {
    static auto profiles = std::make_unique<Profile[]>(2);
    Profile& p = profiles[which];
    std::destroy_at(&p);
    std::construct_at(&p);
    return p;
}

Whole& FreshWhole(int which) {
    static auto wholes = std::make_unique<Whole[]>(2);
    wholes[which].Fresh();
    return wholes[which];
}

std::wstring WriteText(const char* name, const std::string& text) {
    return fuzz::Files::Get().Write(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void FuzzSceneFile(const std::wstring& path) {
    static std::string before, after;
    ProfileJson json;
    Profile& target = FreshProfile(0);
    Snapshot(target, before);
    if (!json.LoadSceneFile(path.c_str(), target)) {
        Snapshot(target, after);
        Check(after == before, "a refused scene file changes nothing");
        return;
    }
    const std::string written = ProfileJson::SceneFileText(target);
    const std::wstring again = WriteText("again.spf", written);
    Profile& reread = FreshProfile(1);
    Check(json.LoadSceneFile(again.c_str(), reread), "the scene file written of what was read is read back");
    Check(ProfileJson::SceneFileText(reread) == written, "and gives the same file");
}

void FuzzWholeFile(const std::wstring& path) {
    static std::string before, after;
    ProfileJson json;
    Whole& target = FreshWhole(0);
    Snapshot(target, before);
    if (!json.LoadWholeFile(path.c_str(), target.live, target.scenes, target.names)) {
        Snapshot(target, after);
        Check(after == before, "a refused whole-device file changes nothing");
        return;
    }
    const std::string written = target.Text();
    const std::wstring again = WriteText("again.wpf", written);
    Whole& reread = FreshWhole(1);
    Check(json.LoadWholeFile(again.c_str(), reread.live, reread.scenes, reread.names),
          "the whole-device file written of what was read is read back");
    Check(reread.Text() == written, "and gives the same file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring path = fuzz::Files::Get().Write("input.json", data, size);
    FuzzSceneFile(path);
    FuzzWholeFile(path);
    return 0;
}
