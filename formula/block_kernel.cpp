// The block kernels, one per instruction set from one body: the AVX2 and AVX-512 ones are compiled
// for their sets by a function attribute and run only where the processor reports the set, so the
// program still runs on any x86-64 processor.

#include "formula/block_kernel.h"

#include "formula/formula_rounding.h"

#include <immintrin.h>

// The kernels' vectors never cross a call (every helper is inlined), so the ABI for passing them
// in SSE2 code does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace ql::block_kernel {

namespace sse2 {
#define QL_KERNEL_AVX2 0
#define QL_KERNEL_WIDE 0
#define QL_KERNEL_TARGET
#include "formula/block_kernel_body.h"
#undef QL_KERNEL_TARGET
#undef QL_KERNEL_WIDE
#undef QL_KERNEL_AVX2
} // namespace sse2

namespace avx2 {
#define QL_KERNEL_AVX2 1
#define QL_KERNEL_WIDE 0
#define QL_KERNEL_TARGET __attribute__((target("avx2,fma")))
#include "formula/block_kernel_body.h"
#undef QL_KERNEL_TARGET
#undef QL_KERNEL_WIDE
#undef QL_KERNEL_AVX2
} // namespace avx2

// Eight doubles to a vector: a block is one group. The 256-bit code picking keeps its AVX2 form.
namespace avx512 {
#define QL_KERNEL_AVX2 1
#define QL_KERNEL_WIDE 1
#define QL_KERNEL_TARGET __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw,avx2,fma")))
#include "formula/block_kernel_body.h"
#undef QL_KERNEL_TARGET
#undef QL_KERNEL_WIDE
#undef QL_KERNEL_AVX2
} // namespace avx512

bool runs(const NumericProgram& program) {
    for (const NumericProgram::Step& step : program.steps()) {
        switch (step.kind) {
        case NumericProgram::kindOf(OperatorCode::Multiply):
        case NumericProgram::kindOf(OperatorCode::Divide):
        case NumericProgram::kindOf(OperatorCode::Add):
        case NumericProgram::kindOf(OperatorCode::Subtract):
        case NumericProgram::kindOf(OperatorCode::Negate):
        case NumericProgram::kindOf(OperatorCode::Less):
        case NumericProgram::kindOf(OperatorCode::Greater):
        case NumericProgram::kindOf(OperatorCode::AtLeast):
        case NumericProgram::kindOf(OperatorCode::AtMost):
        case NumericProgram::kindOf(OperatorCode::Multiply, true):
        case NumericProgram::kindOf(OperatorCode::Add, true):
        case NumericProgram::kindOf(OperatorCode::Subtract, true):
        case NumericProgram::kindOf(OperatorCode::Negate, true):
            break;
        default:
            return false;
        }
    }
    return !program.steps().empty();
}

Kernel kernel(InstructionSet set) {
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    switch (set) {
    case InstructionSet::Sse2:
        return sse2::run;
    case InstructionSet::Avx2:
        return avx2 ? avx2::run : nullptr;
    case InstructionSet::Avx512:
        return avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                       __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw")
                   ? avx512::run
                   : nullptr;
    }
    return nullptr;
}

Kernel fastestKernel() {
    static const Kernel fastest = kernel(InstructionSet::Avx2);
    return fastest;
}

} // namespace ql::block_kernel
