// Skin images by name at the window's scale, with a cache.
//
// At a scale other than 100 % the image is first looked for under its name with "@" and
// the percentage before the extension ("images/close.png" at 150 % is
// "images/close@150.png"); when the skin lacks that file the unsuffixed image is loaded
// and scaled by the percentage (smooth), so callers always get pixels at the scale asked.
// A name that is an image id of the skin index is first replaced by its path.
//
// User-interface thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include <QImage>

#include "platform/win_types.h"

namespace DuiLib {

// The scale percentage of a DPI: dpi * 100 / 96, rounded (77 -> 80, 96 -> 100, 144 -> 150,
// 192 -> 200, 288 -> 300). A DPI of 0 or less gives 100.
int DpiToScalePercent(int dpi);

class CImageLoader {
public:
    // Reads a skin file's bytes by path; false when it does not exist.
    using Reader = std::function<bool(const std::wstring& path, std::string& bytes)>;

    // The process's loader, used by the render engine when none is passed.
    static CImageLoader& Shared();

    // Where the bytes come from. Unset, the loader reads through
    // CResourceManager::ReadFile (the skin archive). Setting it empties the cache.
    void SetReader(Reader reader);

    // The image for name at scalePercent (100 when 0 or less), with the pixels of colour
    // mask (ARGB, alpha ignored; 0 = none) made transparent. Null when neither the scaled
    // file nor the plain one can be read and decoded. The pointer stays valid until Clear
    // or SetReader. Misses are remembered too, so a missing image is not read again.
    const QImage* GetImage(const std::wstring& name, int scalePercent, DWORD mask = 0);

    // The file name an image has at a scale: name unchanged at 100; otherwise "@<scale>"
    // inserted before the extension (the last '.' after the last separator), or appended
    // when there is none.
    static std::wstring ScaledFileName(const std::wstring& name, int scalePercent);

    void Clear();
    std::size_t CachedCount() const { return m_cache.size(); }

private:
    bool Read(const std::wstring& path, std::string& bytes) const;

    Reader m_reader;
    struct Entry {
        bool found = false;
        QImage image;
    };
    std::map<std::tuple<std::wstring, int, DWORD>, Entry> m_cache;
};

}  // namespace DuiLib
