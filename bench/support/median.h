// The median of a series of measurements: the figure a paired series reports, since on a
// shared machine the slow runs measure the neighbours as much as the program.
#pragma once

#include <algorithm>
#include <vector>

namespace bench
{

inline double median(std::vector<double> values)
{
    if (values.empty())
    {
        return 0;
    }
    size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(middle), values.end());
    double upper = values[middle];
    if (values.size() % 2 != 0)
    {
        return upper;
    }
    return (upper + *std::max_element(values.begin(), values.begin() + static_cast<long>(middle))) / 2;
}

} // namespace bench
