// The address builder: one SearchAddress per chosen shop at every search press.
#include "search/addresses.h"
#include "search/catalogue.h"

#include <benchmark/benchmark.h>

namespace {

const QString Keyword = QStringLiteral("MP3 播放器");

// A GBK row, a UTF-8 row, and the two listing patterns.
void SearchAddressOneShop(benchmark::State &state)
{
    FillCatalogue();
    const int row = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(SearchAddress(row, Keyword));
}
BENCHMARK(SearchAddressOneShop)->Arg(6)->Arg(0)->Arg(8)->Arg(18);

// What one press with every shop chosen asks of the builder.
void SearchAddressAllShops(benchmark::State &state)
{
    FillCatalogue();
    const int rows = int(ShopCatalogue.size());
    for (auto _ : state) {
        for (int row = 0; row < rows; ++row)
            benchmark::DoNotOptimize(SearchAddress(row, Keyword));
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(SearchAddressAllShops);

} // namespace

BENCHMARK_MAIN();
