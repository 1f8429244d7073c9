// Helpers shared by the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/codepage.h"
#include "platform/file_util.h"

namespace fuzz {

// A property of the code under test that must hold for every input; a failure is a
// finding (libFuzzer reports the abort with the input that caused it).
inline void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// Files for the readers that take a path: one private folder for the whole run, each file
// rewritten with the input under test.
class Files {
public:
    static Files& Get() {
        static Files files;
        return files;
    }
    // Writes bytes to name inside the folder and returns the wide path the program uses.
    std::wstring Write(const std::string& name, const std::uint8_t* data, std::size_t size) {
        const std::string path = mDir + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        Check(f != nullptr, "the fuzz folder takes a file");
        if (size) Check(std::fwrite(data, 1, size, f) == size, "the whole input is written");
        Check(std::fclose(f) == 0, "the file closes");
        return platform::Utf8ToWide(path);
    }
    ~Files() {
        std::error_code ec;
        if (!mDir.empty()) std::filesystem::remove_all(mDir, ec);
    }

private:
    Files() : mDir(platform::MakePrivateTempDir("vl42_fuzz")) { Check(!mDir.empty(), "a private folder"); }
    std::string mDir;
};

}  // namespace fuzz
