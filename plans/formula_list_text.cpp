/*
 * Writes the found rows as one text and reads them back, and splits that text over two fixed-width
 * GBK fields. The two halves are joined again before they are decoded.
 */
#include "plans/formula_list_text.h"

#include "base/gbk.h"
#include "base/text_split.h"

#include <algorithm>

namespace ql {

std::string buildFormulaListText(std::span<const FoundRowTexts> rows) {
    std::string text;
    for (const FoundRowTexts& row : rows) {
        for (const std::string& column : row)
            text += column + "|";
        text += "#";
    }
    return text;
}

std::vector<FoundRowTexts> parseFormulaListText(std::string_view text) {
    // Split as UTF-8: a GBK trail byte may equal "|", a UTF-8 continuation byte never does.
    std::vector<FoundRowTexts> rows;
    for (const std::string& piece : splitText(text, "#")) {
        std::vector<std::string> parts = splitText(piece, "|");
        if (parts.size() != 8)
            continue;
        FoundRowTexts row;
        // The eight parts move into the row in their order.
        std::move(parts.begin(), parts.end(), row.begin());
        rows.push_back(std::move(row));
    }
    // Reversing the rows gives the order the list shows, with the last entry first.
    std::reverse(rows.begin(), rows.end());
    return rows;
}

FormulaListFields splitFormulaListText(std::string_view utf8Text) {
    const std::string gbk = utf8ToGbk(utf8Text);
    FormulaListFields fields;
    // substr stops at the end of the text, so with 700 GBK bytes remark gets 510 and extra gets
    // 190. With 1100 bytes the last 80 are dropped.
    fields.remark = gbk.substr(0, kFormulaFieldWidth);
    if (gbk.size() > kFormulaFieldWidth)
        fields.extra = gbk.substr(kFormulaFieldWidth, kFormulaFieldWidth);
    return fields;
}

std::string joinFormulaListFields(std::string_view remarkGbk, std::string_view extraGbk) {
    std::string gbk(remarkGbk);
    gbk += extraGbk;
    return gbkToUtf8(gbk);
}

} // namespace ql
