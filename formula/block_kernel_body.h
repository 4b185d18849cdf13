// One block kernel. block_kernel.cpp includes this file once per instruction set, inside that
// set's namespace, with QL_KERNEL_AVX2 (0 or 1) and QL_KERNEL_TARGET (the function attribute that
// compiles for the set) defined, and QL_KERNEL_WIDE 1 where a vector holds eight doubles (AVX-512)
// instead of four; hence no include guard. Every step mirrors the one-draw numeric program
// (numeric_program.cpp) and the branch-free rounding (formula_rounding.h) lane by lane.

namespace {

#if QL_KERNEL_WIDE
#define QL_VECTOR_DOUBLES 8
#else
#define QL_VECTOR_DOUBLES 4
#endif
using vd = double __attribute__((vector_size(8 * QL_VECTOR_DOUBLES)));
using vl = long long __attribute__((vector_size(8 * QL_VECTOR_DOUBLES))); // what vector comparisons give
using vu = unsigned long long __attribute__((vector_size(8 * QL_VECTOR_DOUBLES)));
using vh = std::int32_t __attribute__((vector_size(4 * QL_VECTOR_DOUBLES))); // one vd's lanes narrowed
using vi = std::int32_t __attribute__((vector_size(32)));                    // eight lanes narrowed

#define QL_LANES [[gnu::always_inline]] inline QL_KERNEL_TARGET

constexpr int kWidth = QL_VECTOR_DOUBLES; // lanes of doubles to a vector
#undef QL_VECTOR_DOUBLES
constexpr int kGroups = kLanes / kWidth;
constexpr int kLargest = rounding_detail::kLargestExactPower;

// 10^|p| at index p + 22, for p from -22 to 22: the factor a power p multiplies or divides by.
constexpr std::array<double, 2 * kLargest + 1> kFactors = [] {
    std::array<double, 2 * kLargest + 1> factors{};
    for (int p = -kLargest; p <= kLargest; ++p)
        factors[static_cast<std::size_t>(p + kLargest)] =
            rounding_detail::kPowersOfTen[static_cast<std::size_t>(p < 0 ? -p : p)];
    return factors;
}();
// The codes are picked eight 32-bit lanes to a vector, each from kPerPick groups of doubles.
constexpr int kPerPick = 8 / kWidth;
constexpr int kPicks = kLanes / 8;

QL_LANES vd splat(double x) {
#if QL_KERNEL_WIDE
    return vd{x, x, x, x, x, x, x, x};
#else
    return vd{x, x, x, x};
#endif
}

QL_LANES vi splat32(std::int32_t x) {
    return vi{x, x, x, x, x, x, x, x};
}

// One letter's digits of the draws of group g.
QL_LANES vd letterDigits(const Input& input, int letter, int g) {
    const DrawDigits* const* draw = input.draw + kWidth * g;
#if QL_KERNEL_WIDE
    return vd{draw[0]->digit[letter], draw[1]->digit[letter], draw[2]->digit[letter], draw[3]->digit[letter],
              draw[4]->digit[letter], draw[5]->digit[letter], draw[6]->digit[letter], draw[7]->digit[letter]};
#else
    return vd{draw[0]->digit[letter], draw[1]->digit[letter], draw[2]->digit[letter], draw[3]->digit[letter]};
#endif
}

QL_LANES vd magnitudeOf(vd x) {
    return (vd)((vl)x & 0x7FFF'FFFF'FFFF'FFFF);
}

QL_LANES vd withSignOf(vd magnitude, vd x) {
    return (vd)((vl)magnitude | ((vl)x & INT64_MIN));
}

QL_LANES vd lookup(const double* table, vl index) {
#if QL_KERNEL_WIDE
    // The masked forms: the plain ones start from an undefined vector the compiler warns about.
    return (vd)_mm512_mask_i64gather_pd(_mm512_setzero_pd(), 0xFF, (__m512i)index, table, 8);
#elif QL_KERNEL_AVX2
    return (vd)_mm256_i64gather_pd(table, (__m256i)index, 8);
#else
    return vd{table[index[0]], table[index[1]], table[index[2]], table[index[3]]};
#endif
}

// floor(binaryExponent × log10(2)) as the one-draw rounding estimates it, (b × 78913) >> 18,
// with b shifted to positive so that the product and the shift stay unsigned.
QL_LANES vl decimalEstimate(vl binaryExponent) {
    const vu shifted = (vu)(binaryExponent + (1 << 18));
#if QL_KERNEL_WIDE
    const vu product = (vu)_mm512_maskz_mul_epu32(0xFF, (__m512i)shifted, _mm512_set1_epi64(78913));
#elif QL_KERNEL_AVX2
    const vu product = (vu)_mm256_mul_epu32((__m256i)shifted, _mm256_set1_epi64x(78913));
#else
    // Both factors fit 32 bits: one unsigned 32 × 32 product per lane.
    using Half = long long __attribute__((vector_size(16)));
    const __m128i factor = _mm_set1_epi64x(78913);
    const Half low = (Half)_mm_mul_epu32((__m128i)__builtin_shufflevector(shifted, shifted, 0, 1), factor);
    const Half high = (Half)_mm_mul_epu32((__m128i)__builtin_shufflevector(shifted, shifted, 2, 3), factor);
    const vu product = (vu)__builtin_shufflevector(low, high, 0, 1, 2, 3);
#endif
    return (vl)(product >> 18) - 78913;
}

QL_LANES bool any(vl mask) {
#if QL_KERNEL_WIDE
    return _mm512_test_epi64_mask((__m512i)mask, (__m512i)mask) != 0;
#elif QL_KERNEL_AVX2
    return !_mm256_testz_si256((__m256i)mask, (__m256i)mask);
#else
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}

// a·b − c rounded once, for c within an ulp of a·b: its sign is exact, as a·b − c is a double.
QL_LANES vd productMinus(vd a, vd b, vd c) {
#if QL_KERNEL_WIDE
    return (vd)_mm512_fmsub_pd((__m512d)a, (__m512d)b, (__m512d)c);
#elif QL_KERNEL_AVX2
    return (vd)_mm256_fmsub_pd((__m256d)a, (__m256d)b, (__m256d)c);
#else
    // The product's rounding error by Dekker's two-product: p + error is a·b exactly.
    const vd aBig = a * 134217729.0; // 2^27 + 1 splits a double into two halves of 26 bits
    const vd aHigh = aBig - (aBig - a);
    const vd aLow = a - aHigh;
    const vd bBig = b * 134217729.0;
    const vd bHigh = bBig - (bBig - b);
    const vd bLow = b - bHigh;
    const vd p = a * b;
    const vd error = ((aHigh * bHigh - p) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
    return (p - c) + error;
#endif
}

// The 13 rounded digits of a magnitude m below about 10^-10, whose power 23..44 no exact power of
// ten reaches in one step: m × 10^22 × 10^(power − 22) is carried as a double and an error term,
// each product's error exact, so the rounding is decided up to about 10^-19 of a unit. Such a
// value is never exactly halfway (that would take 5^23 to divide digits below 10^13), and where
// it lies within 10^-12 of halfway, `ok` leaves it to the one-draw path.
QL_LANES void tinyDigits(vd magnitude, vl scale, vd& digits, vl& power, vl& ok) {
    using namespace rounding_detail;
    const vl inRange = (scale > kLargestExactPower) & (scale <= 2 * kLargestExactPower);
    const vl high = inRange ? scale - kLargestExactPower : vl{} + kLargestExactPower;
    const vd highFactor = lookup(kPowersOfTen.data(), high);
    const vd lowFactor = lookup(kPowersOfTen.data(), high - 1);
    const vd base = magnitude * 1e22;
    const vd baseError = productMinus(magnitude, splat(1e22), base);
    const vd highScaled = base * highFactor;
    const vl tooHigh = highScaled >= 1e13;
    const vd factor = tooHigh ? lowFactor : highFactor;
    const vd scaled = base * factor;
    const vd carried = productMinus(base, factor, scaled);
    const vd moved = baseError * factor;
    const vd rest = (carried + moved) + productMinus(baseError, factor, moved);
    digits = (scaled + 0x1p52) - 0x1p52;
    const vd offset = (scaled - digits) + rest;
    digits += (offset > 0.5) ? splat(1.0) : (offset < -0.5) ? splat(-1.0) : splat(0.0);
    power = scale + tooHigh;
    ok = inRange & (magnitudeOf(magnitudeOf(offset) - 0.5) > 0x1p-40) & (digits >= 1e12) &
         (digits <= 1e13 - 1);
}

// digits / 10^power for power 23..44, rounded once as reading the decimal text would: two exact
// quotients carry the remainders, whose sum corrects the second; `ok` is 0 where the corrected
// value lies too near a rounding boundary to be sure (it never lies on one: see tinyDigits).
QL_LANES vd tinyValue(vd digits, vl power, vl& ok) {
    using namespace rounding_detail;
    const vd factor = lookup(kPowersOfTen.data(), power - kLargestExactPower);
    const vd first = digits / 1e22;
    const vd firstRest = -productMinus(first, splat(1e22), digits);
    const vd second = first / factor;
    const vd secondRest = -productMinus(second, factor, first);
    const vd correction = (secondRest + firstRest / 1e22) / factor;
    // The unit in the last place of `second`, a normal double here.
    const vd unit = (vd)(((vl)second & 0x7FF0'0000'0000'0000) - (vl{} + (std::int64_t{52} << 52)));
    const vd size = magnitudeOf(correction);
    const vd margin = unit * 0x1p-40;
    const vl powerOfTwo = ((vl)second & 0x000F'FFFF'FFFF'FFFF) == 0;
    ok = ~powerOfTwo & (magnitudeOf(size - unit * 0.5) > margin) & (magnitudeOf(size - unit * 1.5) > margin);
    return second + correction;
}

// The 13 rounded digits of |x| and the power of ten that scaled |x| to them, exactly as %.13g
// rounds: the scaled value comes from one correctly rounded operation (a product with an exact
// 10^power, or a quotient by an exact 10^-power), so its nearest whole number is the rounded
// digits unless it lies exactly halfway; there the sign of that operation's error, worked out
// exactly, decides, and an exact tie goes to the even digits. No margin is needed. `ok` is -1 where
// the power lies within ±22 and the digits do not carry into a fourteenth.
QL_LANES void roundedDigits(vd x, vd& digits, vl& power, vd& factor, vl& ok) {
    using namespace rounding_detail;
    const vd magnitude = magnitudeOf(x);
    const vl binaryExponent = (vl)(((vu)magnitude >> 52) & 0x7FF) - 1023;
    const vl scale = (kSignificantDigits - 1) - decimalEstimate(binaryExponent);
    const vl inRange = (scale >= 1 - kLargestExactPower) & (scale <= kLargestExactPower);
    // The two candidate powers, scale and scale − 1; lanes out of range use 0.
    const vl high = scale & inRange;
    const vl low = high - (1 & inRange);
    const vd highFactor = lookup(kFactors.data(), high + kLargest);
    const vd lowFactor = lookup(kFactors.data(), low + kLargest);
    vd highScaled = magnitude * highFactor;
    vd lowScaled = magnitude * lowFactor;
    const vl lowDivides = low < 0;
    if (any(lowDivides)) {
        highScaled = high < 0 ? magnitude / highFactor : highScaled;
        lowScaled = lowDivides ? magnitude / lowFactor : lowScaled;
    }
    const vl tooHigh = highScaled >= 1e13;
    const vd scaled = tooHigh ? lowScaled : highScaled;
    factor = tooHigh ? lowFactor : highFactor;
    power = scale + tooHigh; // tooHigh is -1 where set
    // Round to nearest, ties to even: below 2^52, adding and taking away 2^52 does it.
    digits = (scaled + 0x1p52) - 0x1p52;
    const vd offset = scaled - digits;
    const vl halfway = magnitudeOf(offset) == 0.5;
    if (any(halfway)) {
        // The sign of the exact scaled value minus `scaled`.
        const vl divided = tooHigh ? lowDivides : (vl)(high < 0);
        const vd error =
            divided ? -productMinus(scaled, factor, magnitude) : productMinus(magnitude, factor, scaled);
        digits += (halfway & (offset > 0) & (error > 0)) ? splat(1.0) : splat(0.0);
        digits -= (halfway & (offset < 0) & (error < 0)) ? splat(1.0) : splat(0.0);
    }
    ok = inRange & (digits >= 1e12) & (digits <= 1e13 - 1);
    const vl tiny = scale > kLargestExactPower;
    if (any(tiny)) {
        vd tinyRounded;
        vl tinyPower;
        vl tinyOk;
        tinyDigits(magnitude, scale, tinyRounded, tinyPower, tinyOk);
        digits = tiny ? tinyRounded : digits;
        power = tiny ? tinyPower : power;
        ok = tiny ? tinyOk : ok;
        // A tiny value's power is 22 or more; scaledBack needs the factor only for 22.
        factor = tiny ? splat(1e22) : factor;
    }
}

// The value of 13 rounded digits scaled by 10^-power, with the sign of x: one division by an exact
// power of ten or one product with one, as rounding_detail::roundWithoutBranches does; for powers
// beyond 22, tinyValue. `slow` gets -1 in the lanes of `used` where that cannot be sure.
QL_LANES vd scaledBack(vd digits, vl power, vd factor, vd x, vl used, vl& slow) {
    const vl tiny = used & (power > rounding_detail::kLargestExactPower);
    vd value = power < 0 ? digits * factor : digits / factor;
    if (any(tiny)) {
        vl ok;
        const vd small = tinyValue(digits, tiny ? power : vl{} + 2 * rounding_detail::kLargestExactPower, ok);
        value = tiny ? small : value;
        slow |= tiny & ~ok;
    }
    return withSignOf(value, x);
}

// roundTripped(raw) where the lanes' rounding holds (whole numbers below 10^13 are their own
// rounding) or raw is 0; `slow` gets -1 in the other lanes.
QL_LANES vd rounded(vd raw, vl& slow) {
    const vl zero = raw == 0.0;
    vd digits;
    vl power;
    vd factor;
    vl ok;
    roundedDigits(raw, digits, power, factor, ok);
    slow |= ~(zero | ok);
    const vd value = scaledBack(digits, power, factor, raw, ~zero & ok, slow);
    return zero ? raw : value;
}

QL_LANES vd truth(vl holds) {
    return holds ? splat(1.0) : splat(0.0);
}

// What the last step leaves in each lane: the 13 rounded digits of the result and the power that
// scaled them (0 for a result of 0), or "" (a division by about zero). A whole number below 10^13
// rounds to itself, so its digits are written alike.
struct LastStep {
    vd digits;
    vl power;
    vl empty; // -1 where the result is ""
};

QL_LANES void finish(vd raw, vl empty, vl& slow, LastStep& last) {
    const vl zero = raw == 0.0;
    vd factor;
    vl ok;
    roundedDigits(raw, last.digits, last.power, factor, ok);
    slow |= ~(zero | ok | empty);
    // 0 is written "0": the digits 0 with the exponent 0. Lanes without digits (slow ones, "")
    // take them too, so that the codes' arithmetic never meets a value out of its range.
    const vl written = ok & ~zero & ~empty;
    last.digits = written ? last.digits : splat(0.0);
    last.power = written ? last.power : vl{} + (rounding_detail::kSignificantDigits - 1);
    last.empty = empty;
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

// Eight narrowed lanes from the kPerPick groups they come from.
QL_LANES vi joined(const vh* parts) {
#if QL_KERNEL_WIDE
    return parts[0];
#else
    return __builtin_shufflevector(parts[0], parts[1], 0, 1, 2, 3, 4, 5, 6, 7);
#endif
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

// 1 << digit in every lane. SSE2 has no shift by a different count in each lane: there the bit is
// the float 2^digit, built from its exponent field, converted to a whole number.
QL_LANES vi bitOf(vi digit) {
#if QL_KERNEL_AVX2
    return splat32(1) << digit;
#else
    using Floats = float __attribute__((vector_size(32)));
    return __builtin_convertvector((Floats)((digit + 127) << 23), vi);
#endif
}

QL_LANES void take(Pick& pick, vi digit, vi active, vi wanted) {
    const vi bit = bitOf(digit) & active;
    pick.count -= (bit & ~pick.seen) > 0; // -1 where the digit is new
    pick.seen |= bit;
    pick.codes = pick.count > wanted ? pick.codes : pick.seen;
}

// Whether every lane of every pick has all the codes it wants.
QL_LANES bool complete(const Pick* picks, vi wanted) {
    vi short_{};
    for (int pick = 0; pick < kPicks; ++pick)
        short_ |= picks[pick].count < wanted;
#if QL_KERNEL_AVX2
    return _mm256_testz_si256((__m256i)short_, (__m256i)short_);
#else
    const vl wide = (vl)short_;
    return (wide[0] | wide[1] | wide[2] | wide[3]) == 0;
#endif
}

QL_LANES std::uint32_t laneBits(vl mask) {
#if QL_KERNEL_WIDE
    return static_cast<std::uint32_t>(_mm512_movepi64_mask((__m512i)mask));
#elif QL_KERNEL_AVX2
    return static_cast<std::uint32_t>(_mm256_movemask_pd((__m256d)mask));
#else
    return static_cast<std::uint32_t>((mask[0] & 1) | (mask[1] & 2) | (mask[2] & 4) | (mask[3] & 8));
#endif
}

// The digits of a value's text in eight lanes (the kPerPick groups from kPerPick × p), as
// formulaValueDigits writes them from its 13 digits and exponent: which of the digits are
// written, whether a "0" comes first, and the exponent's digits.
struct ValueCharacters {
    vi digit[13];
    vi written[13];  // -1 where digit k is written
    vi leadingZero;  // -1 for a plain value below 1: "0." and maybe more zeros come first
    vi exponentForm; // -1 where the exponent's digits follow: 0, tens, ones
    vi exponentTens;
    vi exponentOnes;
};

QL_LANES void valueCharacters(const LastStep* last, int pick, ValueCharacters& value) {
    vh chunks[4][kPerPick];
    vh powerHalves[kPerPick], emptyHalves[kPerPick];
    for (int half = 0; half < kPerPick; ++half) {
        const LastStep& step = last[kPerPick * pick + half];
        // digits = a·10^12 + b·10^8 + c·10^4 + d
        const vd x = step.digits;
        const vd t1 = quotientBy10000(x);
        const vd t2 = quotientBy10000(t1);
        const vd t3 = quotientBy10000(t2);
        chunks[0][half] = truncated(t3);
        chunks[1][half] = truncated(t2 - t3 * 1e4);
        chunks[2][half] = truncated(t1 - t2 * 1e4);
        chunks[3][half] = truncated(x - t1 * 1e4);
        powerHalves[half] = narrowed(step.power);
        emptyHalves[half] = narrowed(step.empty);
    }
    vi* digit = value.digit;
    digit[0] = joined(chunks[0]);
    for (int chunk = 1; chunk < 4; ++chunk)
        fourDigits(joined(chunks[chunk]), digit + 1 + 4 * (chunk - 1));
    const vi shown = ~joined(emptyHalves);
    // The decimal exponent; %.13g writes it plainly from -4 to 12.
    const vi exponent = (rounding_detail::kSignificantDigits - 1) - joined(powerHalves);
    const vi plain = (exponent >= -4) & (exponent <= 12);
    // Digits up to here are the whole part and are written, zeros or not; past it, trailing zeros
    // are dropped (the first digit always stays).
    const vi kept = (plain & (exponent >= 0)) ? exponent + 1 : splat32(1);
    vi after{}; // -1 where a digit other than 0 stands here or later
    for (int k = 12; k >= 0; --k) {
        after |= digit[k] != 0;
        value.written[k] = shown & ((splat32(k) < kept) | after);
    }
    value.leadingZero = shown & plain & (exponent < 0);
    value.exponentForm = shown & ~plain;
    // |exponent| stays below 100 here: its three digits are 0, tens and ones.
    const vi size = exponent < 0 ? -exponent : exponent;
    value.exponentTens = (size * 103) >> 10;
    value.exponentOnes = size - value.exponentTens * 10;
}

// The codes of every lane: the value's characters, then the draw's digits, then "0123456789".
QL_LANES void pickCodes(const LastStep* last, const vd (*drawDigits)[kGroups], int wanted, unsigned* masks) {
    ValueCharacters value[kPicks];
    for (int pick = 0; pick < kPicks; ++pick)
        valueCharacters(last, pick, value[pick]);
    const vi wantedLanes = splat32(wanted);
    Pick picks[kPicks];
    for (int pick = 0; pick < kPicks; ++pick) {
        picks[pick] = Pick{vi{}, vi{}, vi{}};
        take(picks[pick], vi{}, value[pick].leadingZero, wantedLanes);
    }
    for (int k = 0; k < 13; ++k) {
        for (int pick = 0; pick < kPicks; ++pick)
            take(picks[pick], value[pick].digit[k], value[pick].written[k], wantedLanes);
        // Most values hold enough different digits early on.
        if ((k == 5 || k == 8) && complete(picks, wantedLanes))
            break;
    }
    if (!complete(picks, wantedLanes))
        for (int pick = 0; pick < kPicks; ++pick) {
            const ValueCharacters& v = value[pick];
            take(picks[pick], vi{}, v.exponentForm, wantedLanes);
            take(picks[pick], v.exponentTens, v.exponentForm, wantedLanes);
            take(picks[pick], v.exponentOnes, v.exponentForm, wantedLanes);
        }
    if (!complete(picks, wantedLanes))
        for (int letter = 0; letter < 5; ++letter)
            for (int pick = 0; pick < kPicks; ++pick) {
                vh parts[kPerPick];
                for (int half = 0; half < kPerPick; ++half)
                    parts[half] = truncated(drawDigits[letter][kPerPick * pick + half]);
                take(picks[pick], joined(parts), splat32(-1), wantedLanes);
            }
    if (!complete(picks, wantedLanes))
        for (int d = 0; d < 10; ++d)
            for (int pick = 0; pick < kPicks; ++pick)
                take(picks[pick], splat32(d), splat32(-1), wantedLanes);
    for (int pick = 0; pick < kPicks; ++pick)
        for (int lane = 0; lane < 8; ++lane)
            masks[8 * pick + lane] = static_cast<unsigned>(picks[pick].codes[lane]);
}

// One step over every group of lanes, its operator chosen once. An intermediate "" reads as 0;
// so do infinities and not-a-number, which go to the one-draw path with the lanes its rounding
// cannot settle.
// (The kinds up to Negate are the rounded arithmetic ones; the exact forms carry kExact.)
template <NumericProgram::StepKind kind>
QL_LANES void stepOver(NumericProgram::Step step, vd (*values)[kGroups], vl* slow) {
    for (int g = 0; g < kGroups; ++g) {
        vl empty;
        vl roundedStep;
        const vd raw = rawStep(kind, values[step.first][g], values[step.second][g], empty, roundedStep);
        if constexpr (static_cast<std::uint8_t>(kind) <= static_cast<std::uint8_t>(OperatorCode::Negate)) {
            vl stepSlow{};
            const vd result = rounded(raw, stepSlow);
            slow[g] |= stepSlow & ~empty;
            values[step.target][g] = empty ? splat(0.0) : result;
        } else {
            values[step.target][g] = raw;
        }
    }
}

QL_LANES void applyStep(NumericProgram::Step step, vd (*values)[kGroups], vl* slow) {
    using P = NumericProgram;
    switch (step.kind) {
#define QL_STEP(...)                                                                                         \
    case P::kindOf(__VA_ARGS__):                                                                             \
        return stepOver<P::kindOf(__VA_ARGS__)>(step, values, slow);
        QL_STEP(OperatorCode::Multiply)
        QL_STEP(OperatorCode::Divide)
        QL_STEP(OperatorCode::Add)
        QL_STEP(OperatorCode::Subtract)
        QL_STEP(OperatorCode::Negate)
        QL_STEP(OperatorCode::Less)
        QL_STEP(OperatorCode::Greater)
        QL_STEP(OperatorCode::AtLeast)
        QL_STEP(OperatorCode::AtMost)
        QL_STEP(OperatorCode::Multiply, true)
        QL_STEP(OperatorCode::Add, true)
        QL_STEP(OperatorCode::Subtract, true)
        QL_STEP(OperatorCode::Negate, true)
#undef QL_STEP
    default:
        return;
    }
}

} // namespace

QL_KERNEL_TARGET std::uint32_t run(const NumericProgram& program, const Input& input, int wanted,
                                   unsigned* masks) {
    vd drawDigits[5][kGroups];
    for (int letter = 0; letter < 5; ++letter)
        for (int g = 0; g < kGroups; ++g)
            drawDigits[letter][g] = letterDigits(input, letter, g);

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
    for (std::size_t i = 0; i + 1 < steps.size(); ++i)
        applyStep(steps[i], values, slow);
    LastStep last[kGroups];
    const NumericProgram::Step step = steps.back();
    for (int g = 0; g < kGroups; ++g) {
        vl empty;
        vl roundedStep;
        const vd raw = rawStep(step.kind, values[step.first][g], values[step.second][g], empty, roundedStep);
        finish(raw, empty, slow[g], last[g]);
    }
    pickCodes(last, drawDigits, wanted, masks);
    std::uint32_t slowLanes = 0;
    for (int g = 0; g < kGroups; ++g)
        slowLanes |= laneBits(slow[g]) << (kWidth * g);
    return slowLanes;
}

#undef QL_LANES
