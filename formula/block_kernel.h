#pragma once
// The inside of block_formula.h: a numeric program run over one block of draws in SIMD lanes, each
// step over the whole block before the next. One body is compiled for SSE2, which every x86-64
// processor has, for AVX2 with FMA, which the program uses where the processor reports it (the
// choice is made when the program runs, never when it is built), and for AVX-512, a block in one
// vector of eight doubles. SSE2 lacks 64-bit comparisons and shifts by a count per lane, so there
// the kernel is slower than one draw at a time: it runs only when asked for (tests check the same
// body on any processor with it). The AVX-512 kernel costs what the AVX2 one does on the
// processors measured so far (a block of eight is bound by the latency of its steps, which the
// wider vectors do not shorten), so the search keeps AVX2; the search benchmark times both. Lanes
// whose result leaves the range the kernels cover exactly are reported for the one-draw path to
// redo.

#include "formula/draw_digits.h"
#include "formula/numeric_program.h"

#include <cstdint>
#include <utility>

namespace ql::block_kernel {

// Draws per block: two groups of four lanes of doubles. On AVX2, blocks of 16 cost more a draw
// than blocks of 8 (the search benchmark's block codes), and the replays that end early use few
// of a block's rows.
inline constexpr int kLanes = 8;

// The draws of one block: each lane's digits where they are kept (the kernel reads them into its
// vectors itself; laid out here by letter, they would be read back as vectors just after being
// written one by one, which stalls the processor). Unused lanes point to any digits.
struct Input {
    const DrawDigits* draw[kLanes];
};

// Works out pickCodeDigits of each lane's result and draw, for `wanted` codes (1 to 10), into
// masks[lane]; returns the lanes (bit i for lane i) it could not: a step's result near a rounding
// tie, outside the range the binary rounding covers, or not finite. Their masks are unspecified.
using Kernel = std::uint32_t (*)(const NumericProgram& program, const Input& input, int wanted,
                                 unsigned* masks);

// Whether every step of the program is of a kind the kernels compute: +, -, *, / and the minus,
// rounded or exact, and the numeric comparisons.
bool runs(const NumericProgram& program);

enum class InstructionSet { Sse2, Avx2, Avx512 };
// Every set a kernel is built for, each with its name.
inline constexpr std::pair<InstructionSet, const char*> kInstructionSets[] = {
    {InstructionSet::Sse2, "sse2"},
    {InstructionSet::Avx2, "avx2"},
    {InstructionSet::Avx512, "avx512"},
};

// The kernel for an instruction set; nullptr where the processor lacks it.
Kernel kernel(InstructionSet set);
// The kernel that beats one draw at a time on this processor (AVX2); nullptr where none does.
Kernel fastestKernel();

} // namespace ql::block_kernel
