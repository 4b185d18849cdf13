#pragma once
// A reproducible draw history for the benchmarks, newest first: the same draws in every program,
// so that search_bench and the search baseline replay the very same history.

#include "draw/draw_history.h"

#include <string>
#include <vector>

inline std::vector<ql::GridRow> generatedDraws(int count) {
    std::vector<ql::GridRow> rows;
    unsigned seed = 2024;
    for (int i = 0; i < count; ++i) {
        std::string result;
        for (int d = 0; d < 5; ++d) {
            seed = seed * 1103515245u + 12345u;
            result += static_cast<char>('0' + (seed >> 16) % 10);
        }
        rows.push_back(ql::makeGridRow("20240315-" + std::to_string(1000 - i), result));
    }
    return rows;
}
