// What a save's mark costs: made and flushed with its folder before the save's first byte, its
// acknowledgements kept in place, removed at its end. In a folder below the working directory,
// so that the flushes reach a disk:
//   cd build && ./history_benchmarks --benchmark_filter=MarkOfASave
#include "record/BegunOperations.h"

#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

// A 128-lead save: the identity, 128 leads and 7 settings.
constexpr int kRequests = 136;

void MarkOfASave(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::absolute("begun-benchmark");
    TransferRow row;
    row.program = "mirafen-cli";
    row.action = "write";
    row.serialBefore = row.serialAfter = "00000042";
    for (auto _ : state) {
        BegunOperation operation(folder, row);
        for (int answered = 0; answered <= kRequests; ++answered)
            operation.acknowledged(answered, kRequests);
        operation.end();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(MarkOfASave)->Unit(benchmark::kMillisecond);

} // namespace
