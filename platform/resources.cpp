/*
 * Keeps one process-wide map from type and name to bytes, filled by registration objects and read
 * by two lookups under one mutex.
 */
#include "platform/resources.h"

#include <map>
#include <mutex>
#include <utility>

namespace platform {
namespace {

struct Table {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, std::span<const std::uint8_t>> entries;
};

Table& table() {
    // Built on first use, so a registration in another source file's static initialisation finds
    // it ready.
    static Table t;
    return t;
}

}  // namespace

ResourceRegistration::ResourceRegistration(const char* type, const char* name, const unsigned char* data,
                                           std::size_t size) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // An existing entry is kept, so the first registration wins. The span only points at data,
    // which must outlive the table.
    t.entries.emplace(std::make_pair(std::string(type), std::string(name)),
                      std::span<const std::uint8_t>(data, size));
}

std::span<const std::uint8_t> FindResource(const std::string& type, const std::string& name) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find({type, name});
    return it == t.entries.end() ? std::span<const std::uint8_t>() : it->second;
}

bool HasResource(const std::string& type, const std::string& name) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.entries.count({type, name}) != 0;
}

}  // namespace platform
