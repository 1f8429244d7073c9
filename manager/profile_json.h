// Scene files (.spf: one configuration) and whole-device files (.wpf: the live
// configuration, the ten device scenes and their names), both unformatted JSON.
//
// Readers check the whole file into a staging copy and store nothing unless every check
// passes; on failure they have told the user (a notice through the sink SetOwner names) and the
// targets are as they were. A reader loads every file the writers write, a whole-device
// file saved after a read-back included: values are stored as the processor may report
// them, also outside the menus' ranges. It refuses what is unsafe to keep: an index or
// count outside its array, a number that is not finite or does not fit its field, a Q of
// 0, or a value the processor's messages cannot carry. Writers write a temporary file beside the target and rename it
// over the target, so a failed save leaves the old file intact.
#pragma once

#include <cstdint>
#include <string>

#include "manager/profile.h"
#include "platform/win_types.h"

struct cJSON;
class MessageSink;

// The whole file at path with a NUL after it, or null when it cannot be opened, is not a
// regular file or cannot be read in full. The caller frees it with std::free.
char* ReadFileToBuffer(const wchar_t* path);

class ProfileJson {
public:
    // The window that owns the operation's message boxes and the sink that shows them (not
    // owned; null, the default: nothing is shown).
    void SetOwner(HWND owner, MessageSink* sink) {
        mOwner = owner;
        mSink = sink;
    }

    // Writes a scene file of profile, then shows "${profile_save_ok}", or
    // "${profile_create_error}" when the file could not be written. Returns whether it was.
    bool SaveSceneFile(const Profile& profile, const wchar_t* path);
    // Writes a whole-device file: live's volumes and configuration, the ten scenes and
    // their name slots. Shows nothing; returns whether the file was written.
    bool SaveWholeFile(const Profile& live, const Profile scenes[kSceneCount],
                       const char16_t names[kSceneCount][kSceneNameUnits], const wchar_t* path);

    // Reads a scene file into target. True on success; false after a notice, with target
    // unchanged.
    bool LoadSceneFile(const wchar_t* path, Profile& target);
    // Reads a whole-device file into the live profile, the ten scene profiles and their
    // name slots. True on success; false after a notice, with nothing changed.
    bool LoadWholeFile(const wchar_t* path, Profile& live, Profile scenes[kSceneCount],
                       char16_t names[kSceneCount][kSceneNameUnits]);

    // The texts the writers write.
    static std::string SceneFileText(const Profile& profile);
    static std::string WholeFileText(const Profile& live, const Profile scenes[kSceneCount],
                                     const char16_t names[kSceneCount][kSceneNameUnits]);

    // Building blocks of the writers; the caller owns the result (cJSON_Delete).
    static cJSON* ChannelToJson(const OutputChannel& channel);
    static cJSON* CrossoverToJson(const FreqDivider& divider);
    static cJSON* FilterToJson(const FilterParam& filter);
    // An empty array when count is below 1.
    static cJSON* BandsToJson(const EqBand* bands, int count);

    // Reads and checks the eight channel objects of array into profile's channels and band
    // storage. False at the first value that is missing, of another kind or unsafe to keep;
    // profile may then hold part of the array (callers read into a staging copy).
    static bool ReadChannels(const cJSON* array, Profile& profile);

private:
    HWND mOwner = nullptr;
    MessageSink* mSink = nullptr;
};
