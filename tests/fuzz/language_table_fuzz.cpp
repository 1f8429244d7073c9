// The language tables and the skin index of the resource manager, and the printf-style
// formatter behind them:
//   - any document loads or is refused without harm;
//   - a key the program formats is either missing from the loaded table or formats with
//     the program's arguments (a table entry with other conversions never gets in);
//   - a text whose conversions parse formats with arguments of those kinds, within the
//     bound, and refuses arguments of other kinds.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tests/fuzz/fuzz_support.h"
#include "toolkit/resource_manager.h"

namespace {

using DuiLib::CFormatArg;
using DuiLib::CResourceManager;
using fuzz::Check;

// The keys the program formats and arguments of the kinds it passes.
struct ProgramFormat {
    const wchar_t* key;
    std::vector<CFormatArg> args;
};

const std::vector<ProgramFormat>& ProgramFormats() {
    static const std::vector<ProgramFormat> formats = {
        {L"${update_tips}", {1, 5, 1, 6}},
        {L"${load_scene_tips1}", {3, L"Scene 3"}},
        {L"${load_scene_tips2}", {3}},
        {L"${save_scene_overwrite}", {10}},
        {L"${same_name_tips}", {L"new", 2, L"old"}},
        {L"${update_progress_mcu}", {100}},
        {L"${update_progress_flash}", {0}},
    };
    return formats;
}

// Arguments that match conversions letter by letter, with values from the input.
std::vector<CFormatArg> ArgsFor(const std::wstring& conversions, FuzzedDataProvider& in) {
    std::vector<CFormatArg> args;
    for (wchar_t c : conversions) {
        if (c == L'd') {
            args.emplace_back(in.ConsumeIntegral<long long>());
        } else if (c == L'f') {
            if (in.ConsumeBool())
                args.emplace_back(in.ConsumeFloatingPoint<double>());
            else
                args.emplace_back(in.ConsumeIntegral<int>());
        } else {
            args.emplace_back(platform::Utf8ToWide(in.ConsumeRandomLengthString(64)));
        }
    }
    return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::wstring document = platform::Utf8ToWide(in.ConsumeRandomLengthString(size));
    const std::size_t maxChars = in.ConsumeIntegralInRange<std::size_t>(0, 1100);

    CResourceManager* rm = CResourceManager::GetInstance();
    rm->Reset();
    const bool loaded = rm->LoadLanguage(document, L"en");
    Check(rm->GetTextCount() == 0 || loaded, "only a loaded table has texts");
    if (loaded) Check(rm->GetLanguage() == L"en", "a loaded table becomes current");

    for (const ProgramFormat& f : ProgramFormats()) {
        const std::wstring text = rm->GetText(f.key);
        const std::wstring shown = rm->Format(f.key, f.args);
        if (text != f.key) Check(shown != f.key, "a formatted key in the table formats with the program's arguments");
        Check(shown.size() <= 1023 || shown == f.key, "a formatted text stays within its bound");
    }

    // The document (and a second one) as the other table; switching between the two.
    const std::wstring second = platform::Utf8ToWide(in.ConsumeRandomLengthString(256));
    rm->LoadLanguage(second, L"cn_zh");
    rm->SetLanguage(L"EN");
    rm->GetText(second);
    rm->SetLanguage(L"CN_ZH");
    rm->GetText(document);

    // The document as a skin index.
    if (rm->LoadResource(document)) {
        rm->GetImagePath(L"IDB_LOGO");
        rm->GetXmlPath(L"XML_MSG");
    }

    // The document as a format.
    std::wstring conversions;
    if (DuiLib::ParseFormatConversions(document, conversions)) {
        for (wchar_t c : conversions) Check(c == L'd' || c == L'f' || c == L's', "conversion letters");
        std::wstring out;
        Check(DuiLib::FormatText(document, ArgsFor(conversions, in), out, maxChars),
              "a format formats with arguments of its kinds");
        Check(out.size() <= maxChars, "within the bound");
        if (!conversions.empty()) {
            // One argument of the wrong kind: a string where a number goes, a number for a string.
            std::vector<CFormatArg> wrong = ArgsFor(conversions, in);
            wrong[0] = conversions[0] == L's' ? CFormatArg(1) : CFormatArg(L"x");
            Check(!DuiLib::FormatText(document, wrong, out, maxChars) && out.empty(), "wrong kinds are refused");
            wrong.pop_back();
            Check(!DuiLib::FormatText(document, wrong, out, maxChars), "too few arguments are refused");
        }
    }
    rm->Reset();
    return 0;
}
