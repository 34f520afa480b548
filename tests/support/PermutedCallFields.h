#pragma once

#include "reports/reports/CallFields.h"

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace Reports {

// The rows of the call field table in other orders, each named: a read that
// took a field by its place rather than its name gives other values through
// them.
struct PermutedCallFields {
    std::string name;
    std::vector<CallFieldColumn> rows;
};

inline std::vector<PermutedCallFields> permutedCallFields()
{
    const std::vector<CallFieldColumn> table(std::begin(CallFieldColumns), std::end(CallFieldColumns));
    std::vector<PermutedCallFields> orders = {{"reversed", table}, {"turned by five", table}, {"shuffled", table}};
    std::reverse(orders[0].rows.begin(), orders[0].rows.end());
    std::rotate(orders[1].rows.begin(), orders[1].rows.begin() + 5, orders[1].rows.end());
    std::shuffle(orders[2].rows.begin(), orders[2].rows.end(), std::mt19937(7));
    return orders;
}

} // namespace Reports
