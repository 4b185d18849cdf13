// omission, chart, reduce, encipher and decipher: the analysis page, bet reduction and the cipher.

#include "analysis/omission.h"
#include "analysis/recording_canvas.h"
#include "analysis/trend_chart.h"
#include "base/gbk.h"
#include "cli/command.h"
#include "cli/history_input.h"
#include "cli/json_writer.h"
#include "net/cipher_settings.h"
#include "net/text_cipher.h"
#include "reduction/bet_reduction.h"

#if defined(QL_HAVE_CANVAS)
#include "ui/png_render.h"
#endif

namespace ql::cli {

namespace {

// Refuses any positional and a missing --selection before reading standard input. It then analyses
// the history and writes one JSON object with count, box, rows, highlight and trend.
int runOmission(const Invocation& call, Io& io) {
    call.expectAtMost(0);
    if (!call.has("--selection"))
        throw WrongCall("missing option --selection");
    const std::string caption = call.value("--selection", "");
    // An unknown caption gives an empty optional, and the WrongCall then lists the captions the
    // analysis accepts.
    const std::optional<OmissionSelection> selection = omissionSelectionByCaption(caption);
    if (!selection)
        throw WrongCall("--selection: unknown selection '" + caption +
                        "' (个位, 十位, 百位, 千位, 万位, 后一分析, 后二分析, 后三分析, 后四分析, 五星分析)");
    // The window's count box starts with "100".
    const std::string count = call.value("--count", "100");
    const History history = readHistoryInput(io.in);
    // The count goes on as the unparsed option text; the result carries both a numeric count and
    // the box's text.
    const OmissionResult result = analyseOmission(history.rows, *selection, count);

    // Each result row becomes an array of strings, and each trend row becomes an array that starts
    // with its heading.
    JsonWriter json;
    json.beginObject().key("count").number(result.count).key("box").string(result.countText);
    json.key("rows").beginArray();
    for (const auto& row : result.rows) {
        json.beginArray();
        for (const std::string& cell : row)
            json.string(cell);
        json.endArray();
    }
    json.endArray().key("highlight").beginArray();
    for (const bool highlighted : result.highlighted)
        json.boolean(highlighted);
    json.endArray().key("trend").beginArray();
    for (const OmissionTrendRow& row : result.trend) {
        json.beginArray().string(row.heading);
        for (const std::string& cell : row.cells)
            json.string(cell);
        json.endArray();
    }
    json.endArray().endObject();
    io.out << json.text() << '\n';
    return 0;
}

// Each recorded canvas operation becomes one object in "ops". Coordinates and colour are written
// as long long numbers, and a Clear carries only its "op" key.
void writeOps(JsonWriter& json, const RecordingCanvas& canvas) {
    json.beginObject().key("ops").beginArray();
    for (const CanvasOp& op : canvas.ops()) {
        json.beginObject();
        switch (op.kind) {
        case CanvasOp::Kind::Clear:
            json.key("op").string("clear");
            break;
        case CanvasOp::Kind::Line:
            json.key("op").string("line").key("x1").number(static_cast<long long>(op.x1));
            json.key("y1")
                .number(static_cast<long long>(op.y1))
                .key("x2")
                .number(static_cast<long long>(op.x2));
            json.key("y2").number(static_cast<long long>(op.y2));
            json.key("colour").number(static_cast<long long>(op.colour));
            break;
        case CanvasOp::Kind::Text:
            // Text operations keep their position in x1 and y1, written here as "x" and "y".
            json.key("op").string("text").key("x").number(static_cast<long long>(op.x1));
            json.key("y").number(static_cast<long long>(op.y1)).key("text").string(op.text);
            json.key("colour").number(static_cast<long long>(op.colour));
            break;
        }
        json.endObject();
    }
    json.endArray().endObject();
}

// In a build without the canvas, --png is refused before standard input is read. With the canvas,
// the PNG is rendered before the JSON, and a rendering error returns 1 with its message on
// standard error and no JSON written.
int runChart(const Invocation& call, Io& io) {
    call.expectAtMost(0);
    if (!call.has("--kind"))
        throw WrongCall("missing option --kind");
    const std::string kindName = call.value("--kind", "");
    const std::optional<TrendChartKind> kind = trendChartKind(kindName);
    if (!kind)
        throw WrongCall("--kind: unknown chart kind '" + kindName + "' (后一, 后二, 后三, 后四 or 五星)");
#if !defined(QL_HAVE_CANVAS)
    if (call.has("--png"))
        throw WrongCall("--png needs the Qt Gui canvas, which this build lacks");
#endif
    const History history = readHistoryInput(io.in);
    // The chart is drawn once into a recording canvas, whose operations serve both the PNG and the
    // JSON.
    RecordingCanvas canvas;
    drawTrendChart(canvas, history.rows, kind->draws, kind->name, chartNoticeText());
#if defined(QL_HAVE_CANVAS)
    if (call.has("--png")) {
        const std::string error = ui::renderChartPng(canvas, call.value("--png", ""));
        if (!error.empty()) {
            io.err << "error: " << error << '\n';
            return 1;
        }
    }
#endif
    JsonWriter json;
    writeOps(json, canvas);
    io.out << json.text() << '\n';
    return 0;
}

// Takes DIGITS as text and STARS as a whole number. Each of the five bet kinds stays in unless its
// --no- flag is given.
int runReduce(const Invocation& call, Io& io) {
    call.expectAtMost(2);
    const std::string& digits = call.argument(0, "DIGITS");
    // The parser has already held STARS to its declared 1 to 5, so the cast to int keeps the
    // value.
    const int stars = static_cast<int>(call.wholeArgument(1, "STARS"));
    ReductionFilters filters;
    filters.odd = !call.has("--no-odd");
    filters.even = !call.has("--no-even");
    filters.leopard = !call.has("--no-leopard");
    filters.group3 = !call.has("--no-group3");
    filters.group6 = !call.has("--no-group6");
    const ReducedBets bets = reduceBets(digits, stars, filters);
    // A count equal to UINT64_MAX is taken as a count that ran past what it can hold, and the
    // message puts "more than" before it. Any other count over the cap is printed as it is.
    if (bets.overCap)
        throw UsageError("the reduction would give " +
                         (bets.count == UINT64_MAX ? "more than " + std::to_string(bets.count)
                                                   : std::to_string(bets.count)) +
                         " bets, more than the limit of " + std::to_string(kMaxReducedBets) +
                         "; use fewer digits or drop more kinds of bets");
    // The first line is the bet count and the rest is the bet text.
    io.out << bets.count << '\n' << bets.text << '\n';
    return 0;
}

int runEncipher(const Invocation& call, Io& io) {
    call.expectAtMost(2);
    // TEXT, KEY and the stage key are converted from UTF-8 to GBK before enciphering, so every
    // length here is a GBK byte count. Two Chinese characters or four ASCII ones make the four
    // bytes the stage key needs.
    const std::string plain = utf8ToGbk(call.argument(0, "TEXT"));
    const std::string key = utf8ToGbk(call.argument(1, "KEY"));
    if (!call.has("--stage-key"))
        throw WrongCall("missing option --stage-key");
    const std::string stageKey = utf8ToGbk(call.value("--stage-key", ""));
    // Deciphering reads the stage key up to its first zero byte, so it must be four whole bytes.
    if (stageKey.size() != 4 || stageKey.find('\0') != std::string::npos)
        throw WrongCall("--stage-key must be four bytes in GBK (four ASCII or two Chinese characters)");
    io.out << encipherText(plain, key, stageKey) << '\n';
    return 0;
}

int runDecipher(const Invocation& call, Io& io) {
    call.expectAtMost(2);
    // The hexadecimal text and the key go to the decipherer as they were given, with no GBK
    // conversion here.
    io.out << decipherStoredText(call.argument(0, "HEX"), call.argument(1, "KEY")) << '\n';
    return 0;
}

// --selection is declared required and --count has the default "100" with no value check, so any
// count text reaches the analysis.
const RegisterCommand omission{
    {"omission",
     "[history] The omission analysis as JSON",
     {},
     {{"--selection",
       true,
       "The radio caption: 个位, 十位, 百位, 千位, 万位, 后一分析, 后二分析, 后三分析, 后四分析 or 五星分析",
       {},
       "NAME",
       true},
      {"--count", true, "The text of the count box", "100", "N"},
      kLotteryOption},
     runOmission}};
// --kind is required; --png is optional and takes the output file's path.
const RegisterCommand chart{{"chart",
                             "[history] The trend chart's drawing operations as JSON",
                             {},
                             {{"--kind", true, "后一, 后二, 后三, 后四 or 五星", {}, "KIND", true},
                              {"--png", true, "Also render the 346 x 328 canvas to FILE", {}, "FILE"},
                              kLotteryOption},
                             runChart}};
// STARS is declared whole(1, 5), so the parser refuses other values before runReduce runs. DIGITS
// is plain text.
const RegisterCommand reduce{{"reduce",
                              "Print the bet count and the bets of a reduction",
                              {{"DIGITS", "The digits to combine"}, {"STARS", "The stars", false, ValueCheck::whole(1, 5)}},
                              {{"--no-odd", false, "Drop the odd bets"},
                               {"--no-even", false, "Drop the even bets"},
                               {"--no-leopard", false, "Drop the leopards"},
                               {"--no-group3", false, "Drop the group-3 bets"},
                               {"--no-group6", false, "Drop the group-6 bets"}},
                              runReduce}};
// --stage-key is declared required; its length and zero bytes are checked only in runEncipher,
// after the GBK conversion.
const RegisterCommand encipher{
    {"encipher",
     "Print the cipher text (hexadecimal, upper case) of a text",
     {{"TEXT", "The text"}, {"KEY", "The key"}},
     {{"--stage-key", true, "Four bytes in GBK (four ASCII or two Chinese characters)", {}, "FOUR", true}},
     runEncipher}};
const RegisterCommand decipher{{"decipher",
                                "Print the text a hexadecimal cipher text stands for",
                                {{"HEX", "The cipher text"}, {"KEY", "The key"}},
                                {},
                                runDecipher}};

} // namespace

} // namespace ql::cli
