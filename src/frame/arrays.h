// Arrays indexed like the tables of the force-field engine: atoms, terms, types,
// classes and sites are numbered from 1, so every per-item table is indexed by
// that number directly (slot 0 does not exist unless a table asks for it with
// an explicit lower bound).  Multi-dimensional tables are stored with the first
// index running fastest, so a table of "8 slots for each atom" is Array2<int>
// sized (8, n) and indexed (slot, atom), and one atom's slots are contiguous.
//
// With VARNOS_BOUNDS_CHECK defined (the sanitizer build) every index is checked
// and a violation aborts with the array bounds and the offending index.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace varnos {

[[noreturn]] void array_index_failure(long index, long lower, long upper, int dimension);

#ifdef VARNOS_BOUNDS_CHECK
#define VARNOS_INDEX_CHECK(i, lo, hi, dim)                                     \
  do {                                                                          \
    if ((i) < (lo) || (i) > (hi)) ::varnos::array_index_failure((i), (lo), (hi), (dim)); \
  } while (0)
#else
#define VARNOS_INDEX_CHECK(i, lo, hi, dim) ((void)0)
#endif

// Contiguous, owning storage with value initialisation; unlike std::vector it
// also holds bool as real bool objects, so logical tables hand out bool&.
template <class T>
class Storage {
 public:
  Storage() = default;
  explicit Storage(std::size_t n) : data_(n ? new T[n]() : nullptr), size_(n) {}
  Storage(const Storage& o) : Storage(o.size_) { std::copy(o.data_.get(), o.data_.get() + o.size_, data_.get()); }
  Storage(Storage&&) noexcept = default;
  Storage& operator=(const Storage& o) {
    if (this != &o) {
      Storage t(o);
      swap(t);
    }
    return *this;
  }
  Storage& operator=(Storage&&) noexcept = default;
  void swap(Storage& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
  }
  T* get() { return data_.get(); }
  const T* get() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<T[]> data_;
  std::size_t size_ = 0;
};

// One-dimensional table with bounds lo..hi (default lo = 1).
template <class T>
class Array1 {
 public:
  Array1() = default;
  explicit Array1(long n) { allocate(1, n); }
  Array1(long n, const T& value) {
    allocate(1, n);
    fill(value);
  }
  Array1(long lo, long hi, const T& value) {
    allocate(lo, hi);
    fill(value);
  }

  // Fresh zero-initialised storage for indices lo..hi (an empty range frees it).
  void allocate(long lo, long hi) {
    lo_ = lo;
    hi_ = hi < lo ? lo - 1 : hi;
    Storage<T> s(static_cast<std::size_t>(hi_ - lo_ + 1));
    store_.swap(s);
    allocated_ = true;
  }
  // Indices 1..n; entries that existed keep their values, new ones are zero.
  void resize(long n) { resize(lo_ == 1 || !allocated_ ? 1 : lo_, n); }
  void resize(long lo, long hi) {
    if (hi < lo) hi = lo - 1;
    Storage<T> s(static_cast<std::size_t>(hi - lo + 1));
    if (allocated_) {
      long a = std::max(lo, lo_), b = std::min(hi, hi_);
      for (long i = a; i <= b; ++i) s.get()[i - lo] = std::move(store_.get()[i - lo_]);
    }
    store_.swap(s);
    lo_ = lo;
    hi_ = hi;
    allocated_ = true;
  }
  void assign(long n, const T& value) {
    allocate(1, n);
    fill(value);
  }
  // Releases the storage (the Fortran DEALLOCATE); allocated() is then false.
  void release() {
    Storage<T> s;
    store_.swap(s);
    lo_ = 1;
    hi_ = 0;
    allocated_ = false;
  }
  bool allocated() const { return allocated_; }
  void fill(const T& value) { std::fill(store_.get(), store_.get() + store_.size(), value); }

  long lower() const { return lo_; }
  long upper() const { return hi_; }
  long size() const { return hi_ - lo_ + 1; }
  bool empty() const { return size() <= 0; }

  T& operator()(long i) {
    VARNOS_INDEX_CHECK(i, lo_, hi_, 1);
    return store_.get()[i - lo_];
  }
  const T& operator()(long i) const {
    VARNOS_INDEX_CHECK(i, lo_, hi_, 1);
    return store_.get()[i - lo_];
  }
  T& operator[](long i) { return (*this)(i); }
  const T& operator[](long i) const { return (*this)(i); }

  // Pointer to the element with index lo (contiguous storage for fast loops).
  T* data() { return store_.get(); }
  const T* data() const { return store_.get(); }
  T* begin() { return store_.get(); }
  T* end() { return store_.get() + store_.size(); }
  const T* begin() const { return store_.get(); }
  const T* end() const { return store_.get() + store_.size(); }

 private:
  Storage<T> store_;
  long lo_ = 1;
  long hi_ = 0;
  bool allocated_ = false;
};

// Two-dimensional table (i, j), first index fastest; default bounds 1..n1, 1..n2.
template <class T>
class Array2 {
 public:
  Array2() = default;
  Array2(long n1, long n2) { allocate(1, n1, 1, n2); }
  Array2(long n1, long n2, const T& value) {
    allocate(1, n1, 1, n2);
    fill(value);
  }

  void allocate(long lo1, long hi1, long lo2, long hi2) {
    lo1_ = lo1;
    hi1_ = hi1 < lo1 ? lo1 - 1 : hi1;
    lo2_ = lo2;
    hi2_ = hi2 < lo2 ? lo2 - 1 : hi2;
    n1_ = hi1_ - lo1_ + 1;
    Storage<T> s(static_cast<std::size_t>(n1_ * (hi2_ - lo2_ + 1)));
    store_.swap(s);
    allocated_ = true;
  }
  // Bounds 1..n1, 1..n2; the elements in both the old and new shape are kept.
  void resize(long n1, long n2) { resize(lo1_, lo1_ + n1 - 1, lo2_, lo2_ + n2 - 1); }
  void resize(long lo1, long hi1, long lo2, long hi2) {
    if (!allocated_) {
      allocate(lo1, hi1, lo2, hi2);
      return;
    }
    Array2 t;
    t.allocate(lo1, hi1, lo2, hi2);
    for (long j = std::max(lo2, lo2_); j <= std::min(t.hi2_, hi2_); ++j)
      for (long i = std::max(lo1, lo1_); i <= std::min(t.hi1_, hi1_); ++i) t(i, j) = std::move((*this)(i, j));
    *this = std::move(t);
  }
  void assign(long n1, long n2, const T& value) {
    allocate(1, n1, 1, n2);
    fill(value);
  }
  void release() { *this = Array2(); }
  bool allocated() const { return allocated_; }
  void fill(const T& value) { std::fill(store_.get(), store_.get() + store_.size(), value); }

  long lower1() const { return lo1_; }
  long upper1() const { return hi1_; }
  long lower2() const { return lo2_; }
  long upper2() const { return hi2_; }
  long size1() const { return n1_; }
  long size2() const { return hi2_ - lo2_ + 1; }
  long size() const { return static_cast<long>(store_.size()); }

  T& operator()(long i, long j) {
    VARNOS_INDEX_CHECK(i, lo1_, hi1_, 1);
    VARNOS_INDEX_CHECK(j, lo2_, hi2_, 2);
    return store_.get()[(i - lo1_) + n1_ * (j - lo2_)];
  }
  const T& operator()(long i, long j) const {
    VARNOS_INDEX_CHECK(i, lo1_, hi1_, 1);
    VARNOS_INDEX_CHECK(j, lo2_, hi2_, 2);
    return store_.get()[(i - lo1_) + n1_ * (j - lo2_)];
  }
  // Pointer to the first element of column j (the slots of item j).
  T* column(long j) {
    VARNOS_INDEX_CHECK(j, lo2_, hi2_, 2);
    return store_.get() + n1_ * (j - lo2_);
  }
  const T* column(long j) const {
    VARNOS_INDEX_CHECK(j, lo2_, hi2_, 2);
    return store_.get() + n1_ * (j - lo2_);
  }
  T* data() { return store_.get(); }
  const T* data() const { return store_.get(); }

 private:
  Storage<T> store_;
  long lo1_ = 1, hi1_ = 0, lo2_ = 1, hi2_ = 0, n1_ = 0;
  bool allocated_ = false;
};

// Three-dimensional table (i, j, k), first index fastest.
template <class T>
class Array3 {
 public:
  Array3() = default;
  Array3(long n1, long n2, long n3) { allocate(1, n1, 1, n2, 1, n3); }

  void allocate(long lo1, long hi1, long lo2, long hi2, long lo3, long hi3) {
    lo1_ = lo1;
    hi1_ = hi1 < lo1 ? lo1 - 1 : hi1;
    lo2_ = lo2;
    hi2_ = hi2 < lo2 ? lo2 - 1 : hi2;
    lo3_ = lo3;
    hi3_ = hi3 < lo3 ? lo3 - 1 : hi3;
    n1_ = hi1_ - lo1_ + 1;
    n12_ = n1_ * (hi2_ - lo2_ + 1);
    Storage<T> s(static_cast<std::size_t>(n12_ * (hi3_ - lo3_ + 1)));
    store_.swap(s);
    allocated_ = true;
  }
  void assign(long n1, long n2, long n3, const T& value) {
    allocate(1, n1, 1, n2, 1, n3);
    fill(value);
  }
  void release() { *this = Array3(); }
  bool allocated() const { return allocated_; }
  void fill(const T& value) { std::fill(store_.get(), store_.get() + store_.size(), value); }

  long lower1() const { return lo1_; }
  long upper1() const { return hi1_; }
  long lower2() const { return lo2_; }
  long upper2() const { return hi2_; }
  long lower3() const { return lo3_; }
  long upper3() const { return hi3_; }
  long size() const { return static_cast<long>(store_.size()); }

  T& operator()(long i, long j, long k) {
    VARNOS_INDEX_CHECK(i, lo1_, hi1_, 1);
    VARNOS_INDEX_CHECK(j, lo2_, hi2_, 2);
    VARNOS_INDEX_CHECK(k, lo3_, hi3_, 3);
    return store_.get()[(i - lo1_) + n1_ * (j - lo2_) + n12_ * (k - lo3_)];
  }
  const T& operator()(long i, long j, long k) const {
    VARNOS_INDEX_CHECK(i, lo1_, hi1_, 1);
    VARNOS_INDEX_CHECK(j, lo2_, hi2_, 2);
    VARNOS_INDEX_CHECK(k, lo3_, hi3_, 3);
    return store_.get()[(i - lo1_) + n1_ * (j - lo2_) + n12_ * (k - lo3_)];
  }
  T* data() { return store_.get(); }
  const T* data() const { return store_.get(); }

 private:
  Storage<T> store_;
  long lo1_ = 1, hi1_ = 0, lo2_ = 1, hi2_ = 0, lo3_ = 1, hi3_ = 0, n1_ = 0, n12_ = 0;
  bool allocated_ = false;
};

// Small table of fixed size N, indexed 1..N (cell edges, angles, coefficients).
template <class T, int N>
struct Fixed1 {
  T v[N]{};
  T& operator()(int i) {
    VARNOS_INDEX_CHECK(i, 1, N, 1);
    return v[i - 1];
  }
  const T& operator()(int i) const {
    VARNOS_INDEX_CHECK(i, 1, N, 1);
    return v[i - 1];
  }
  T& operator[](int i) { return (*this)(i); }
  const T& operator[](int i) const { return (*this)(i); }
  void fill(const T& value) { std::fill(v, v + N, value); }
  static constexpr int size() { return N; }
};

// Small fixed N1 by N2 table indexed (1..N1, 1..N2), first index fastest.
template <class T, int N1, int N2>
struct Fixed2 {
  T v[N1 * N2]{};
  T& operator()(int i, int j) {
    VARNOS_INDEX_CHECK(i, 1, N1, 1);
    VARNOS_INDEX_CHECK(j, 1, N2, 2);
    return v[(i - 1) + N1 * (j - 1)];
  }
  const T& operator()(int i, int j) const {
    VARNOS_INDEX_CHECK(i, 1, N1, 1);
    VARNOS_INDEX_CHECK(j, 1, N2, 2);
    return v[(i - 1) + N1 * (j - 1)];
  }
  void fill(const T& value) { std::fill(v, v + N1 * N2, value); }
};

}  // namespace varnos
