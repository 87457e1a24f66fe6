#include <xmmintrin.h>

#include "runtime/core/alx.h"

void cpu_set_host_fpu_mode() {
  unsigned csr = _mm_getcsr();
  csr |= (1u << 15) | (1u << 6);  // FTZ, DAZ
  csr &= ~(3u << 13);             // round to nearest
  _mm_setcsr(csr);
}
