/*
 * Serves published draws for the data page from one of two DrawSource kinds: a simulation whose
 * results hash a seed, the lottery code and the issue text, and a results file parsed once into
 * per-lottery lists sorted newest first. Both hide a draw until publishDelay seconds after its
 * draw time, so latest() and latestPublished() agree on the newest visible draw. RecordedDraws is
 * built only through load or parse, which return null and set error at the first bad line.
 */
#include "server/draw_source.h"

#include "base/ascii_digit.h"
#include "base/text_split.h"
#include "base/time_text.h"
#include "server/draw_schedule.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace ql {

namespace {

// Each call moves `state` on by a fixed step and scrambles the result with shifts and multiplies,
// so successive calls give successive values.
unsigned long long splitMix(unsigned long long& state) {
    state += 0x9E3779B97F4A7C15ULL;
    unsigned long long z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// "YYYY-MM-DD HH:MM:SS" exactly, and a real date and time.
bool readDrawTime(std::string_view text, long long& seconds) {
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return false;
    const DateTime time = readTimeText(text);
    // A parsed time equal to kEarliestTime is taken as unreadable; the check above only fixes the
    // length and the separators.
    if (time == kEarliestTime)
        return false;
    seconds = toEpochSeconds(time);
    return true;
}

} // namespace

std::string simulatedResult(unsigned long long seed, std::string_view code, std::string_view issue) {
    unsigned long long state = seed;
    // Folds each byte of the code, then a fixed value, then each byte of the issue into the state,
    // so equal seed, code and issue always give the same five digits.
    for (const char c : code)
        state = (state ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    state ^= 0x2F;
    for (const char c : issue)
        state = (state ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    std::string digits;
    for (int i = 0; i < 5; ++i)
        digits += static_cast<char>('0' + splitMix(state) % 10);
    return digits;
}

std::vector<ServedDraw> SimulatedDraws::latest(const LotteryKind& lottery, long long now, int count) const {
    std::vector<ServedDraw> draws;
    if (count <= 0)
        return draws;
    draws.reserve(static_cast<std::size_t>(count));
    // Starting at the newest issue visible at now - m_publishDelay and stepping back with
    // previousDraw gives exactly count draws, across day boundaries.
    DrawId id = latestDrawAtOrBefore(lottery, now - m_publishDelay);
    for (int i = 0; i < count; ++i, id = previousDraw(lottery, id)) {
        ServedDraw draw;
        draw.issue = issueText(lottery, id);
        draw.result = simulatedResult(m_seed, lottery.code, draw.issue);
        draw.seconds = drawSeconds(lottery, id);
        draw.time = drawTimeText(draw.seconds);
        draws.push_back(std::move(draw));
    }
    return draws;
}

long long SimulatedDraws::latestPublished(const LotteryKind& lottery, long long now) const {
    return drawSeconds(lottery, latestDrawAtOrBefore(lottery, now - m_publishDelay));
}

std::unique_ptr<RecordedDraws> RecordedDraws::load(const std::string& path, long long publishDelay,
                                                   std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the results file " + path;
        return nullptr;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return parse(text.str(), path, publishDelay, error);
}

std::unique_ptr<RecordedDraws> RecordedDraws::parse(std::string_view text, std::string_view name,
                                                    long long publishDelay, std::string& error) {
    std::unique_ptr<RecordedDraws> draws(new RecordedDraws(publishDelay));
    const LotteryKind* section = nullptr;
    int lineNumber = 0;
    for (std::string line : splitText(text, "\n")) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Every failure returns null with error set to name:line: reason, lines counting from 1.
        const auto fail = [&](const std::string& why) {
            error = std::string(name) + ":" + std::to_string(lineNumber) + ": " + why;
            return nullptr;
        };
        if (line.empty())
            continue;
        if (line.front() == '[') {
            // The text between the brackets must be a known code; a repeated section appends to
            // the same list.
            if (line.back() != ']' || !(section = lotteryByCode(line.substr(1, line.size() - 2))))
                return fail("unknown lottery section " + line);
            continue;
        }
        if (!section)
            return fail("a draw before the first [lottery] line");
        const std::vector<std::string> fields = splitText(line, "|");
        if (fields.size() != 3)
            return fail("a draw needs three fields issue|result|time");
        const std::string& issue = fields[0];
        // For width 3, "20240105-023" must be 12 characters with the dash at index 8 and digits on
        // both sides, and its eight date digits must read as a real date.
        if (issue.size() != 9 + static_cast<std::size_t>(section->serialWidth) || issue[8] != '-' ||
            !isDigitText(issue.substr(0, 8)) || !isDigitText(issue.substr(9)) ||
            readTimeText(issue.substr(0, 8)) == kEarliestTime)
            return fail("the issue '" + issue + "' is not YYYYMMDD-serial with the lottery's serial width");
        if (fields[1].size() != 5 || !isDigitText(fields[1]))
            return fail("the result must be five digits");
        ServedDraw draw{issue, fields[1], fields[2], 0};
        if (!readDrawTime(fields[2], draw.seconds))
            return fail("the time must be YYYY-MM-DD HH:MM:SS");
        draws->m_draws[std::string(section->code)].push_back(std::move(draw));
    }
    for (auto& [code, list] : draws->m_draws)
        std::stable_sort(list.begin(), list.end(), [](const ServedDraw& a, const ServedDraw& b) {
            return a.seconds != b.seconds ? a.seconds > b.seconds : a.issue > b.issue;
        });
    return draws;
}

std::vector<ServedDraw> RecordedDraws::latest(const LotteryKind& lottery, long long now, int count) const {
    std::vector<ServedDraw> draws;
    const auto it = m_draws.find(lottery.code);
    if (it == m_draws.end())
        return draws;
    for (const ServedDraw& draw : it->second) {
        // Unpublished draws are skipped without ending the scan; the loop stops once count draws
        // are taken, so count <= 0 gives none.
        if (static_cast<int>(draws.size()) >= count)
            break;
        if (draw.seconds + m_publishDelay <= now)
            draws.push_back(draw);
    }
    return draws;
}

long long RecordedDraws::latestPublished(const LotteryKind& lottery, long long now) const {
    const auto it = m_draws.find(lottery.code);
    if (it != m_draws.end())
        for (const ServedDraw& draw : it->second)
            if (draw.seconds + m_publishDelay <= now)
                return draw.seconds;
    // No section for this lottery, or nothing of it published yet.
    return kNoDraw;
}

} // namespace ql
