/*
 * Loads skin pictures by name and scale and keeps the decoded result, so a repeated request costs
 * one map lookup. GetImage resolves the name to a path, tries the file made for the scale, falls
 * back to resizing the plain one, applies the colour mask and stores the outcome, found or not.
 * Bytes come from the installed reader or, without one, from the resource manager.
 */
#include "toolkit/image_loader.h"

#include <algorithm>
#include <climits>

#include <QByteArray>
#include <QString>

#include "toolkit/dui_trace.h"
#include "toolkit/resource_manager.h"

namespace DuiLib {

// Adding 48, half of 96, before the division rounds to the nearest percent: 110 gives 11048 / 96 =
// 115, where truncation alone would give 114.
int DpiToScalePercent(int dpi) {
    if (dpi <= 0) return 100;
    // Wide arithmetic: dpi * 100 need not fit an int.
    const long long percent = (static_cast<long long>(dpi) * 100 + 48) / 96;
    return percent > INT_MAX ? INT_MAX : static_cast<int>(percent);
}

CImageLoader& CImageLoader::Shared() {
    static CImageLoader loader;
    return loader;
}

void CImageLoader::SetReader(Reader reader) {
    m_reader = std::move(reader);
    m_cache.clear();
}

void CImageLoader::Clear() { m_cache.clear(); }

bool CImageLoader::Read(const std::wstring& path, std::string& bytes) const {
    bytes.clear();
    if (m_reader) return m_reader(path, bytes);
    return CResourceManager::GetInstance()->ReadFile(path, bytes);
}

std::wstring CImageLoader::ScaledFileName(const std::wstring& name, int scalePercent) {
    if (scalePercent <= 0 || scalePercent == 100) return name;
    std::size_t sep = name.find_last_of(L"/\\");
    std::size_t dot = name.rfind(L'.');
    std::wstring suffix = L"@" + std::to_wstring(scalePercent);
    // A dot before the last separator belongs to a folder, so "a.b/close" at 150 becomes
    // "a.b/close@150".
    if (dot == std::wstring::npos || (sep != std::wstring::npos && dot < sep)) return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

namespace {

bool Decode(const std::string& bytes, QImage& out) {
    QImage img;
    if (!img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()))) return false;
    out = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return !out.isNull();
}

void ApplyMask(QImage& image, DWORD mask) {
    // Compared in straight alpha, because the premultiplied colour of a translucent pixel would no
    // longer equal the key.
    QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    QRgb key = mask & 0x00FFFFFFu;
    for (int y = 0; y < plain.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(plain.scanLine(y));
        for (int x = 0; x < plain.width(); ++x) {
            if ((line[x] & 0x00FFFFFFu) == key) line[x] = 0;
        }
    }
    image = plain.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

const QImage* CImageLoader::GetImage(const std::wstring& name, int scalePercent, DWORD mask) {
    if (name.empty()) return nullptr;
    // Normalised before the key is built, so 0 and 100 share one cache entry.
    if (scalePercent <= 0) scalePercent = 100;
    auto key = std::make_tuple(name, scalePercent, mask);
    auto it = m_cache.find(key);
    if (it != m_cache.end()) return it->second.found ? &it->second.image : nullptr;

    std::wstring path = CResourceManager::GetInstance()->GetImagePath(name);
    if (path.empty()) path = name;

    Entry entry;
    std::string bytes;
    // A scaled file that can be read but not decoded also falls through to the plain one.
    if (scalePercent != 100 && Read(ScaledFileName(path, scalePercent), bytes) && Decode(bytes, entry.image)) {
        entry.found = true;
    } else if (Read(path, bytes) && Decode(bytes, entry.image)) {
        entry.found = true;
        if (scalePercent != 100) {
            // Rounded to the nearest pixel and at least 1: 15 pixels at 150 % give (2250 + 50) /
            // 100 = 23.
            int w = std::max(1, (entry.image.width() * scalePercent + 50) / 100);
            int h = std::max(1, (entry.image.height() * scalePercent + 50) / 100);
            entry.image = entry.image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    } else {
        DuiTrace("image %s not found\n", QString::fromStdWString(path).toStdString().c_str());
    }
    if (entry.found && mask != 0) ApplyMask(entry.image, mask);
    // Map nodes do not move on later insertions, so pointers handed out earlier stay valid.
    auto [pos, inserted] = m_cache.emplace(key, std::move(entry));
    (void)inserted;
    return pos->second.found ? &pos->second.image : nullptr;
}

}  // namespace DuiLib
