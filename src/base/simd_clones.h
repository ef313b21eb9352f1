// Loops built for several processor kinds: the kernels marked with EKVARA_SIMD_CLONES are
// compiled for x86-64-v4 (AVX-512: twice the vector registers) and AVX2 as well as for the
// baseline, and the processor's kind chooses at load time (GCC's function multiversioning);
// every build does the same IEEE operations per lane (no contraction into fused multiply-adds).
// Not under ThreadSanitizer: its runtime is not ready when the loader makes the choice.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define EKVARA_SIMD_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define EKVARA_SIMD_CLONES
#endif
