// The block kernels, written once over a vector width, in the order the compiler needs them.
// Included by one source file per instruction set (ReductionKernelsSse2.cpp,
// ReductionKernelsAvx2.cpp) inside its unnamed namespace, after its truncatePairInRange and
// its Wide, so nothing here is shared between the instruction sets at link time.
//
//   ReductionKernelWide.h         what an instruction set's Wide supplies, checked
//   ReductionKernelCaptures.h     the hold state and accumulators as registers keep them
//   ReductionKernelBlock.h        Kernel: the block's values, its state, process, runKernel
//   ReductionKernelSignalPass.h   the signal modes' one pass, and the mix (pass 2)
//   ReductionKernelReducePass.h   pass 1: the reduced signal, one hold period at a time
//   ReductionKernelDeltaChain.h   the delta modes' accumulator chain, stepped or predicted
//   ReductionKernelRangeChecks.h  where the truncation may drop its fix-ups

// In the order above, which the compiler needs.
// clang-format off
#include "effect/ReductionKernelWide.h"
#include "effect/ReductionKernelCaptures.h"
#include "effect/ReductionKernelBlock.h"
#include "effect/ReductionKernelSignalPass.h"
#include "effect/ReductionKernelReducePass.h"
#include "effect/ReductionKernelDeltaChain.h"
#include "effect/ReductionKernelRangeChecks.h"
// clang-format on
