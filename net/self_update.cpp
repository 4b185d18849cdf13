/*
 * Carries the self-update from request to replacement. updateRequest writes the raw HTTP request.
 * UpdateReceiver turns each arrival into an ArrivalStep that tells the caller what to create,
 * write and show, without touching files itself. finishUpdate checks size and Ed25519 signature,
 * makes the file executable and starts it through a ProcessLauncher with arguments naming the old
 * program and pid. The new program reads these back with readReplacementArguments and deletes the
 * old file once that process has ended.
 */
#include "net/self_update.h"

#include "base/number_text.h"
#include "base/text_split.h"

#include <openssl/evp.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace ql {
namespace {

// Two digits make one byte, in either case; an odd length or a non-hex character gives nothing.
// Example: "0aFF" gives the bytes 0x0A and 0xFF.
std::optional<std::string> readHex(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (char c : hex.substr(i, 2)) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (!std::isxdigit(u))
                return std::nullopt;
            value = value * 16 + (std::isdigit(u) ? u - '0' : std::tolower(u) - 'a' + 10);
        }
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

UpdateOutcome failure() {
    UpdateOutcome outcome;
    outcome.status = std::string(kUpdateFailedStatus);
    outcome.messageTitle = std::string(kUpdateFailedTitle);
    outcome.message = std::string(kUpdateFailedMessage);
    return outcome;
}

UpdateOutcome unverified(UnverifiedReason reason) {
    UpdateOutcome outcome;
    outcome.unverified = true;
    outcome.status = std::string(kUpdateUnverifiedStatus);
    outcome.messageTitle = std::string(kUpdateUnverifiedTitle);
    outcome.message = unverifiedUpdateMessage(reason);
    return outcome;
}

std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

UpdateRequest updateRequest(std::string_view url, int port) {
    std::string_view rest = url;
    // Every "http://" goes, wherever it stands, as the address text is cleaned of it.
    std::string cleaned;
    for (std::size_t i = 0; i < rest.size();) {
        if (startsWithNoCase(rest.substr(i), "http://")) {
            i += 7;
            continue;
        }
        cleaned.push_back(rest[i++]);
    }
    UpdateRequest request;
    const std::size_t slash = cleaned.find('/');
    request.host = cleaned.substr(0, slash);
    request.path = slash == std::string::npos ? std::string("/") : cleaned.substr(slash);
    const std::size_t colon = request.host.find(':');
    request.connectHost = request.host.substr(0, colon);
    request.connectPort = port;
    if (colon != std::string::npos) {
        const long long given =
            truncateToInteger(readNumber(std::string_view(request.host).substr(colon + 1)));
        // A port outside 1..65535 becomes 0, not the default. In the example, connectHost is
        // "host" and connectPort is 8080, while the Host line keeps "host:8080".
        request.connectPort = given > 0 && given <= 65535 ? static_cast<int>(given) : 0;
    }

    std::string text = "GET %wjm HTTP/1.1%nHost: %zjm%nAccept: */*%nAccept-Language: zh-cn%n"
                       "Accept-Encoding: gzip, deflate%nUser-Agent: " +
                       std::string(kUpdateAgent) + "%nConnection: Keep-Alive%n%n";
    // Line breaks are substituted before host and path go in, so a "%n" in the address stays
    // literal text and does not become a line break.
    text = replaceAll(text, "%n", "\r\n");
    text = replaceAll(text, "%zjm", request.host);
    text = replaceAll(text, "%wjm", request.path);
    request.text = std::move(text);
    return request;
}

std::optional<std::string> updateTargetPath(std::string_view runDirectory, std::string_view version) {
    // Refusing "/" and NUL keeps the file in runDirectory; with the fixed prefix, even ".." is
    // only part of one file name.
    if (version.empty() || version.find('/') != std::string_view::npos ||
        version.find('\0') != std::string_view::npos)
        return std::nullopt;
    return std::string(runDirectory) + "/青鸾数策" + std::string(version) + ".exe";
}

std::string packagedUpdateMessage(std::string_view serverVersion, std::string_view ownVersion) {
    return "软件已有新版本 " + std::string(serverVersion) + "（当前版本 " + std::string(ownVersion) +
           "）。\n本机的青鸾数策由软件包管理器安装，程序不自行下载更新，请用软件包管理器安装新版本。"
           "\n现在继续使用当前版本。";
}

std::string unverifiedUpdateMessage(UnverifiedReason reason) {
    const char* why = reason == UnverifiedReason::NoKey ? "本程序构建时没有设置更新公钥，无法验证新版本的签名"
                      : reason == UnverifiedReason::NoSignature ? "服务器没有提供新版本的签名"
                                                                : "新版本的签名与本程序的更新公钥不符";
    return std::string("服务器上有新版本，但它未能通过验证：") + why +
           "。\n为安全起见没有运行新版本，下载的文件已删除。\n现在继续使用当前版本。";
}

long long headerContentLength(std::string_view header) {
    for (const std::string& line : splitText(header, "\r\n")) {
        if (findNoCase(line, "Content-Length: ") == std::string_view::npos)
            continue;
        const std::vector<std::string> parts = splitText(line, " ");
        return parts.size() > 1 ? truncateToInteger(readNumber(parts[1])) : 0;
    }
    return 0;
}

std::string updateProgressText(long long received, long long contentLength) {
    // Callers pass a positive length, as receiveBody does only when m_contentLength > 0. Example:
    // 256000 of 512000 bytes gives "50".
    const double percent = static_cast<double>(received) / static_cast<double>(contentLength) * 100.0;
    return std::string(kUpdateProgressPrefix) + writeNumber(roundHalfAway(percent, 1)) + "%";
}

ArrivalStep UpdateReceiver::receive(std::string_view bytes) {
    if (bytes.empty() || m_complete)
        return {};
    if (m_headerDone)
        return receiveBody(bytes, false);

    m_header.append(bytes);
    const std::size_t end = m_header.find("\r\n\r\n");
    if (end == std::string::npos && m_header.size() <= kMaxHeaderBytes)
        return {}; // the rest of the header is still to come
    m_headerDone = true;
    std::string body;
    // Trace of an oversized header: no empty line within the limit, so everything collected is
    // dropped and the length stays 0. receiveBody then completes at once with an empty write,
    // which leaves an empty file.
    if (end == std::string::npos) {
        m_header.clear(); // no header to be found: nothing of it is written, no length known
    } else {
        // Body bytes that came with the header are passed on, and the header is cut back to itself
        // before its length is read.
        body = m_header.substr(end + 4);
        m_header.resize(end + 4);
        m_contentLength = headerContentLength(m_header);
    }
    return receiveBody(body, true);
}

ArrivalStep UpdateReceiver::receiveBody(std::string_view body, bool first) {
    ArrivalStep step;
    step.createFile = first;
    m_buffer.append(body);
    m_received += static_cast<long long>(body.size());
    bool written = false;
    // Writes happen on arrivals 0, 50, 100 and so on, and bytes wait in m_buffer in between.
    // Example: length 1000 in arrivals of 300: arrival 0 writes 300 and shows "30%", arrivals 1
    // and 2 are held, and arrival 3 reaches 1200 and writes the 900 held bytes.
    if (m_chunks % kArrivalsPerWrite == 0) {
        step.write = std::move(m_buffer);
        // A moved-from string is valid but not surely empty, so it is cleared before more bytes
        // are appended.
        m_buffer.clear();
        written = true;
        // Without a length there is no share to show; the completion status follows at once.
        if (m_contentLength > 0)
            step.statuses.push_back(updateProgressText(m_received, m_contentLength));
    }
    if (m_received < m_contentLength) {
        ++m_chunks;
        return step;
    }
    if (!written)
        step.write = std::move(m_buffer);
    m_buffer.clear();
    m_complete = true;
    step.complete = true;
    step.statuses.emplace_back(kUpdateCompleteStatus);
    return step;
}

std::string updateSignatureUrl(std::string_view updateUrl) {
    return std::string(updateUrl) + ".sig";
}

std::optional<std::string> readSignature(std::string_view bytes) {
    // The 64-byte raw form is taken before any trimming, because a raw signature may itself end in
    // a "\r" or "\n" byte.
    if (bytes.size() == 64)
        return std::string(bytes);
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
        bytes.remove_suffix(1);
    if (bytes.size() != 128)
        return std::nullopt;
    return readHex(bytes);
}

std::optional<std::string> readPublicKeyHex(std::string_view hex) {
    if (hex.size() != 64)
        return std::nullopt;
    return readHex(hex);
}

bool verifyEd25519(std::string_view message, std::string_view signature, std::string_view publicKey) {
    if (signature.size() != 64 || publicKey.size() != 32)
        return false;
    // OpenSSL verifies Ed25519 only in one shot, with no digest (the nullptr arguments) and the
    // whole message at once. Key and context are freed on every path after this point.
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char*>(publicKey.data()), 32);
    if (!key)
        return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool valid = false;
    if (context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1)
        valid = EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()),
                                 signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                                 message.size()) == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return valid;
}

bool SpawnLauncher::start(const std::string& program, const std::vector<std::string>& arguments) {
    // posix_spawn takes char* const[], hence the const_cast; the strings in `arguments` outlive
    // the call, and the vector ends in the required null pointer.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

std::vector<std::string> replacementArguments(const std::string& newProgram, const std::string& oldProgram,
                                              long long oldPid) {
    return {newProgram, std::string(kReplaceOption), oldProgram, std::to_string(oldPid)};
}

std::optional<Replacement> readReplacementArguments(const std::vector<std::string>& arguments) {
    // The test i + 2 < size ensures both values follow the option. Only the first occurrence
    // counts, and a bad pid there ends the search with nothing.
    for (std::size_t i = 0; i + 2 < arguments.size(); ++i) {
        if (arguments[i] != kReplaceOption)
            continue;
        const std::string& pid = arguments[i + 2];
        // At most nine digits keeps stoll from overflowing and keeps the value within a 32-bit
        // pid_t.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9)
            return std::nullopt;
        return Replacement{arguments[i + 1], std::stoll(pid)};
    }
    return std::nullopt;
}

ReplacedCleanup removeReplacedExecutableIfEnded(const Replacement& replacement) {
    namespace fs = std::filesystem;
    const fs::path old(replacement.oldProgram);
    // A pid of 1 or below is refused, because kill would then reach init, a process group or every
    // process instead of the old program.
    if (!old.is_absolute() || replacement.oldPid <= 1)
        return ReplacedCleanup::Refused;
    std::error_code error;
    if (fs::equivalent(old, fs::path(runningExecutablePath()), error))
        return ReplacedCleanup::Refused;
    // Signal 0 only probes. Success or EPERM means a process with that pid still exists, possibly
    // owned by another user.
    if (::kill(static_cast<pid_t>(replacement.oldPid), 0) == 0 || errno == EPERM)
        return ReplacedCleanup::Waiting;
    return fs::remove(old, error) ? ReplacedCleanup::Removed : ReplacedCleanup::Refused;
}

bool removeReplacedExecutable(const Replacement& replacement, int waitMilliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    for (;;) {
        // One look is taken before the deadline is checked, so a wait of 0 still tries once; after
        // that it polls every 100 ms.
        const ReplacedCleanup step = removeReplacedExecutableIfEnded(replacement);
        if (step != ReplacedCleanup::Waiting)
            return step == ReplacedCleanup::Removed;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::string runningExecutablePath() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

UpdateOutcome finishUpdate(const std::string& target, std::string_view signature, std::string_view publicKey,
                           const std::string& runningProgram, long long runningPid,
                           ProcessLauncher& launcher) {
    std::error_code error;
    const auto size = std::filesystem::file_size(target, error);
    // A file below kMinimumUpdateBytes, or one whose size cannot be read, gives the plain failure
    // before any signature work.
    if (error || size < static_cast<std::uintmax_t>(kMinimumUpdateBytes))
        return failure();
    const std::optional<std::string> contents = readWholeFile(target);
    if (!contents)
        return failure();
    // The reason is chosen in this order: a missing key before a missing signature before a wrong
    // one. So with neither key nor signature, the message names the key.
    if (publicKey.empty() || signature.empty() || !verifyEd25519(*contents, signature, publicKey)) {
        std::filesystem::remove(target, error);
        return unverified(publicKey.empty()   ? UnverifiedReason::NoKey
                          : signature.empty() ? UnverifiedReason::NoSignature
                                              : UnverifiedReason::WrongSignature);
    }
    std::filesystem::permissions(target,
                                 std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                     std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_read |
                                     std::filesystem::perms::others_exec,
                                 error);
    // The started program gets this program's path and pid. When started is true, the caller ends
    // this process so that the file can be deleted.
    if (error || !launcher.start(target, replacementArguments(target, runningProgram, runningPid)))
        return failure();
    UpdateOutcome outcome;
    outcome.started = true;
    outcome.status = std::string(kUpdateCompleteStatus);
    return outcome;
}

} // namespace ql
