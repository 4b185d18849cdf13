#pragma once
// Where the data page's draws come from: a deterministic simulation on each lottery's schedule,
// or a results file. Both publish a draw `publishDelay` seconds after its draw time.
//
// Results file: UTF-8 text, one section per lottery. A line "[CODE]" (cqssc, hn300, hn60, qqffc,
// txffc) starts a section; each following line is one draw "issue|result|time", for example
// "20240105-023|34718|2024-01-05 08:10:00": the issue as eight date digits, "-" and the serial
// with the lottery's width, five result digits, the draw time as "YYYY-MM-DD HH:MM:SS". Blank
// lines are skipped; lines may come in any order. Lotteries without a section have no draws.

#include "draw/lottery_kind.h"

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ql {

struct ServedDraw {
    std::string issue;
    std::string result;
    std::string time; // "YYYY-MM-DD HH:MM:SS"
    long long seconds = 0;
};

class DrawSource {
  public:
    virtual ~DrawSource() = default;
    // Up to `count` published draws, newest first, as of civil time `now`.
    virtual std::vector<ServedDraw> latest(const LotteryKind& lottery, long long now, int count) const = 0;
    // The draw time of the newest draw published at `now` (kNoDraw when none): the answers of
    // latest() stay the same for as long as this does.
    virtual long long latestPublished(const LotteryKind& lottery, long long now) const = 0;

    static constexpr long long kNoDraw = std::numeric_limits<long long>::min();
};

// The five digits of a simulated draw: a hash of the seed, the lottery code and the issue.
std::string simulatedResult(unsigned long long seed, std::string_view code, std::string_view issue);

class SimulatedDraws : public DrawSource {
  public:
    SimulatedDraws(unsigned long long seed, long long publishDelay)
        : m_seed(seed), m_publishDelay(publishDelay) {}
    std::vector<ServedDraw> latest(const LotteryKind& lottery, long long now, int count) const override;
    long long latestPublished(const LotteryKind& lottery, long long now) const override;

  private:
    unsigned long long m_seed;
    long long m_publishDelay;
};

class RecordedDraws : public DrawSource {
  public:
    // Reads a results file; on failure `error` names the file, the line and the fault.
    static std::unique_ptr<RecordedDraws> load(const std::string& path, long long publishDelay,
                                               std::string& error);
    // The same from the text of such a file (`name` stands for the file in error texts).
    static std::unique_ptr<RecordedDraws> parse(std::string_view text, std::string_view name,
                                                long long publishDelay, std::string& error);

    std::vector<ServedDraw> latest(const LotteryKind& lottery, long long now, int count) const override;
    long long latestPublished(const LotteryKind& lottery, long long now) const override;

  private:
    explicit RecordedDraws(long long publishDelay) : m_publishDelay(publishDelay) {}
    long long m_publishDelay;
    std::map<std::string, std::vector<ServedDraw>, std::less<>> m_draws; // by code, newest first
};

} // namespace ql
