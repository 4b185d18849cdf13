// One block kernel. block_kernel.cpp includes this file once per instruction set, inside that
// set's namespace, with QL_KERNEL_AVX2 (0 or 1) and QL_KERNEL_TARGET (the function attribute that
// compiles for the set) defined; hence no include guard. Every step mirrors the one-draw numeric
// program (numeric_program.cpp) and the branch-free rounding (formula_rounding.h) lane by lane.

namespace {

using vd = double __attribute__((vector_size(32)));
using vl = std::int64_t __attribute__((vector_size(32)));
using vu = std::uint64_t __attribute__((vector_size(32)));
using vh = std::int32_t __attribute__((vector_size(16)));
using vi = std::int32_t __attribute__((vector_size(32)));

#define QL_LANES [[gnu::always_inline]] inline QL_KERNEL_TARGET

constexpr int kGroups = kLanes / 4; // four lanes of doubles to a vector
constexpr int kPairs = kGroups / 2; // eight 32-bit lanes to a vector

QL_LANES vd splat(double x) {
    return vd{x, x, x, x};
}

QL_LANES vi splat32(std::int32_t x) {
    return vi{x, x, x, x, x, x, x, x};
}

QL_LANES vd magnitudeOf(vd x) {
    return (vd)((vl)x & 0x7FFF'FFFF'FFFF'FFFF);
}

QL_LANES vd withSignOf(vd magnitude, vd x) {
    return (vd)((vl)magnitude | ((vl)x & INT64_MIN));
}

QL_LANES vd lookup(const double* table, vl index) {
#if QL_KERNEL_AVX2
    return (vd)_mm256_i64gather_pd(table, (__m256i)index, 8);
#else
    return vd{table[index[0]], table[index[1]], table[index[2]], table[index[3]]};
#endif
}

// floor(binaryExponent × log10(2)) as the one-draw rounding estimates it, (b × 78913) >> 18,
// with b shifted to positive so that the product and the shift stay unsigned.
QL_LANES vl decimalEstimate(vl binaryExponent) {
    const vu shifted = (vu)(binaryExponent + (1 << 18));
#if QL_KERNEL_AVX2
    const vu product = (vu)_mm256_mul_epu32((__m256i)shifted, _mm256_set1_epi64x(78913));
#else
    const vu product = shifted * 78913;
#endif
    return (vl)(product >> 18) - 78913;
}

// rounding_detail::roundedDigitsWithoutBranches in every lane; ok is -1 where it holds.
QL_LANES void roundedDigits(vd x, vd& digits, vl& power, vl& ok) {
    using namespace rounding_detail;
    const vd magnitude = magnitudeOf(x);
    const vl binaryExponent = (vl)(((vu)magnitude >> 52) & 0x7FF) - 1023;
    const vl scale = (kSignificantDigits - 1) - decimalEstimate(binaryExponent);
    const vl inRange = (scale >= 1 - kLargestExactPower) & (scale <= kLargestExactPower);
    // Lanes out of range read a factor in range; their result is not used.
    const vl index = (scale & inRange) + kLargestExactPower;
    const vd high = magnitude * lookup(kScaleFactors.data(), index);
    const vd low = magnitude * lookup(kScaleFactors.data(), index - 1);
    const vl tooHigh = high >= 1e13;
    const vd significand = tooHigh ? low : high;
    power = scale + tooHigh; // tooHigh is -1 where set
    digits = (significand + 0x1p52) - 0x1p52;
    const vd clearOfHalf = 0.5 - magnitudeOf(significand - digits);
    ok = inRange & (clearOfHalf > significand * kTieMargin) & (significand >= 1e12 + 1) &
         (significand <= 1e13 - 1);
}

// The value of 13 rounded digits scaled by 10^-power, with the sign of x: one division by an exact
// power of ten or one product with one, as rounding_detail::roundWithoutBranches does.
QL_LANES vd scaledBack(vd digits, vl power, vd x) {
    const vl negative = power < 0;
    const vd factor = lookup(rounding_detail::kPowersOfTen.data(), negative ? -power : power);
    return withSignOf(negative ? digits * factor : digits / factor, x);
}

QL_LANES vl smallWhole(vd magnitude) {
    return (magnitude < 1e13) & (((magnitude + 0x1p52) - 0x1p52) == magnitude);
}

// roundTripped(raw) where the lanes' rounding holds or raw is a whole number below 10^13; `slow`
// gets -1 in the other lanes.
QL_LANES vd rounded(vd raw, vl& slow) {
    const vl whole = smallWhole(magnitudeOf(raw));
    vd digits;
    vl power;
    vl ok;
    roundedDigits(raw, digits, power, ok);
    slow |= ~(whole | ok);
    return whole ? raw : scaledBack(digits, power, raw);
}

QL_LANES vd truth(vl holds) {
    return holds ? splat(1.0) : splat(0.0);
}

// What the last step leaves in each lane: a whole number below 10^13 that is its own text, 13
// rounded digits with the power that scaled them, or "" (a division by about zero).
struct LastStep {
    vd number;   // the whole number's magnitude, or the digits
    vl power;    // for rounded digits
    vl rounding; // -1 where number holds rounded digits
    vl empty;    // -1 where the result is ""
};

QL_LANES void finish(vd raw, vl roundedStep, vl empty, vl& slow, LastStep& last) {
    const vd magnitude = magnitudeOf(raw);
    const vl whole = ~roundedStep | smallWhole(magnitude);
    vd digits;
    vl ok;
    roundedDigits(raw, digits, last.power, ok);
    slow |= ~(whole | ok | empty);
    last.rounding = ~whole;
    last.empty = empty;
    last.number = whole ? magnitude : digits;
}

// The raw result of an operator of the program in one group of lanes, before any rounding; `empty`
// gets -1 where a divisor of magnitude up to kSmallestDivisor leaves the result "".
QL_LANES vd rawStep(NumericProgram::StepKind kind, vd a, vd b, vl& empty, vl& roundedStep) {
    using P = NumericProgram;
    empty = vl{};
    roundedStep = ~vl{};
    switch (kind) {
    case P::kindOf(OperatorCode::Multiply):
        return a * b;
    case P::kindOf(OperatorCode::Divide):
        empty = magnitudeOf(b) <= kSmallestDivisor;
        return a / b;
    case P::kindOf(OperatorCode::Add):
        return a + b;
    case P::kindOf(OperatorCode::Subtract):
        return a - b;
    case P::kindOf(OperatorCode::Negate):
        return -a;
    default:
        break;
    }
    roundedStep = vl{};
    switch (kind) {
    case P::kindOf(OperatorCode::Less):
        return truth(a - b < -kTolerance);
    case P::kindOf(OperatorCode::Greater):
        return truth(a - b > kTolerance);
    case P::kindOf(OperatorCode::AtLeast):
        return truth(a - b >= -kTolerance);
    case P::kindOf(OperatorCode::AtMost):
        return truth(a - b <= kTolerance);
    case P::kindOf(OperatorCode::Multiply, true):
        return a * b;
    case P::kindOf(OperatorCode::Add, true):
        return a + b;
    case P::kindOf(OperatorCode::Subtract, true):
        return a - b;
    default: // P::kindOf(OperatorCode::Negate, true)
        return -a;
    }
}

QL_LANES vh narrowed(vl x) {
    return __builtin_convertvector(x, vh);
}

QL_LANES vh truncated(vd x) {
    return __builtin_convertvector(x, vh);
}

QL_LANES vi joined(vh low, vh high) {
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}

// floor(x / 10^4) for a whole x below 10^13: x × 10^-4 is within 10^-6 of x / 10^4, whose
// fraction is a multiple of 10^-4, so adding half of that keeps the floor and leaves the value
// clear of every whole number; then rounding y − 0.5 to a whole number gives the floor (adding
// 1.5 × 2^52 leaves no fraction for any y − 0.5 from −0.5 on).
QL_LANES vd quotientBy10000(vd x) {
    const vd y = x * 1e-4 + 0.5e-4;
    return ((y - 0.5) + 0x1.8p52) - 0x1.8p52;
}

// The four decimal digits of numbers below 10^4, most significant first.
QL_LANES void fourDigits(vi v, vi* digits) {
    const vi hundreds = (v * 5243) >> 19; // v / 100 below 43,699
    const vi rest = v - hundreds * 100;
    digits[0] = (hundreds * 103) >> 10; // / 10 below 179
    digits[1] = hundreds - digits[0] * 10;
    digits[2] = (rest * 103) >> 10;
    digits[3] = rest - digits[2] * 10;
}

// pickCodeDigits' walk over the pool, in eight lanes at once: `seen` gathers every digit met,
// `count` how many differ, and `codes` follows `seen` until the count passes the number wanted.
// Each of the three depends on its own last value through one operation only, so the walks of
// several lanes' vectors overlap.
struct Pick {
    vi seen;
    vi count;
    vi codes;
};

QL_LANES void take(Pick& pick, vi digit, vi active, vi wanted) {
    const vi bit = (splat32(1) << digit) & active;
    pick.count -= (bit & ~pick.seen) > 0; // -1 where the digit is new
    pick.seen |= bit;
    pick.codes = pick.count > wanted ? pick.codes : pick.seen;
}

// Whether every lane of every pick has all the codes it wants.
QL_LANES bool complete(const Pick* picks, vi wanted) {
    vi short_{};
    for (int pair = 0; pair < kPairs; ++pair)
        short_ |= picks[pair].count < wanted;
#if QL_KERNEL_AVX2
    return _mm256_testz_si256((__m256i)short_, (__m256i)short_);
#else
    const vl wide = (vl)short_;
    return (wide[0] | wide[1] | wide[2] | wide[3]) == 0;
#endif
}

QL_LANES std::uint32_t laneBits(vl mask) {
#if QL_KERNEL_AVX2
    return static_cast<std::uint32_t>(_mm256_movemask_pd((__m256d)mask));
#else
    return static_cast<std::uint32_t>((mask[0] & 1) | (mask[1] & 2) | (mask[2] & 4) | (mask[3] & 8));
#endif
}

// The digits of a value's text in eight lanes (groups 2p and 2p + 1), as formulaValueDigits writes
// them: which of the 13 digits of `number` are written, a leading "0" and the exponent's digits.
struct ValueCharacters {
    vi digit[13];
    vi written[13];  // -1 where digit k is written
    vi leadingZero;  // -1 for a plain value below 1: "0." and maybe more zeros come first
    vi exponentForm; // -1 where the exponent's digits follow: 0, tens, ones
    vi exponentTens;
    vi exponentOnes;
};

QL_LANES void valueCharacters(const LastStep* last, int pair, ValueCharacters& value) {
    vh chunks[2][4];
    vh powerHalves[2], roundingHalves[2], emptyHalves[2];
    for (int half = 0; half < 2; ++half) {
        const LastStep& step = last[2 * pair + half];
        // x = a·10^12 + b·10^8 + c·10^4 + d
        const vd x = step.number;
        const vd t1 = quotientBy10000(x);
        const vd t2 = quotientBy10000(t1);
        const vd t3 = quotientBy10000(t2);
        chunks[half][0] = truncated(t3);
        chunks[half][1] = truncated(t2 - t3 * 1e4);
        chunks[half][2] = truncated(t1 - t2 * 1e4);
        chunks[half][3] = truncated(x - t1 * 1e4);
        powerHalves[half] = narrowed(step.power);
        roundingHalves[half] = narrowed(step.rounding);
        emptyHalves[half] = narrowed(step.empty);
    }
    vi* digit = value.digit;
    digit[0] = joined(chunks[0][0], chunks[1][0]);
    for (int chunk = 1; chunk < 4; ++chunk)
        fourDigits(joined(chunks[0][chunk], chunks[1][chunk]), digit + 1 + 4 * (chunk - 1));
    const vi empty = joined(emptyHalves[0], emptyHalves[1]);
    const vi rounding = joined(roundingHalves[0], roundingHalves[1]) & ~empty;
    // The decimal exponent of rounded digits; %.13g writes it plainly from -4 to 12.
    const vi exponent = (rounding_detail::kSignificantDigits - 1) - joined(powerHalves[0], powerHalves[1]);
    const vi plain = (exponent >= -4) & (exponent <= 12);
    // Digits up to here are whole-number digits and are kept, trailing zeros or not: all of a
    // whole number's, the whole part of a plain rounded value, the first of the rest.
    const vi kept = rounding ? (plain & (exponent >= 0) ? exponent + 1 : splat32(1)) : splat32(13);
    vi after{}; // -1 where a digit other than 0 stands here or later
    vi trailing[13];
    for (int k = 12; k >= 0; --k)
        trailing[k] = after |= digit[k] != 0;
    vi started = ~empty & (digit[0] != 0);
    for (int k = 0; k < 13; ++k) {
        // A whole number starts at its first digit other than 0, or at its last digit.
        started |= ~empty & ((digit[k] != 0) | splat32(k == 12 ? -1 : 0));
        value.written[k] = started & ((splat32(k) < kept) | trailing[k]);
    }
    value.leadingZero = rounding & plain & (exponent < 0);
    value.exponentForm = rounding & ~plain;
    // |exponent| stays below 100 here: its three digits are 0, tens and ones.
    const vi size = exponent < 0 ? -exponent : exponent;
    value.exponentTens = (size * 103) >> 10;
    value.exponentOnes = size - value.exponentTens * 10;
}

// The codes of every lane: the value's characters, then the draw's digits, then "0123456789".
QL_LANES void pickCodes(const LastStep* last, const vd (*drawDigits)[kGroups], int wanted, unsigned* masks) {
    ValueCharacters value[kPairs];
    for (int pair = 0; pair < kPairs; ++pair)
        valueCharacters(last, pair, value[pair]);
    const vi wantedLanes = splat32(wanted);
    Pick picks[kPairs];
    for (int pair = 0; pair < kPairs; ++pair) {
        picks[pair] = Pick{vi{}, vi{}, vi{}};
        take(picks[pair], vi{}, value[pair].leadingZero, wantedLanes);
    }
    for (int k = 0; k < 13; ++k) {
        for (int pair = 0; pair < kPairs; ++pair)
            take(picks[pair], value[pair].digit[k], value[pair].written[k], wantedLanes);
        // Most values hold enough different digits early on.
        if ((k == 5 || k == 8) && complete(picks, wantedLanes))
            break;
    }
    if (!complete(picks, wantedLanes))
        for (int pair = 0; pair < kPairs; ++pair) {
            const ValueCharacters& v = value[pair];
            take(picks[pair], vi{}, v.exponentForm, wantedLanes);
            take(picks[pair], v.exponentTens, v.exponentForm, wantedLanes);
            take(picks[pair], v.exponentOnes, v.exponentForm, wantedLanes);
        }
    if (!complete(picks, wantedLanes))
        for (int letter = 0; letter < 5; ++letter)
            for (int pair = 0; pair < kPairs; ++pair)
                take(picks[pair],
                     joined(truncated(drawDigits[letter][2 * pair]),
                            truncated(drawDigits[letter][2 * pair + 1])),
                     splat32(-1), wantedLanes);
    if (!complete(picks, wantedLanes))
        for (int d = 0; d < 10; ++d)
            for (int pair = 0; pair < kPairs; ++pair)
                take(picks[pair], splat32(d), splat32(-1), wantedLanes);
    for (int pair = 0; pair < kPairs; ++pair)
        for (int lane = 0; lane < 8; ++lane)
            masks[8 * pair + lane] = static_cast<unsigned>(picks[pair].codes[lane]);
}

} // namespace

QL_KERNEL_TARGET std::uint32_t run(const NumericProgram& program, const Input& input, int wanted,
                                   unsigned* masks) {
    vd drawDigits[5][kGroups];
    for (int letter = 0; letter < 5; ++letter)
        for (int g = 0; g < kGroups; ++g)
            std::memcpy(&drawDigits[letter][g], &input.digit[letter][4 * g], sizeof(vd));

    vd values[NumericProgram::kMaxSlots][kGroups];
    for (const NumericProgram::FixedValue& fixed : program.fixedValues())
        for (int g = 0; g < kGroups; ++g)
            values[fixed.slot][g] = splat(fixed.number);
    for (const NumericProgram::DrawLiteral& literal : program.drawLiterals()) {
        // Whole numbers below 10^15: every product and sum is exact.
        const auto& w = literal.weights;
        for (int g = 0; g < kGroups; ++g)
            values[literal.slot][g] = literal.constant + w[0] * drawDigits[0][g] + w[1] * drawDigits[1][g] +
                                      w[2] * drawDigits[2][g] + w[3] * drawDigits[3][g] +
                                      w[4] * drawDigits[4][g];
    }

    vl slow[kGroups] = {};
    const std::span<const NumericProgram::Step> steps = program.steps();
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        const NumericProgram::Step step = steps[i];
        for (int g = 0; g < kGroups; ++g) {
            vl empty;
            vl roundedStep;
            const vd raw =
                rawStep(step.kind, values[step.first][g], values[step.second][g], empty, roundedStep);
            // An intermediate "" reads as 0; so do infinities and not-a-number, which go to the
            // one-draw path with the lanes near a tie.
            vl stepSlow{};
            const vd result = roundedStep[0] ? rounded(raw, stepSlow) : raw;
            slow[g] |= stepSlow & ~empty;
            values[step.target][g] = empty ? splat(0.0) : result;
        }
    }
    LastStep last[kGroups];
    const NumericProgram::Step step = steps.back();
    for (int g = 0; g < kGroups; ++g) {
        vl empty;
        vl roundedStep;
        const vd raw = rawStep(step.kind, values[step.first][g], values[step.second][g], empty, roundedStep);
        finish(raw, roundedStep, empty, slow[g], last[g]);
    }
    pickCodes(last, drawDigits, wanted, masks);
    std::uint32_t slowLanes = 0;
    for (int g = 0; g < kGroups; ++g)
        slowLanes |= laneBits(slow[g]) << (4 * g);
    return slowLanes;
}

#undef QL_LANES
