// Build-time tool: writes a C++ source that registers a file's bytes as an embedded
// resource (see platform/resources.h).
// Usage: vl42_embedgen IN OUT TYPE NAME
#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s IN OUT TYPE NAME\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vl42_embedgen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::string id;
    for (const char* p : std::initializer_list<const char*>{argv[3], "_", argv[4]}) {
        for (; *p; ++p) id += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
    }
    std::string tmp = std::string(argv[2]) + ".tmp";
    FILE* out = std::fopen(tmp.c_str(), "wb");
    if (!out) return 1;
    std::fprintf(out, "// Generated; do not edit.\n#include \"platform/resources.h\"\nnamespace {\n");
    std::fprintf(out, "const unsigned char k_%s[] = {\n", id.c_str());
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::fprintf(out, "%u,%s", bytes[i], (i % 24 == 23) ? "\n" : "");
    }
    std::fprintf(out, "0};\nconst platform::ResourceRegistration r_%s(\"%s\", \"%s\", k_%s, %zuu);\n}\n",
                 id.c_str(), argv[3], argv[4], id.c_str(), bytes.size());
    if (std::fclose(out) != 0) return 1;
    return std::rename(tmp.c_str(), argv[2]) == 0 ? 0 : 1;
}
