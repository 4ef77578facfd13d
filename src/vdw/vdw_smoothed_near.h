// The partners of a chunk of the smoothed all-pairs pass that lie within the
// distance beyond which every Gaussian term is below the exponent floor,
// packed in their order for the pair kernel, and the kernel's values spread
// back to the partners' places in the chunk, +0.0 for the partners beyond.
// Three versions give the same packing, byte for byte: AVX-512 (the compress
// and expand instructions), AVX2 (each four partners moved by the lane
// permutation that their comparison mask selects from a table) and plain C++
// (each partner written at the packed count, which then advances by the
// partner's mask bit).
#pragma once

#include "frame/vector_clones.h"
#include "vdw/vdw_packed_pairs.h"

namespace varnos::vdw {

// The packed partners of a chunk and their values: by group of eight
// partners, the mask of those within (bit l: partner 8 group + l) and the
// place of the group's first packed partner.  Partners at infinite or
// undefined distance count as within (their values are left to the kernel).
// Each array has room for a whole vector stored after the last packed
// partner; entries after it are undefined.
struct NearPartners {
  static constexpr int kRoom = packed::kChunk + 8;
  double r2[kRoom], m2[kRoom], inv_rv2[kRoom], eps[kRoom], w[kRoom];
  double e[kRoom], g[kRoom], v[kRoom];
  unsigned char mask[packed::kChunk / 8];
  int offset[packed::kChunk / 8];
};

// Packs the m partners (m <= packed::kChunk) of a chunk within cut2, the
// squared distance: their squared distances r2, and the widths m2, 1 / rv^2
// and depths eps of the partners where given (null: not needed; inv_rv2 and
// eps go together).  Only the first m entries of the inputs are read.
// Returns the count packed.  path: the instructions used, at most the
// processor's widest (vector_path()).
int pack_near(VectorPath path, int m, const double* r2, const double* m2, const double* inv_rv2, const double* eps,
              double cut2, NearPartners& n);

// The values e, g, v of the m partners of the chunk from the packed ones, and
// +0.0 for the partners beyond.  The arrays have room for a multiple of eight
// partners (packed::kChunk): entries from m up to it may be overwritten.
void unpack_near(VectorPath path, int m, const NearPartners& n, double* e, double* g, double* v);

}  // namespace varnos::vdw
