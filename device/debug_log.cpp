/*
 * Writes diagnostic lines to the standard output and to a log file, and converts text between
 * CP936 and wide characters. All log functions share one state object and hold its mutex for their
 * whole run. A null file pointer is what "off" means: opening sets it, closing clears it, and the
 * print functions return early on it.
 */
#include "device/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace {

constexpr std::size_t kLineChars = 1024;  // buffer size; a line holds at most 1023

struct LogState {
    std::mutex mutex;  // the writers take turns under it
    FILE* file = nullptr;
    std::uint32_t lineCounter = 0;
    // The stream writes through this memory, so it has to outlive the open file and may be
    // refilled only after the old file is closed.
    std::vector<char> fileBuffer;
};

LogState& state() {
    static LogState s;
    return s;
}

// After the line is in the file buffer: flush after the 12th line, then every 11th.
void countLine(LogState& s) {
    if (s.lineCounter > 10) {
        std::fflush(s.file);
        s.lineCounter = 0;
    }
    ++s.lineCounter;
}

// Formats into a growing buffer so that a long line is cut, not lost; glibc's
// vswprintf reports overflow without promising what it wrote.
std::wstring formatWide(const wchar_t* format, va_list args) {
    std::vector<wchar_t> buf(kLineChars);
    for (;;) {
        va_list copy;
        // vswprintf uses up the argument list, so each retry with a larger buffer needs a fresh
        // copy.
        va_copy(copy, args);
        int n = std::vswprintf(buf.data(), buf.size(), format, copy);
        va_end(copy);
        if (n >= 0) return std::wstring(buf.data(), static_cast<std::size_t>(n));
        if (buf.size() >= (1u << 20)) return L"";  // not a formatting overflow: an encoding error
        buf.resize(buf.size() * 4);
    }
}

}  // namespace

std::int32_t InitConsoleWindow(const wchar_t* logPath) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // Closing first lets the old stream flush from its buffer before that buffer is assigned again
    // below.
    if (s.file) std::fclose(s.file);
    s.lineCounter = 0;
    s.file = std::fopen(platform::WideToUtf8(logPath).c_str(), "wb");
    if (s.file) {
        s.fileBuffer.assign(64 * 1024, 0);
        // setvbuf has to come before any other operation on the stream.
        std::setvbuf(s.file, s.fileBuffer.data(), _IOFBF, s.fileBuffer.size());
    }
    return 0;
}

void CloseDebugLog() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

std::int32_t LogPrintfW(const wchar_t* format, ...) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.file) {
        ++s.lineCounter;
        return 0;
    }
    va_list args;
    va_start(args, format);
    std::wstring line = formatWide(format, args);
    va_end(args);
    // The cut and the returned count are in wide characters, before the conversion to 16-bit
    // units, where one character can become two.
    if (line.size() > kLineChars - 1) line.resize(kLineChars - 1);

    std::string console = platform::WideToUtf8(line);
    std::fwrite(console.data(), 1, console.size(), stdout);
    std::fflush(stdout);

    std::u16string units = platform::WideToUtf16(line);
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t u : units) {
        // Low byte first, whatever the byte order of the machine.
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    std::fwrite(bytes.data(), 1, bytes.size(), s.file);
    countLine(s);
    return static_cast<std::int32_t>(line.size());
}

std::int32_t LogPrintfA(const char* format, ...) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.file) {
        ++s.lineCounter;
        return 0;
    }
    char buf[kLineChars];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0) return 0;
    std::size_t len = std::strlen(buf);  // vsnprintf cut the line at 1023 bytes
    std::fwrite(buf, 1, len, stdout);
    std::fflush(stdout);
    std::fwrite(buf, 1, len, s.file);
    countLine(s);
    return static_cast<std::int32_t>(len);
}

void AnsiToWide(const char* src, wchar_t* dst, std::size_t capacity) {
    if (!dst || capacity == 0) return;
    // A null src is treated as an empty text, so dst still gets its terminator.
    std::wstring wide = platform::AnsiToWideText(src ? std::string_view(src) : std::string_view());
    std::size_t n = wide.size() < capacity - 1 ? wide.size() : capacity - 1;
    std::wmemcpy(dst, wide.data(), n);
    dst[n] = L'\0';
}

void WideToAnsi(const wchar_t* src, char* dst, std::size_t capacity) {
    if (!dst || capacity == 0) return;
    // One byte of the capacity is held back for the NUL written after the converted text.
    std::size_t n = platform::WideToAnsiBounded(src ? std::wstring_view(src) : std::wstring_view(), dst, capacity - 1);
    dst[n] = '\0';
}
