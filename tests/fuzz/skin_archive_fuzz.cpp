// The skin archive on any bytes: opening with the password (and with a wrong one and
// none), listing and reading every entry by its name in both separator forms. Nothing read
// is larger than the bound, a name listed is found, and nothing leaks (libzip's sources
// included) whatever the archive holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "toolkit/skin_archive.h"

namespace {

using DuiLib::CSkinArchive;
using fuzz::Check;

// The password of the seed archives (tests/fuzz/corpus/skin_archive, made with zip -P).
constexpr char kPassword[] = "vl42-fuzz";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CSkinArchive archive;
    for (const char* password : {"", "wrong", kPassword}) {
        if (!archive.Open(data, size, password)) {
            Check(!archive.IsOpen(), "a refused archive is not open");
            std::string out = "left over";
            Check(!archive.ReadEntry(std::string_view("xml/res.xml"), out) && out.empty(), "nothing is read");
        }
    }
    if (!archive.IsOpen()) return 0;
    for (const std::string& name : archive.EntryNames()) {
        Check(archive.HasEntry(name), "a listed entry is found");
        std::string bytes;
        if (archive.ReadEntry(std::string_view(name), bytes)) {
            Check(bytes.size() <= CSkinArchive::kMaxEntryBytes, "an entry is read within the bound");
        } else {
            Check(bytes.empty(), "a refused entry leaves nothing");
        }
        std::string backslashed = name;
        for (char& c : backslashed)
            if (c == '/') c = '\\';
        std::string again;
        archive.ReadEntry(std::string_view(backslashed), again);
        archive.ReadEntry(std::wstring_view(platform::Utf8ToWide(name)), again);
    }
    archive.Close();
    Check(!archive.IsOpen(), "closed");
    return 0;
}
