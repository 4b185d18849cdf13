// Cleaning, tokenizing and formatting of expression texts.

#include "formula/expression_evaluator.h"
#include "formula/formula_number_text.h"

#include "base/ascii_digit.h"
#include "base/text_split.h"

#include <array>

namespace ql {

namespace {

constexpr std::string_view kOperatorCharacters = "{[(\",)]}-*/\\%+$>.<=!?|&";
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

// One entry per byte value, looked up for every byte of every formula.
constexpr std::array<bool, 256> kIsOperatorCharacter = [] {
    std::array<bool, 256> table{};
    for (const char c : kOperatorCharacters)
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool isOperatorCharacter(char c) {
    return kIsOperatorCharacter[static_cast<unsigned char>(c)];
}

// Square and curly brackets are stored as round ones.
char mapBracket(char c) {
    if (c == '[' || c == '{')
        return '(';
    if (c == ']' || c == '}')
        return ')';
    return c;
}

// Outside string literals: full-width forms folded, every blank and tab removed.
std::string cleanOutsideQuotes(std::string_view piece) {
    std::string cleaned;
    for (char c : foldFullWidth(piece))
        if (c != ' ' && c != '\t')
            cleaned += c;
    return cleaned;
}

// A run of operator characters starting at `begin`: the first one is an operator of its own,
// each following one combines with the byte before it. Returns where the walk resumes.
std::size_t readOperatorRun(std::string_view source, std::size_t begin, TokenList& tokens) {
    tokens.push_back({TokenKind::Operator, std::string(1, mapBracket(source[begin]))});
    std::size_t j = begin + 1;
    for (; j < source.size() && isOperatorCharacter(source[j]) && source[j] != '"'; ++j) {
        const char current = mapBracket(source[j]);
        const char previous = mapBracket(source[j - 1]);
        if (current == '=' && std::string_view("><=!?").find(previous) != std::string_view::npos) {
            tokens.back().text = std::string{previous, '='};
        } else if ((current == '|' || current == '&') && previous == current) {
            tokens.back().text = std::string{previous, current};
        } else if ((current == ',' && (previous == ',' || previous == '(')) ||
                   (current == ')' && previous == ',')) {
            // An omitted argument becomes an empty value.
            tokens.push_back({TokenKind::Value, ""});
            tokens.push_back({TokenKind::Operator, std::string(1, current)});
        } else {
            tokens.push_back({TokenKind::Operator, std::string(1, current)});
        }
    }
    return j;
}

// Plain ASCII without blanks, tabs and quotes comes out of the cleaning unchanged; most
// formulas are such texts, and the search prepares thousands of them.
bool needsNoCleaning(std::string_view text) {
    for (char c : text)
        if (c == ' ' || c == '\t' || c == '"' || static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

bool ExpressionEvaluator::preparesUnchanged(std::string_view text) {
    return needsNoCleaning(text);
}

std::string ExpressionEvaluator::prepare(std::string_view text, bool formatAfter) {
    if (needsNoCleaning(text))
        return formatAfter ? format(text) : std::string(text);
    for (;;) {
        if (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        else if (text.starts_with(kIdeographicSpace))
            text.remove_prefix(kIdeographicSpace.size());
        else
            break;
    }
    const std::string quoted = replaceAll(replaceAll(text, "“", "\""), "”", "\"");
    // Pieces alternate between outside and inside string literals, outside first.
    const std::vector<std::string> pieces = splitText(quoted, "\"");
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i % 2 == 0)
            joined += cleanOutsideQuotes(pieces[i]);
        else
            joined += '"' + pieces[i] + '"';
    }
    return formatAfter ? format(joined) : joined;
}

void ExpressionEvaluator::tokenize(std::string_view expression, TokenList& tokens) {
    cutTokens(prepare(expression, false), tokens, false);
}

void ExpressionEvaluator::cutTokens(std::string_view source, TokenList& tokens,
                                    bool drawLettersAsDigits) const {
    tokens.clear();
    tokens.reserve(source.size() + 1);
    const auto add = [&](Token token) { tokens.push_back(std::move(token)); };
    const auto startsNumber = [drawLettersAsDigits](char c) {
        return isDigit(c) || (drawLettersAsDigits && ((c >= 'A' && c <= 'E') || (c >= 'a' && c <= 'e')));
    };
    const std::size_t n = source.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = source[i];
        if (c == '"') {
            const std::size_t close = source.find('"', i + 1);
            const std::size_t stop = close == std::string::npos ? n : close;
            add({TokenKind::Value, std::string(source.substr(i + 1, stop - i - 1))});
            i = close == std::string::npos ? n : close + 1;
        } else if (startsNumber(c)) {
            // Letters and points continue a number: 12ab and 1.5.2 are single values.
            std::size_t j = i + 1;
            while (j < n && !(isOperatorCharacter(source[j]) && source[j] != '.'))
                ++j;
            add({TokenKind::Value, std::string(source.substr(i, j - i))});
            i = j;
        } else if (isOperatorCharacter(c)) {
            i = readOperatorRun(source, i, tokens);
        } else {
            std::size_t j = i + 1;
            while (j < n && !isOperatorCharacter(source[j]))
                ++j;
            const bool call = j < n && mapBracket(source[j]) == '(';
            add({call ? TokenKind::Call : TokenKind::Name, std::string(source.substr(i, j - i))});
            i = j;
        }
    }
    if (tokens.empty()) {
        add({TokenKind::Value, ""});
        return;
    }
    // A call is its Call token, its arguments and its closing bracket: the opening one goes.
    std::size_t kept = 0;
    bool afterCall = false;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (afterCall) {
            afterCall = false;
            continue;
        }
        afterCall = tokens[k].kind == TokenKind::Call;
        if (kept != k)
            tokens[kept] = std::move(tokens[k]);
        ++kept;
    }
    tokens.resize(kept);
}

std::string ExpressionEvaluator::format(std::string_view expression) {
    TokenList tokens;
    tokenize(expression, tokens);
    std::string text;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& token = tokens[k];
        switch (token.kind) {
        case TokenKind::Call:
            text += token.text + " (";
            break;
        case TokenKind::Operator:
            if (token.text == "(" || token.text == ")" || token.text == ".")
                text += token.text;
            else if (token.text == ",")
                text += ", ";
            else if (token.text == "-")
                text += k == 0 || tokens[k - 1].kind == TokenKind::Operator ? "-" : " - ";
            else
                text += ' ' + token.text + ' ';
            break;
        case TokenKind::Value:
            text += isNotPlainNumber(token.text) ? '"' + token.text + '"' : token.text;
            break;
        case TokenKind::Name:
        default:
            text += token.text;
            break;
        }
    }
    return text;
}

} // namespace ql
