// Test support: while it lives, the loops that run in fixed blocks of work
// (system/row_blocks.h) cut even a small system into as many blocks as they
// may, so that small fixtures test the blocks and their merging.
#pragma once

#include "system/row_blocks.h"

namespace varnos::testing {

class ManyBlocks {
 public:
  ManyBlocks() { pairs::block_work_scale = 1e-9; }
  ~ManyBlocks() { pairs::block_work_scale = saved_; }
  ManyBlocks(const ManyBlocks&) = delete;
  ManyBlocks& operator=(const ManyBlocks&) = delete;

 private:
  double saved_ = pairs::block_work_scale;
};

}  // namespace varnos::testing
