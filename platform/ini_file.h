// Private profile ("ini") files: "[section]" lines and "key=value" lines, read and
// written the way the program relies on. Section and key names match without regard to
// case. A relative path is taken from the current directory. Files are UTF-8.
#pragma once

#include <string>

#include "platform/win_types.h"

// The value of key in section read as an integer: an optional sign and the leading
// digits; 0 when the value does not start with a number. defaultValue when the file,
// the section or the key is missing or the file cannot be read.
int GetPrivateProfileIntW(const wchar_t* section, const wchar_t* key, int defaultValue, const wchar_t* path);

// The value of key in section, or defaultValue when it is missing.
std::wstring GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                                      const wchar_t* path);

// Sets key in section to value, adding the section and key when missing and creating
// the file when it does not exist. The file is replaced as a whole (written beside it,
// then renamed), so a failed write leaves the old file. Returns false on failure.
bool WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value, const wchar_t* path);
