// Files embedded into the executable at build time, found by type and name
// (vl42_embed in cmake/Vl42.cmake writes the registrations).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace platform {

// The bytes of the resource, or an empty span when none is embedded under that type and
// name. The bytes live as long as the program.
std::span<const std::uint8_t> FindResource(const std::string& type, const std::string& name);

// Whether a resource is embedded under that type and name, empty ones included (an empty
// file embeds a resource of size 0, which FindResource cannot tell from a missing one).
bool HasResource(const std::string& type, const std::string& name);

// Registers a resource at static initialisation; used only by the generated sources.
class ResourceRegistration {
public:
    ResourceRegistration(const char* type, const char* name, const unsigned char* data, std::size_t size);
};

}  // namespace platform
