/*
 * Opens the password-protected zip embedded in the program and checks how CSkinArchive reads
 * entries, refuses bad input and treats paths. Other tests look at the content itself: libzip
 * lists the entries directly, and entry texts are searched for image sizes and language keys. An
 * Open must succeed before anything can be read, and a failed Open or a Close leaves nothing
 * readable. Small archives built in memory supply encryption methods for the refusal test. Tests
 * that loop over entries or cases also check a count, so that an empty loop cannot pass.
 */
#include "toolkit/skin_archive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "skin/skin_password.h"

namespace {

using DuiLib::CSkinArchive;

// Returns a view that owns nothing; the tests pass its pointer and size on to Open.
std::span<const std::uint8_t> SkinBytes() { return platform::FindResource("ZIPRES", "IDR_ZIPRES"); }

TEST(SkinArchive, OpensTheEmbeddedSkinAndReadsByEitherSeparator) {
    auto bytes = SkinBytes();
    ASSERT_FALSE(bytes.empty());
    CSkinArchive archive;
    ASSERT_TRUE(archive.Open(bytes.data(), bytes.size(), VL42_SKIN_PASSWORD));
    EXPECT_TRUE(archive.IsOpen());

    std::string backslash, slash;
    // One call takes a narrow path with a backslash, the other a wide path with a slash; both must
    // reach the same entry.
    ASSERT_TRUE(archive.ReadEntry(std::string_view("xml\\res.xml"), backslash));
    ASSERT_TRUE(archive.ReadEntry(std::wstring_view(L"xml/res.xml"), slash));
    EXPECT_EQ(backslash, slash);
    EXPECT_NE(backslash.find("XML_MSG"), std::string::npos);

    std::string lan;
    EXPECT_TRUE(archive.ReadEntry(std::string_view("lan/lan_cn.xml"), lan));
    EXPECT_NE(lan.find("${tips}"), std::string::npos);

    // Filled beforehand, so that an empty string afterwards shows that a failed read clears it.
    std::string missing = "left over";
    EXPECT_FALSE(archive.ReadEntry(std::string_view("xml/no_such.xml"), missing));
    EXPECT_TRUE(missing.empty());
    EXPECT_FALSE(archive.ReadEntry(std::string_view("XML/RES.XML"), missing));  // names are case-sensitive
    EXPECT_FALSE(archive.ReadEntry(std::string_view("xml/"), missing));        // a folder is no entry
}

TEST(SkinArchive, RefusesAWrongOrMissingPassword) {
    auto bytes = SkinBytes();
    ASSERT_FALSE(bytes.empty());
    // The last case joins two string literals into the right password plus one character, so a
    // comparison of the beginning alone would let it through.
    for (const char* password : {"wrong password", "", VL42_SKIN_PASSWORD "x"}) {
        CSkinArchive archive;
        EXPECT_FALSE(archive.Open(bytes.data(), bytes.size(), password)) << password;
        EXPECT_FALSE(archive.IsOpen());
        std::string out;
        EXPECT_FALSE(archive.ReadEntry(std::string_view("xml/res.xml"), out));
    }
}

TEST(SkinArchive, RefusesBytesThatAreNoArchive) {
    // Begins with the mark of a zip entry, so a look at the first four bytes would accept it. The
    // space after \x04 also ends the escape: the b that follows is a hex digit and would otherwise
    // be read into it.
    const std::string junk = "PK\x03\x04 but nothing after";
    CSkinArchive archive;
    EXPECT_FALSE(archive.Open(junk.data(), junk.size(), VL42_SKIN_PASSWORD));
    EXPECT_FALSE(archive.Open(nullptr, 0, VL42_SKIN_PASSWORD));
    auto bytes = SkinBytes();
    ASSERT_GT(bytes.size(), 100u);
    // A zip keeps its directory at the end, so the first half alone has none.
    EXPECT_FALSE(archive.Open(bytes.data(), bytes.size() / 2, VL42_SKIN_PASSWORD));  // cut short
}

TEST(SkinArchive, ReopeningReplacesTheOldArchiveAndCloseEndsReading) {
    auto bytes = SkinBytes();
    CSkinArchive archive;
    ASSERT_TRUE(archive.Open(bytes.data(), bytes.size(), VL42_SKIN_PASSWORD));
    // Failing to reopen also gives up the archive that was open before, as the read below shows.
    EXPECT_FALSE(archive.Open(bytes.data(), bytes.size(), "wrong"));
    std::string out;
    EXPECT_FALSE(archive.ReadEntry(std::string_view("xml/res.xml"), out));
    ASSERT_TRUE(archive.Open(bytes.data(), bytes.size(), VL42_SKIN_PASSWORD));
    archive.Close();
    EXPECT_FALSE(archive.IsOpen());
    EXPECT_FALSE(archive.ReadEntry(std::string_view("xml/res.xml"), out));
}

TEST(SkinArchive, NormalizesPaths) {
    // Backslashes become slashes, and a leading "./" or separator is dropped, so different
    // spellings of a path name one entry.
    EXPECT_EQ("xml/res.xml", CSkinArchive::NormalizePath("xml\\res.xml"));
    EXPECT_EQ("xml/res.xml", CSkinArchive::NormalizePath("./xml/res.xml"));
    EXPECT_EQ("images/a.png", CSkinArchive::NormalizePath("\\images\\a.png"));
    EXPECT_EQ("", CSkinArchive::NormalizePath(""));
}

// The build must protect every entry and render every image at every scale.
TEST(SkinArchive, EveryEntryIsEncryptedAndEveryImageHasAllScales) {
    auto bytes = SkinBytes();
    ASSERT_FALSE(bytes.empty());
    zip_error_t err;
    zip_error_init(&err);
    // The zero tells libzip not to free the bytes; they must stay valid until the archive is
    // discarded.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    ASSERT_NE(src, nullptr);
    // On success the archive takes over src, so src is not freed separately.
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr);
    std::set<std::string> names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        ASSERT_EQ(0, zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st));
        EXPECT_NE(st.encryption_method, ZIP_EM_NONE) << st.name;
        // st.name belongs to the open archive, so it is copied here, before zip_discard ends its
        // life.
        names.insert(st.name);
    }
    // Frees the archive and its source without writing anything.
    zip_discard(za);
    zip_error_fini(&err);

    int plainImages = 0;
    for (const std::string& n : names) {
        if (n.rfind("images/", 0) != 0 || n.find('@') != std::string::npos) continue;
        ++plainImages;
        const std::string base = n.substr(0, n.size() - 4);
        for (const char* scale : {"@80", "@150", "@200", "@300"}) {
            EXPECT_TRUE(names.count(base + scale + ".png")) << base << scale;
        }
    }
    EXPECT_GT(plainImages, 0);
    EXPECT_TRUE(names.count("lan/lan_en.xml"));
}

// An archive made in memory, one entry per row, each with its own encryption method.
// strongFlag sets the "strong encryption" bit of the entry's headers after writing, which
// libzip reads as a method it cannot decrypt.
struct MadeEntry {
    const char* name;
    std::string text;
    zip_uint16_t method;
    bool strongFlag = false;
};

// Returns the bytes of a finished zip, or an empty string when a libzip step fails; callers check
// for that before using it.
std::string MakeArchive(const std::vector<MadeEntry>& entries, const char* password) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!buffer) return {};
    // Closing or discarding the archive releases one reference to the buffer. This extra one keeps
    // it alive, so that the written bytes can be read afterwards.
    zip_source_keep(buffer);
    zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &err);
    zip_error_fini(&err);
    if (!za) {
        zip_source_free(buffer);
        return {};
    }
    bool ok = true;
    for (const MadeEntry& e : entries) {
        // libzip does not copy the text and reads it only in zip_close, so the entries must live
        // until then.
        zip_source_t* data = zip_source_buffer(za, e.text.data(), e.text.size(), 0);
        zip_int64_t index = data ? zip_file_add(za, e.name, data, 0) : -1;
        if (index < 0) {
            // zip_file_add takes over the source only when it succeeds, so after a failure it is
            // still ours to free. Freeing a null source does nothing.
            zip_source_free(data);
            ok = false;
            break;
        }
        if (e.method != ZIP_EM_NONE &&
            zip_file_set_encryption(za, static_cast<zip_uint64_t>(index), e.method, password) != 0) {
            ok = false;
            break;
        }
    }
    // The entries are written by zip_close. If adding one failed, the close is skipped and the
    // archive is discarded.
    if (!ok || zip_close(za) != 0) {
        zip_discard(za);  // a failed close leaves the archive to discard
        zip_source_free(buffer);
        return {};
    }
    std::string bytes;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        bytes.resize(static_cast<std::size_t>(st.size));
        // A short read gives an empty result, not half an archive.
        if (zip_source_read(buffer, bytes.data(), bytes.size()) != static_cast<zip_int64_t>(bytes.size())) bytes.clear();
        zip_source_close(buffer);
    }
    zip_source_free(buffer);

    // Local headers (PK 3 4) keep the flags at offset 6, central ones (PK 1 2) at offset 8;
    // entries are written in order, so the n-th header of each kind is the n-th entry.
    std::size_t local = 0, central = 0;
    // The highest byte changed is at + 8, so the bound of ten bytes keeps both flag positions
    // inside the string.
    for (std::size_t at = 0; at + 10 <= bytes.size(); ++at) {
        // The counter moves on at each header, flagged or not, so it stays in step with the
        // entries; the size test keeps it within the list.
        if (bytes.compare(at, 4, "PK\x03\x04") == 0 && local < entries.size()) {
            if (entries[local++].strongFlag) bytes[at + 6] = static_cast<char>(bytes[at + 6] | 0x40);
        } else if (bytes.compare(at, 4, "PK\x01\x02") == 0 && central < entries.size()) {
            if (entries[central++].strongFlag) bytes[at + 8] = static_cast<char>(bytes[at + 8] | 0x40);
        }
    }
    return bytes;
}

// Only entries with no encryption or the traditional zip password are read; any other
// method is refused before libzip opens the entry (for a method it cannot decrypt, libzip
// fails to open it and keeps what it built for it, which the leak check would report).
TEST(SkinArchive, RefusesEntriesOfAnotherEncryptionMethod) {
    const char* pw = "skin pass";
    const std::string plain = "<Window/>";
    struct Case {
        const char* what;
        zip_uint16_t method;
        bool strongFlag;
        bool writable;
    };
    const Case refused[] = {
        {"strong encryption (not decryptable here)", ZIP_EM_TRAD_PKWARE, true, true},
        {"WinZip AES-256", ZIP_EM_AES_256, false, zip_encryption_method_supported(ZIP_EM_AES_256, 1) != 0},
        {"WinZip AES-128", ZIP_EM_AES_128, false, zip_encryption_method_supported(ZIP_EM_AES_128, 1) != 0},
    };
    int made = 0;
    for (const Case& c : refused) {
        if (!c.writable) continue;  // this libzip cannot write the method to test it
        ++made;
        // The odd entry is the only one: the password probe meets it and the open fails.
        const std::string alone = MakeArchive({{"xml/a.xml", plain, c.method, c.strongFlag}}, pw);
        ASSERT_FALSE(alone.empty()) << c.what;
        CSkinArchive archive;
        EXPECT_FALSE(archive.Open(alone.data(), alone.size(), pw)) << c.what;
        EXPECT_FALSE(archive.IsOpen()) << c.what;

        // Beside a small entry of the traditional method, the archive opens and only the odd
        // entry is refused.
        const std::string mixed = MakeArchive({{"xml/ok.xml", plain, ZIP_EM_TRAD_PKWARE},
                                               {"xml/bad.xml", plain + std::string(200, ' '), c.method, c.strongFlag},
                                               {"xml/open.xml", plain + std::string(100, ' '), ZIP_EM_NONE}},
                                              pw);
        ASSERT_FALSE(mixed.empty()) << c.what;
        // The same object is used again after its failed Open, which must not stop a later one
        // from succeeding.
        ASSERT_TRUE(archive.Open(mixed.data(), mixed.size(), pw)) << c.what;
        std::string out = "left over";
        EXPECT_FALSE(archive.ReadEntry(std::string_view("xml/bad.xml"), out)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
        EXPECT_TRUE(archive.HasEntry("xml/bad.xml")) << c.what << ": the entry exists, it is only refused";
        ASSERT_TRUE(archive.ReadEntry(std::string_view("xml/ok.xml"), out)) << c.what;
        EXPECT_EQ(out, plain);
        ASSERT_TRUE(archive.ReadEntry(std::string_view("xml/open.xml"), out)) << c.what;
        EXPECT_EQ(out.substr(0, plain.size()), plain);
    }
    EXPECT_GT(made, 0);
}

// Width and height from a PNG's header; (0, 0) when the bytes are no PNG.
std::pair<int, int> PngSize(const std::string& png) {
    if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return {0, 0};
    // Numbers in a PNG have the high byte first: 0, 0, 1, 44 is 256 + 44 = 300. The casts matter
    // because char may be signed, and a byte above 127 would then spoil the sum.
    auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    return {be32(16), be32(20)};
}

TEST(SkinArchive, ScaledImagesHaveTheScaledSize) {
    auto bytes = SkinBytes();
    CSkinArchive archive;
    ASSERT_TRUE(archive.Open(bytes.data(), bytes.size(), VL42_SKIN_PASSWORD));
    int checked = 0;
    for (const std::string& n : archive.EntryNames()) {
        if (n.rfind("images/", 0) != 0 || n.find('@') != std::string::npos) continue;
        std::string plain;
        ASSERT_TRUE(archive.ReadEntry(std::string_view(n), plain));
        const auto [w, h] = PngSize(plain);
        ASSERT_GT(w, 0) << n;
        for (int scale : {80, 150, 200, 300}) {
            std::string scaled;
            const std::string name = n.substr(0, n.size() - 4) + "@" + std::to_string(scale) + ".png";
            ASSERT_TRUE(archive.ReadEntry(std::string_view(name), scaled)) << name;
            // The division drops the fraction: an image 15 pixels wide must be 22 at 150 percent
            // and 12 at 80.
            EXPECT_EQ(std::make_pair(w * scale / 100, h * scale / 100), PngSize(scaled)) << name;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

}  // namespace

namespace {

// Collects what the first group of the pattern captured, each key once and sorted, so two results
// can be compared directly. The iterator refers to text and pattern without copying them; both
// must outlive the loop.
std::set<std::string> KeysIn(const std::string& text, const std::regex& pattern) {
    std::set<std::string> keys;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        keys.insert((*it)[1].str());
    }
    return keys;
}

}  // namespace

TEST(SkinArchive, EveryKeyALayoutShowsIsInBothLanguageTables) {
    DuiLib::CSkinArchive archive;
    auto bytes = SkinBytes();
    ASSERT_TRUE(archive.Open(bytes.data(), bytes.size(), VL42_SKIN_PASSWORD));
    std::string cn, en;
    ASSERT_TRUE(archive.ReadEntry(std::string_view("lan/lan_cn.xml"), cn));
    ASSERT_TRUE(archive.ReadEntry(std::string_view("lan/lan_en.xml"), en));
    // The raw string needs its own delimiter because the pattern itself contains a closing
    // parenthesis followed by a quote. From <Text id="${tips}" it captures ${tips}.
    const std::regex tableId(R"re(<Text\s+id="(\$\{[^}"]*\})")re");
    const std::set<std::string> cnKeys = KeysIn(cn, tableId), enKeys = KeysIn(en, tableId);
    // Comparing the sets finds a key missing from either side, where equal counts would not.
    EXPECT_EQ(cnKeys, enKeys) << "both tables hold the same keys";

    // Matches only where the key is the whole quoted value: "${tips}" counts, a key in the middle
    // of other text does not.
    const std::regex used(R"re("(\$\{[^}"]*\})")re");
    int layouts = 0;
    for (const std::string& name : archive.EntryNames()) {
        // xml/res.xml is the index of the skin, not a layout, so it is left out.
        if (name.rfind("xml/", 0) != 0 || name == "xml/res.xml") continue;
        std::string layout;
        ASSERT_TRUE(archive.ReadEntry(std::string_view(name), layout)) << name;
        ++layouts;
        for (const std::string& key : KeysIn(layout, used)) {
            EXPECT_TRUE(cnKeys.count(key)) << name << " shows " << key << ", missing in lan_cn.xml";
            EXPECT_TRUE(enKeys.count(key)) << name << " shows " << key << ", missing in lan_en.xml";
        }
    }
    EXPECT_GE(layouts, 8) << "the message box, three small windows and four menus at least";
}
