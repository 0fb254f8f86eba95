// The delta coding of a sample area: each point replaced by its difference
// from the one before, the whole area (padding included) as one sequence from
// 0, wrapping at the points' width. The loader's running sum undoes it.
#ifndef TRS_CONVERTER_DELTACODE_H
#define TRS_CONVERTER_DELTACODE_H

#include <vector>

template <typename point>
void deltacode(std::vector<point> &area) {
    point prev = 0;
    for (point &x : area) {
        const point v = x;
        x = static_cast<point>(v - prev);
        prev = v;
    }
}

#endif
