/*
 * Creates the data folder's subfolders and writes each demo file only if it does not exist yet:
 * generated PNG adverts, small HTML pages, a padded update file and the remote table's row. Advert
 * pictures are drawn pixel by pixel into an RGB buffer and then passed to encodePng. All HTML
 * pages share one template that repeats the title as the heading. prepareDataDir stops at the
 * first error and returns its text, so any files written before that error stay in place.
 */
#include "server/demo_content.h"

#include "ql_build_settings.h"
#include "server/png_writer.h"

#include <array>
#include <filesystem>
#include <fstream>

namespace ql {

namespace {

namespace fs = std::filesystem;

constexpr int kAdvertCount = 5;

// 5 × 7 dot patterns of the digits 1 to 5, one row per byte (bit 4 is the left dot).
constexpr std::array<std::array<std::uint8_t, 7>, 5> kDigitDots{{
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
}};

// A gradient in the advert's own colour with its number in large white dots.
std::string advertPicture(int number, int width, int height) {
    static constexpr std::array<std::array<int, 3>, 5> kColours{
        {{200, 40, 40}, {40, 120, 200}, {40, 160, 80}, {200, 140, 30}, {120, 60, 170}}};
    // `number` must be 1 to 5, because it indexes both five-entry tables without a check.
    const auto& colour = kColours[static_cast<std::size_t>(number - 1)];
    const auto& dots = kDigitDots[static_cast<std::size_t>(number - 1)];
    // Each dot is a square of `scale` pixels: for 200 × 80, min(40, 11) / 2 = 5, so the digit
    // takes 25 × 35 pixels, placed at left 87 and top 22.
    const int scale = std::max(2, std::min(width / 5, height / 7) / 2);
    const int left = (width - 5 * scale) / 2;
    const int top = (height - 7 * scale) / 2;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
            // Left of or above the digit these quotients round toward zero, so the x >= left and y
            // >= top tests are what keep those pixels out of the pattern.
            const int dx = (x - left) / scale;
            const int dy = (y - top) / scale;
            const bool dot = x >= left && y >= top && dx < 5 && dy < 7 && (dots[dy] >> (4 - dx) & 1);
            for (int c = 0; c < 3; ++c)
                rgb[at + c] = dot ? 255 : static_cast<std::uint8_t>(colour[c] * (height + y) / (2 * height));
        }
    return encodePng(width, height, rgb);
}

std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head>\n<body style=\"font-family:sans-serif;margin:2em\"><h1>" + title + "</h1>\n" +
           body + "\n</body></html>\n";
}

// The platform pages record in their body's attributes whether a right click reached them (the
// program's platform window lets none through) and the button of the last press that did.
constexpr const char* kClickRecorder = "<script>\n"
                                       "document.addEventListener('contextmenu', function () { "
                                       "document.body.dataset.contextmenu = 'reached'; });\n"
                                       "document.addEventListener('mousedown', function (e) { "
                                       "document.body.dataset.mousedown = String(e.button); });\n"
                                       "</script>";

// A stand-in that says what it is when run; padded to 512 KiB, the smallest size the program
// accepts as an update.
std::string placeholderUpdate() {
    std::string text = "#!/bin/sh\n"
                       "# Demo update file of qingluan-server. Put a real build of the program here.\n"
                       "echo 'qingluan-server demo update file: not a program build' >&2\n"
                       "exit 1\n";
    const std::string filler = "# ................................................................\n";
    // Whole filler lines are added while they fit; the '#' run and the final newline then fill the
    // text up to 512 KiB.
    while (text.size() + filler.size() <= 512 * 1024)
        text += filler;
    text.append(512 * 1024 - text.size() - 1, '#');
    text += '\n';
    return text;
}

std::string writeIfMissing(const fs::path& path, const std::string& content) {
    std::error_code ec;
    // An existing path counts as success and is left untouched; if the check itself fails, the
    // error-code overload returns false instead of throwing, and the write is tried.
    if (fs::exists(path, ec))
        return {};
    std::ofstream file(path, std::ios::binary);
    file << content;
    file.close();
    // The stream state after close() reports a failed open, write or flush.
    return file ? std::string() : "cannot write " + path.string();
}

} // namespace

std::string remoteDatabasePath(const std::string& dataDir) {
    return (fs::path(dataDir) / "qlstore.sqlite").string();
}

std::string updateFilePath(const std::string& dataDir) {
    // Only the file name of the build's update path is kept, so the file lands directly in
    // update/.
    return (fs::path(dataDir) / "update" / fs::path(std::string(build::kUpdatePath)).filename()).string();
}

RemoteValues demoRemoteValues() {
    std::string adverts;
    for (int n = 1; n <= kAdvertCount; ++n) {
        if (n > 1)
            adverts += "|";
        // Each advert has three '*'-separated fields (link page, picture and a time text), and the
        // adverts are joined by '|'.
        adverts += "{server}/ql/ad/" + std::to_string(n) + ".html*{server}/ql/ad/ad" + std::to_string(n) +
                   ".png*2099-12-31 23:59:59";
    }
    return {std::string(build::kVersionText), "{server}" + std::string(build::kUpdatePath),
            "欢迎使用青鸾数策！\r\n本服务器为演示服务器，开奖数据为模拟数据。\r\n请理性购彩，适度娱乐。",
            adverts,
            "{server}/ql/platform/index.html*{server}/ql/platform/signup.html*"
            "演示平台：本页面由 qingluan-server 提供，仅供演示。"};
}

std::string prepareDataDir(const std::string& dataDir) {
    const fs::path root(dataDir);
    std::error_code ec;
    for (const char* sub : {"ad", "platform", "update"}) {
        fs::create_directories(root / sub, ec);
        if (ec)
            return "cannot create " + (root / sub).string() + ": " + ec.message();
    }
    for (int n = 1; n <= kAdvertCount; ++n) {
        // Slot 5 is the start window's 232 × 248 picture; 1 to 4 sit in the main window's strip.
        const bool startWindow = n == kAdvertCount;
        std::string error = writeIfMissing(root / "ad" / ("ad" + std::to_string(n) + ".png"),
                                           advertPicture(n, startWindow ? 232 : 200, startWindow ? 248 : 80));
        // A link page is written only after its picture succeeded.
        if (error.empty())
            error = writeIfMissing(root / "ad" / (std::to_string(n) + ".html"),
                                   page("广告 " + std::to_string(n), "<p>演示广告页面。</p>"));
        if (!error.empty())
            return error;
    }
    if (std::string error =
            writeIfMissing(root / "ad" / "service.html",
                           page("联系客服", "<p>演示服务器的客服页面：软件客服QQ 55501234。</p>"));
        !error.empty())
        return error;
    for (const auto& [name, content] :
         {std::pair{"index.html",
                    page("演示平台", std::string("<p>欢迎访问演示平台。</p>"
                                                 "<p><a href=\"signup.html\">注册新用户帐号</a></p>") +
                                         kClickRecorder)},
          std::pair{"signup.html",
                    page("注册新用户帐号", std::string("<p>演示平台不接受注册。</p>"
                                                       "<p><a href=\"index.html\">返回首页</a></p>") +
                                               kClickRecorder)}})
        if (std::string error = writeIfMissing(root / "platform" / name, content); !error.empty())
            return error;
    if (std::string error = writeIfMissing(updateFilePath(dataDir), placeholderUpdate()); !error.empty())
        return error;
    // The table row is written last, after every file exists, and its error text is returned
    // unchanged.
    return ensureRemoteTable(remoteDatabasePath(dataDir), demoRemoteValues());
}

} // namespace ql
