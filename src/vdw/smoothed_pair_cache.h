// Hessian factors of the smoothed Gaussian pairs, recorded by the gradient,
// which forms the same exponentials, and reused by the Hessian diagonal that
// the annealing equations ask for right after every gradient.  An entry is
// used only when the pair's inputs (squared distance, radius, well depth and
// width) are bitwise those it was recorded with, so a reused factor always
// equals the one the Hessian would compute.  Pairs are kept for systems of up
// to a few thousand atoms; larger systems compute every factor anew.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace varnos::vdw {

class SmoothedPairCache {
 public:
  // Makes room for the pairs of n atoms (drops the cache when n is too large).
  void prepare(int n) {
    if (n == atoms_) return;
    atoms_ = n;
    const double pairs = 0.5 * static_cast<double>(n) * (n - 1);
    entries_.clear();
    entries_.shrink_to_fit();
    if (n > 1 && pairs * sizeof(Entry) <= kMaxBytes) entries_.assign(static_cast<std::size_t>(pairs), Entry{});
  }
  bool active() const { return !entries_.empty(); }
  // Forgets every recorded pair.
  void clear() { std::fill(entries_.begin(), entries_.end(), Entry{}); }

  // Atoms i < k.
  void record(int i, int k, double r2, double rv, double eps, double w, double u, double v) {
    if (entries_.empty()) return;
    entries_[index(i, k)] = Entry{r2, rv, eps, w, u, v};
  }
  bool find(int i, int k, double r2, double rv, double eps, double w, double& u, double& v) const {
    if (entries_.empty()) return false;
    const Entry& e = entries_[i < k ? index(i, k) : index(k, i)];
    if (e.r2 != r2 || e.rv != rv || e.eps != eps || e.w != w) return false;
    u = e.u;
    v = e.v;
    return true;
  }

 private:
  static constexpr double kMaxBytes = 256.0 * 1024 * 1024;
  struct Entry {
    double r2 = std::numeric_limits<double>::quiet_NaN();  // never equal: an empty entry
    double rv = 0.0, eps = 0.0, w = 0.0, u = 0.0, v = 0.0;
  };
  std::size_t index(int i, int k) const {
    const std::size_t a = static_cast<std::size_t>(i - 1), n = static_cast<std::size_t>(atoms_);
    return a * (2 * n - a - 1) / 2 + static_cast<std::size_t>(k - i - 1);
  }
  std::vector<Entry> entries_;
  int atoms_ = -1;
};

inline SmoothedPairCache& smoothed_pair_cache() {
  static SmoothedPairCache cache;
  return cache;
}

}  // namespace varnos::vdw
