// Shared pieces of the device link tests: the DspDevice peer (dsp_device_peer.h) and a
// capture of the debug log.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "device/debug_log.h"
#include "device/dsp_device.h"
#include "dsp_device_peer.h"

namespace link_test {

// Turns the debug log on into a private file; Text() ends the capture and returns what was
// logged.
class LogCapture {
public:
    LogCapture() {
        // Named by process and object: test programs run side by side share the directory.
        mPath = std::filesystem::temp_directory_path() /
                ("vl42_link_log_" + std::to_string(::getpid()) + "_" +
                 std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".log");
        InitConsoleWindow(mPath.wstring().c_str());
    }
    ~LogCapture() {
        CloseDebugLog();
        std::error_code ec;
        std::filesystem::remove(mPath, ec);
    }
    // The file as it is: wide lines as UTF-16 little-endian, narrow ones as their bytes.
    std::string Bytes() {
        CloseDebugLog();
        std::ifstream in(mPath, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::wstring Text() {
        CloseDebugLog();
        std::ifstream in(mPath, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::wstring text;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return text;
    }

private:
    std::filesystem::path mPath;
};

inline bool Contains(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

// The text without the device worker's start line. The worker writes it whenever it first
// gets to run, which on a loaded machine may be in the middle of a line that another thread
// writes in pieces; a check of such a line reads the text through this.
inline std::wstring WithoutWorkerStart(std::wstring text) {
    static const std::wstring kStart = L"McuCmdThread start\n";
    for (std::size_t at = text.find(kStart); at != std::wstring::npos; at = text.find(kStart, at))
        text.erase(at, kStart.size());
    return text;
}

inline std::size_t CountOf(const std::wstring& text, const std::wstring& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace link_test
