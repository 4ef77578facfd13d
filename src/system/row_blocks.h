// Pair loops over rows (the outer sites of a neighbour list, or any run of
// items) in fixed blocks: consecutive rows of about equal work, set by the
// rows' work alone and never by the thread count.  Each block sums into
// partial results of its own, and the partials are added to the totals in
// block order, so that a loop gives the same bits on any number of threads;
// the threads only decide which block runs where.  A loop of one block sums
// straight into the totals, as the serial loop does.
#pragma once

#include <omp.h>

#include <algorithm>
#include <vector>

namespace varnos::pairs {

// What a loop's blocks are worth: each block holds at least min_work (so that
// a block pays for waking a thread and for its partial sums), and there are
// at most max_blocks of them (each has partial sums of its own).
struct BlockPolicy {
  double min_work;
  int max_blocks;
};

// The least work of a block under every policy is multiplied by this factor
// (1 in a run); the tests lower it so that small systems run in many blocks.
inline double block_work_scale = 1.0;

// Partial sums as large as the loop's whole output (a gradient of every
// atom): a block must also be worth its partials' clearing and merging,
// about work_per_value of its own per value of the output.
inline BlockPolicy dense_block_policy(double min_work, long output_values, double work_per_value = 2.0) {
  return {std::max(min_work, work_per_value * static_cast<double>(output_values)), 8};
}

// The values of a merge of blocks' partial sums that a thread takes at a
// time (as they come free, like the blocks): each value's partials are added
// in block order, so the dealing does not touch the bits.
inline constexpr int kMergeChunk = 1024;

class RowBlocks {
 public:
  // Blocks of the rows first .. last, work(row) the work of a row (pairs,
  // say): as many blocks as the policy allows, cut where the running sum of
  // the work passes each block's equal share.
  template <class Work>
  void plan(long first, long last, const BlockPolicy& policy, Work&& work) {
    const long rows = std::max(0L, last - first + 1);
    total_.assign(static_cast<std::size_t>(rows) + 1, 0.0);
    for (long r = 0; r < rows; ++r) total_[r + 1] = total_[r] + static_cast<double>(work(first + r));
    const int count = blocks_for(total_[rows], rows, policy);
    first_.assign(1, first);
    long r = 0;
    for (int b = 1; b < count; ++b) {
      const double share = total_[rows] * b / count;
      while (r < rows && total_[r + 1] <= share) ++r;
      first_.push_back(std::max(first_.back(), first + r));
    }
    first_.push_back(first + rows);
  }

  // Blocks of the items first .. last, each item the same work.
  void plan_even(long first, long last, const BlockPolicy& policy) {
    const long rows = std::max(0L, last - first + 1);
    const int count = blocks_for(static_cast<double>(rows), rows, policy);
    first_.assign(1, first);
    for (int b = 1; b < count; ++b) first_.push_back(first + rows * b / count);
    first_.push_back(first + rows);
  }

  int count() const { return static_cast<int>(first_.size()) - 1; }
  long begin(int b) const { return first_[b]; }  // first row of block b
  // The block that holds a row of the plan.
  int block_of(long row) const {
    return static_cast<int>(std::upper_bound(first_.begin() + 1, first_.end() - 1, row) - first_.begin()) - 1;
  }
  long end(int b) const { return first_[b + 1]; }  // one past its last row

  // The threads worth starting: at most the given count and one per block.
  int threads(int threads) const { return std::clamp(std::min(threads, count()), 1, std::max(1, count())); }

  // Runs block(b) for every block: in order on one thread, or each block
  // once on any of the threads.
  template <class Block>
  void run(int threads, Block&& block) const {
    const int team = this->threads(threads);
    const int n = count();
    if (team <= 1) {
      for (int b = 0; b < n; ++b) block(b);
      return;
    }
#pragma omp parallel for schedule(dynamic, 1) num_threads(team)
    for (int b = 0; b < n; ++b) block(b);
  }

 private:
  static int blocks_for(double work, long rows, const BlockPolicy& policy) {
    double count = 1.0;
    const double least = policy.min_work * block_work_scale;
    if (least > 0.0 && work >= 2.0 * least) count = std::min<double>(policy.max_blocks, work / least);
    return static_cast<int>(std::clamp<double>(count, 1.0, std::max(1.0, static_cast<double>(rows))));
  }

  std::vector<long> first_;
  std::vector<double> total_;
};

}  // namespace varnos::pairs
