// The program's diagnostic trace.
//
// Off unless the entry function finds savelog.ini in the current directory and calls
// InitConsoleWindow. When on, every line goes to the standard output and to the log
// file. Wide lines reach the file as 16-bit little-endian code units, narrow lines as
// their bytes; the file is flushed after its 12th line and then after every 11th.
// Callers on any thread take turns; a line is never interleaved with another.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens the log file at logPath (truncating it) and turns the log on. The standard output
// is the console. Returns 0; when the file cannot be opened the log stays off.
std::int32_t InitConsoleWindow(const wchar_t* logPath);

// Formats one line (printf rules of the C library: %ls for wide strings, %s for narrow
// ones) and writes it. A line longer than 1023 characters is cut to 1023. The formatted
// text is written as it is: a "%" inside a logged value is never read as a format again.
// Returns the number of characters written; 0 while the log is off.
std::int32_t LogPrintfW(const wchar_t* format, ...);

// The narrow twin of LogPrintfW: the same rules, bytes instead of wide characters.
std::int32_t LogPrintfA(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes what the log holds to disk, closes it and turns the log off. For the end of the
// program and for tests.
void CloseDebugLog();

// Converts a NUL-terminated CP936 text into dst, at most capacity wide characters
// counting the terminator, which is always written (capacity > 0). Whole characters only.
void AnsiToWide(const char* src, wchar_t* dst, std::size_t capacity);

// Converts a NUL-terminated wide text to CP936 into dst, at most capacity bytes counting
// the terminator, which is always written (capacity > 0). Whole characters only.
void WideToAnsi(const wchar_t* src, char* dst, std::size_t capacity);
