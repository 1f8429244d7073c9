// Base64 of scene names, as a whole-device file writes and reads ten of them.
#include <benchmark/benchmark.h>

#include <string>

#include "device/base64.h"

static void BM_EncodeDecodeSceneName(benchmark::State& state) {
    std::uint8_t name[16];
    for (int i = 0; i < 16; ++i) name[i] = static_cast<std::uint8_t>(i * 17);
    std::string text;
    std::uint8_t back[16];
    for (auto _ : state) {
        Base64EncodeToString(name, 16, text);
        std::uint32_t len = sizeof back;
        Base64Decode(text, back, &len);
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 16);
}
BENCHMARK(BM_EncodeDecodeSceneName);
