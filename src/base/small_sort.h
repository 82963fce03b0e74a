// A stable insertion sort for the few members of most JSON objects: it
// needs no buffer, where std::stable_sort allocates one for every call.
#pragma once
#include <cstddef>

namespace corvane {

template <class T, class Before>
void insertion_sort(T* items, std::size_t n, Before before) {
  for (std::size_t i = 1; i < n; ++i) {
    T x = items[i];
    std::size_t j = i;
    for (; j > 0 && before(x, items[j - 1]); --j) items[j] = items[j - 1];
    items[j] = x;
  }
}

}  // namespace corvane
