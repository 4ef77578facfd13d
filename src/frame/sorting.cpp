#include "frame/sorting.h"

namespace varnos {

namespace {

// Heapsort of list[0..n-1] (elements 1..n) under the strict ordering less;
// when key is given, every move of a list element moves its key alike.  The
// sift rules and strict comparisons fix the order in which equal values leave.
template <class T, class Less>
void heapsort(int n, T* list, int* key, Less less) {
  if (key != nullptr) {
    for (int i = 0; i < n; ++i) key[i] = i + 1;
  }
  if (n < 2) return;
  auto a = [list](long long i) -> T& { return list[i - 1]; };
  auto move = [&](long long to, long long from) {
    a(to) = a(from);
    if (key != nullptr) key[to - 1] = key[from - 1];
  };
  long long l = n / 2 + 1;
  long long r = n;
  for (;;) {
    T t;
    int tkey = 0;
    if (l > 1) {
      --l;
      t = a(l);
      if (key != nullptr) tkey = key[l - 1];
    } else {
      t = a(r);
      if (key != nullptr) tkey = key[r - 1];
      move(r, 1);
      --r;
      if (r == 1) {
        a(1) = t;
        if (key != nullptr) key[0] = tkey;
        return;
      }
    }
    long long i = l;
    long long j = 2 * l;
    while (j <= r) {
      if (j < r && less(a(j), a(j + 1))) ++j;
      if (less(t, a(j))) {
        move(i, j);
        i = j;
        j = 2 * j;
      } else {
        j = r + 1;
      }
    }
    a(i) = t;
    if (key != nullptr) key[i - 1] = tkey;
  }
}

// Keeps the first of each run of equal values of a sorted list; n becomes the
// number of distinct values.
template <class T>
void remove_duplicates(int& n, T* list) {
  if (n < 2) return;
  int k = 1;
  for (int i = 2; i <= n; ++i) {
    if (list[i - 1] != list[i - 2]) {
      ++k;
      list[k - 1] = list[i - 1];
    }
  }
  n = k;
}

}  // namespace

void sortint(int n, int* list) {
  heapsort(n, list, nullptr, [](int a, int b) { return a < b; });
}

void sortintkey(int n, int* list, int* key) {
  heapsort(n, list, key, [](int a, int b) { return a < b; });
}

void sortrealkey(int n, double* list, int* key) {
  heapsort(n, list, key, [](double a, double b) { return a < b; });
}

void sortintmod(int n, int* list, int m) {
  if (m == 0) {  // no remainder exists: the values alone decide
    sortint(n, list);
    return;
  }
  heapsort(n, list, nullptr, [m](int a, int b) {
    const long long ra = static_cast<long long>(a) % m;
    const long long rb = static_cast<long long>(b) % m;
    return ra < rb || (ra == rb && a < b);
  });
}

void sortintuniq(int& n, int* list) {
  sortint(n, list);
  remove_duplicates(n, list);
}

void sortrealuniq(int& n, double* list) {
  heapsort(n, list, nullptr, [](double a, double b) { return a < b; });
  remove_duplicates(n, list);
}

}  // namespace varnos
