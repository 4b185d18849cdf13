#pragma once
// The worked examples of formula digits: every path that gives formula digits gives these.

namespace ql::testing {

struct WorkedDigitExample {
    const char* formula;
    const char* draw;
    int count;
    const char* sorted;
    const char* kept; // with the order of appearance kept
};

inline constexpr WorkedDigitExample kWorkedDigitExamples[] = {
    {"ABCDE", "12345", 5, "12345", "12345"},
    {"ABCDE", "11111", 5, "01234", "10234"},
    {"ABCDE2222", "12345", 5, "12345", "12345"},
    {"25BE+D445/C1662", "12345", 5, "01245", "25140"},
    {"41*686E1B-5D4EC*E2A9", "12345", 5, "02456", "25604"},
    {"41*686E1B-5D4EC*E2A9", "12345", 3, "256", "256"},
    {"A/3", "12345", 3, "013", "031"},
    // Every product goes through its 13-digit text: 1.511954640453e+019.
    {"A*B*C*D*E*99999*99999*99999", "98765", 7, "0134569", "1594603"},
    {"abcde", "12345", 5, "12345", "12345"},
    {"aBcDe", "54321", 5, "12345", "54321"},
    {"ABCDE", "12345", 0, "", ""},
    {"ABCDE", "12345", -3, "", ""},
    {"ABCDE", "12345", 20, "0123456789", "1234506789"},
    // Failures contribute nothing: the codes come from the draw and 0..9.
    {"A+", "12345", 5, "12345", "12345"},
    {"A/0", "12345", 5, "12345", "12345"},
    {"", "12345", 5, "12345", "12345"},
    // The exponent's letter and signs are dropped, its digits stay: 1e-008 leaves 1008.
    {"A/100000000", "12345", 5, "01238", "10823"},
    {"0-A", "12345", 2, "12", "12"},
    // A string result takes part like digits; a non-digit counts as 0 when sorting.
    {"\"x\"$A", "12345", 3, "012", "x12"},
    {"A$\"x\"", "12345", 3, "012", "1x2"},
    {"\"7x\"", "12345", 4, "0127", "7x12"},
};

} // namespace ql::testing
