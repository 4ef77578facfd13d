// The processor versions of the vector pair loops.  A loop marked
// [[VARNOS_WIDE_CLONES]] is compiled for AVX-512, for AVX2 and for the plain
// instruction set, and the widest version the processor runs is chosen at
// load time; the loops give the same bits in every version.  A build with
// VARNOS_NO_AVX512 (the CMake option VARNOS_AVX512=OFF) leaves the AVX-512
// versions out, so that a machine with AVX-512 runs what an AVX2-only machine
// runs (for measuring that path).
#pragma once

#ifdef VARNOS_NO_AVX512
#define VARNOS_WIDE_CLONES gnu::target_clones("avx2", "default")
#else
#define VARNOS_WIDE_CLONES gnu::target_clones("avx512f", "avx2", "default")
#endif

namespace varnos {

// The widest vector instructions the loops use on this processor and build.
enum class VectorPath { plain, avx2, avx512 };

inline VectorPath vector_path() {
#ifndef VARNOS_NO_AVX512
  if (__builtin_cpu_supports("avx512f")) return VectorPath::avx512;
#endif
  if (__builtin_cpu_supports("avx2")) return VectorPath::avx2;
  return VectorPath::plain;
}

inline const char* vector_path_name(VectorPath p) {
  switch (p) {
    case VectorPath::avx512:
      return "AVX-512";
    case VectorPath::avx2:
      return "AVX2";
    case VectorPath::plain:
      break;
  }
  return "no vector extension (SSE2)";
}

}  // namespace varnos
