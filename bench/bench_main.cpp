// Benchmarks run with the allocator set up as the programs set it up.

#include "allocator.h"

#include <benchmark/benchmark.h>

int main(int argc, char **argv) {
    varnel::keepLargeBlocksInHeap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
