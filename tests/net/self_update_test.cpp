/*
 * Tests the self-update path from request to restart: building the HTTP request text and the
 * target file name, feeding a served answer through UpdateReceiver arrival by arrival, checking
 * Ed25519 signatures and key forms, and finishing an update with a size test, a signature check
 * and a launch. Applied replays each ArrivalStep the way the window does, so a test can compare
 * the assembled file, the write count and the statuses with what was served. TestKey makes a fresh
 * OpenSSL Ed25519 key pair to sign test bodies. The FinishUpdate fixture gives each test its own
 * temporary directory and a RecordingLauncher that records starts instead of running them. The
 * last tests cover the hand-off to the new program: its arguments, and removal of the old file
 * once the old process has ended.
 */
#include "net/self_update.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace ql {
namespace {

// The scheme is matched regardless of case and dropped, while the host keeps its capitals. The
// UTF-8 path goes into the GET line unescaped, each header line ends in CRLF, and an empty line
// closes the request.
TEST(UpdateRequest, TheRequestTextByteForByte) {
    const UpdateRequest request = updateRequest("HTTP://Files.Example/ql/青鸾数策2.0.exe");
    EXPECT_EQ(request.host, "Files.Example");
    EXPECT_EQ(request.path, "/ql/青鸾数策2.0.exe");
    EXPECT_EQ(request.connectHost, "Files.Example");
    EXPECT_EQ(request.connectPort, 80);
    EXPECT_EQ(request.text,
              "GET /ql/青鸾数策2.0.exe HTTP/1.1\r\n"
              "Host: Files.Example\r\n"
              "Accept: */*\r\n"
              "Accept-Language: zh-cn\r\n"
              "Accept-Encoding: gzip, deflate\r\n"
              "User-Agent: Mozilla/4.0(compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)\r\n"
              "Connection: Keep-Alive\r\n"
              "\r\n");
}

// Without a path the request asks for "/", and a URL without a scheme is read as a plain host. A
// port is split off for the connection while the Host header keeps host and port together; port 0
// is kept as written rather than replaced by 80.
TEST(UpdateRequest, HostsAndPaths) {
    const struct {
        const char* url;
        const char* host;
        const char* path;
        const char* connectHost;
        int connectPort;
    } cases[] = {
        {"http://files.example", "files.example", "/", "files.example", 80},
        {"files.example/a", "files.example", "/a", "files.example", 80},
        {"http://127.0.0.1:8360/ql/update/x", "127.0.0.1:8360", "/ql/update/x", "127.0.0.1", 8360},
        {"http://h:0/x", "h:0", "/x", "h", 0},
    };
    for (const auto& c : cases) {
        const UpdateRequest request = updateRequest(c.url);
        EXPECT_EQ(request.host, c.host) << c.url;
        EXPECT_EQ(request.path, c.path) << c.url;
        EXPECT_EQ(request.connectHost, c.connectHost) << c.url;
        EXPECT_EQ(request.connectPort, c.connectPort) << c.url;
        // Whatever the URL form, the request text carries a Host line built from the host field.
        EXPECT_NE(request.text.find("Host: " + std::string(c.host) + "\r\n"), std::string::npos) << c.url;
    }
}

// The file goes directly into the given directory under a name built from the version. An empty
// version, a version such as /../../bin/x that leads out of that directory, and a version with an
// embedded NUL all give no path.
TEST(UpdateTargetPath, KeepsTheFileInTheRunDirectory) {
    EXPECT_EQ(updateTargetPath("/opt/ql", "2.1"), "/opt/ql/青鸾数策2.1.exe");
    EXPECT_FALSE(updateTargetPath("/opt/ql", "").has_value());
    EXPECT_FALSE(updateTargetPath("/opt/ql", "/../../bin/x").has_value());
    // The two-argument string constructor keeps the NUL as the second byte, which a plain literal
    // would cut off.
    EXPECT_FALSE(updateTargetPath("/opt/ql", std::string("1\0", 2)).has_value());
}

// rfind from position 0 only matches at index 0, so this checks that the message begins with the
// versions sentence; the package manager wording may appear anywhere.
TEST(PackagedUpdateMessage, NamesBothVersionsAndThePackageManager) {
    const std::string message = packagedUpdateMessage("3.0.0", "2.9.5");
    EXPECT_EQ(message.rfind("软件已有新版本 3.0.0（当前版本 2.9.5）。", 0), 0u) << message;
    EXPECT_NE(message.find("软件包管理器"), std::string::npos) << message;
}

// The field name is matched without regard to case and the first matching line wins, so the
// lower-case line gives 42 ahead of the later 7. The value is the second space-separated part of
// the line: a double space leaves that part empty and no space leaves none, both giving 0, as does
// a header with no such line.
TEST(HeaderContentLength, FirstMatchingLineSecondPart) {
    const struct {
        const char* header;
        long long expected;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 512000\r\n\r\n", 512000},
        {"HTTP/1.1 200 OK\r\ncontent-length: 42\r\nContent-Length: 7\r\n\r\n", 42},
        {"HTTP/1.1 200 OK\r\nContent-Length:  42\r\n\r\n", 0}, // the second part is empty
        {"HTTP/1.1 200 OK\r\nContent-Length:42\r\n\r\n", 0},
        {"HTTP/1.1 200 OK\r\n\r\n", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(headerContentLength(c.header), c.expected) << c.header;
}

// One decimal is shown, and a whole number drops it: 1000 of 512000 is 0.195%, shown as 0.2, while
// 256000 of 512000 is exactly 50.
TEST(UpdateProgressText, OneDecimal) {
    EXPECT_EQ(updateProgressText(1000, 512000), "升级中   0.2%");
    EXPECT_EQ(updateProgressText(256000, 512000), "升级中   50%");
    EXPECT_EQ(updateProgressText(1, 3), "升级中   33.3%");
    EXPECT_EQ(updateProgressText(512000, 512000), "升级中   100%");
}

// A minimal 200 answer announcing the given body length, ending in the empty line that closes the
// header.
std::string header(long long length) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
}

// What the window does with the steps: the file's bytes, the statuses, the writes.
struct Applied {
    // Counts steps that asked for the file to be created; the receiver tests expect at most one.
    int creates = 0;
    // Counts steps with non-empty write data, so a test can check how often the receiver hands
    // bytes over.
    int writes = 0;
    std::string file;
    std::vector<std::string> statuses;
    bool complete = false;

    // A create step clears the file before that same step's bytes are appended, so a body that
    // started over would show up in the comparison. complete latches: once a step reports
    // completion, later steps cannot clear it.
    void apply(const ArrivalStep& step) {
        creates += step.createFile;
        if (step.createFile)
            file.clear();
        if (!step.write.empty())
            ++writes;
        file += step.write;
        statuses.insert(statuses.end(), step.statuses.begin(), step.statuses.end());
        complete = complete || step.complete;
    }
};

// Fills a body with i*31 mod 251, which includes zero bytes and repeats every 251 bytes, a length
// the 1000-byte chunks do not divide, so a dropped or misplaced chunk breaks the comparison. For
// example, byte 10 is 310 % 251 = 59.
std::string bodyOf(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>(i * 31 % 251);
    return body;
}

// The header arrives with 1000 body bytes, then 511 arrivals of 1000 follow, 512 in all. Data is
// handed over at arrivals 0, 50, ..., 500 (eleven times) and once at completion, giving 12 writes
// and 12 statuses. The second status comes at the 51st arrival: 51000 / 512000 is 9.96%, shown as
// 10.
TEST(UpdateReceiver, WritesEveryFiftyArrivalsAndCompletes) {
    const std::string body = bodyOf(512000);
    UpdateReceiver receiver;
    Applied applied;
    applied.apply(receiver.receive(header(512000) + body.substr(0, 1000)));
    // The loop ends when at reaches 512000, so the last arrival is the one that reaches the
    // announced length.
    for (std::size_t at = 1000; at < body.size(); at += 1000) {
        // Completion must not be reported before that final arrival.
        EXPECT_FALSE(applied.complete);
        applied.apply(receiver.receive(body.substr(at, 1000)));
    }
    EXPECT_TRUE(applied.complete);
    EXPECT_EQ(applied.creates, 1);
    EXPECT_EQ(applied.file, body);
    // 512 arrivals: writes after arrivals 0, 50, .., 500 and the rest at completion.
    EXPECT_EQ(applied.writes, 12);
    ASSERT_EQ(applied.statuses.size(), 12u);
    EXPECT_EQ(applied.statuses.front(), "升级中   0.2%");
    EXPECT_EQ(applied.statuses[1], "升级中   10%"); // 51000 of 512000 bytes
    EXPECT_EQ(applied.statuses.back(), "完成，将运行最新版本");
    EXPECT_EQ(receiver.bytesReceived(), 512000);

    // Nothing arrives after completion.
    const ArrivalStep late = receiver.receive("more");
    // Once complete, a further arrival neither writes nor restarts the file.
    EXPECT_TRUE(late.write.empty());
    EXPECT_FALSE(late.createFile);
}

// The answer is split after 1 and 20 bytes, two bytes short of the header end (its closing CRLF
// missing), and exactly at the header end. Only the last split lets the first arrival create the
// file, with no body yet. The rest comes in a 3000-byte arrival and a remainder, and the file must
// still come out whole.
TEST(UpdateReceiver, AHeaderSplitOverTwoArrivals) {
    const std::string answer = header(5000) + bodyOf(5000);
    const std::size_t headerSize = header(5000).size();
    for (std::size_t split : {std::size_t{1}, std::size_t{20}, headerSize - 2, headerSize}) {
        UpdateReceiver receiver;
        Applied applied;
        applied.apply(receiver.receive(answer.substr(0, split)));
        // Until its empty line has come the header is incomplete and nothing is created.
        EXPECT_EQ(applied.creates, split < headerSize ? 0 : 1) << split;
        applied.apply(receiver.receive(answer.substr(split, 3000)));
        applied.apply(receiver.receive(answer.substr(split + 3000)));
        // The length is read once the header is complete, whichever arrival finished it.
        EXPECT_EQ(receiver.contentLength(), 5000) << split;
        EXPECT_TRUE(applied.complete) << split;
        EXPECT_EQ(applied.file, bodyOf(5000)) << split;
    }
}

// With no Content-Length the announced length is 0, so the first arrival's body is written and the
// download completes at once, even for a 404. Only the final status is given, with no progress
// line.
TEST(UpdateReceiver, WithoutContentLengthTheFirstArrivalCompletes) {
    UpdateReceiver receiver;
    Applied applied;
    applied.apply(receiver.receive("HTTP/1.1 404 Not Found\r\n\r\nnot here"));
    EXPECT_TRUE(applied.complete);
    EXPECT_EQ(applied.file, "not here");
    EXPECT_EQ(applied.statuses, std::vector<std::string>{"完成，将运行最新版本"});
}

// Two arrivals of half kMaxHeaderBytes, the second with one extra byte, pass the header limit by
// one without any empty line. The receiver then stops, creating an empty file and reporting
// completion rather than waiting on.
TEST(UpdateReceiver, AnAnswerWithoutAnyHeaderEndWritesNothing) {
    UpdateReceiver receiver;
    Applied applied;
    const std::string noise(UpdateReceiver::kMaxHeaderBytes / 2, 'x');
    applied.apply(receiver.receive(noise));
    EXPECT_FALSE(applied.complete);
    applied.apply(receiver.receive(noise + "y"));
    EXPECT_TRUE(applied.complete);
    EXPECT_EQ(applied.creates, 1);
    EXPECT_TRUE(applied.file.empty());
}

// An empty arrival adds no status and no completion, so 4000 of 10000 bytes leaves only the 40%
// status from the first arrival.
TEST(UpdateReceiver, ConnectionClosedEarlyLeavesItIncomplete) {
    UpdateReceiver receiver;
    Applied applied;
    applied.apply(receiver.receive(header(10000) + bodyOf(4000)));
    applied.apply(receiver.receive(std::string()));
    EXPECT_FALSE(applied.complete);
    EXPECT_EQ(applied.statuses, std::vector<std::string>{"升级中   40%"});
}

// An Ed25519 key pair made for the test.
struct TestKey {
    // The raw 32-byte Ed25519 public key, the form that verifyEd25519 takes and that
    // readPublicKeyHex is expected to return.
    std::string publicKey;
    // Owned by the object and freed in the destructor.
    EVP_PKEY* key = nullptr;

    // Generates a fresh Ed25519 key pair, so each TestKey differs from every other, then copies
    // the public key out in raw form into the 32-byte string.
    TestKey() {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &key);
        EVP_PKEY_CTX_free(context);
        std::size_t length = 32;
        publicKey.resize(32);
        EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(publicKey.data()), &length);
    }
    ~TestKey() { EVP_PKEY_free(key); }

    // Ed25519 signs the whole message in one pass with no separate digest, hence the null digest
    // in the init call and a single EVP_DigestSign; the signature is 64 bytes.
    std::string sign(const std::string& message) const {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
        std::string signature(64, '\0');
        std::size_t length = 64;
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(context);
        return signature;
    }
};

// Lower-case hex, high nibble first: byte 0xA7 becomes "a7", so 32 key bytes give 64 characters.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text.push_back(digits[c >> 4]);
        text.push_back(digits[c & 15]);
    }
    return text;
}

// Verification fails for a changed message, a signature one byte short and another key.
// readPublicKeyHex takes exactly 64 hex digits and refuses 62 digits or 64 non-hex characters.
// readSignature takes the 64 raw bytes, or their 128 hex digits followed by a newline, and refuses
// 127 digits.
TEST(UpdateSignature, KeysAndSignaturesInTheirForms) {
    const TestKey key;
    const std::string message = "new build";
    const std::string signature = key.sign(message);
    EXPECT_TRUE(verifyEd25519(message, signature, key.publicKey));
    EXPECT_FALSE(verifyEd25519(message + "!", signature, key.publicKey));
    EXPECT_FALSE(verifyEd25519(message, signature.substr(1), key.publicKey));
    EXPECT_FALSE(verifyEd25519(message, signature, TestKey().publicKey));

    EXPECT_EQ(readPublicKeyHex(hex(key.publicKey)), key.publicKey);
    EXPECT_FALSE(readPublicKeyHex(hex(key.publicKey).substr(2)).has_value());
    EXPECT_FALSE(readPublicKeyHex(std::string(64, 'g')).has_value());
    EXPECT_EQ(readSignature(signature), signature);
    EXPECT_EQ(readSignature(hex(signature) + "\n"), signature);
    EXPECT_FALSE(readSignature(hex(signature).substr(1)).has_value());
    EXPECT_EQ(updateSignatureUrl("http://h/ql/update/x"), "http://h/ql/update/x.sig");
}

// Records each program and argument list it is asked to start, and returns succeed instead of
// starting anything.
class RecordingLauncher : public ProcessLauncher {
  public:
    std::vector<std::pair<std::string, std::vector<std::string>>> started;
    bool succeed = true;
    bool start(const std::string& program, const std::vector<std::string>& arguments) override {
        started.emplace_back(program, arguments);
        return succeed;
    }
};

class FinishUpdate : public ::testing::Test {
  protected:
    // Each test gets its own directory named from the process id and the test name, so tests and
    // parallel runs share no files; TearDown removes the directory with everything in it.
    void SetUp() override {
        m_directory = std::filesystem::temp_directory_path() /
                      ("ql-update-" + std::to_string(::getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_directory);
    }
    void TearDown() override { std::filesystem::remove_all(m_directory); }

    // Every call writes to the same file name in the test directory, replacing what was there, and
    // returns its path.
    std::string write(const std::string& bytes) {
        const std::string path = (m_directory / "青鸾数策2.0.exe").string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path m_directory;
    TestKey m_key;
    RecordingLauncher m_launcher;
};

// 512000 bytes passes the size test, while the next test shows that 511999 fails. The new program
// gets itself as the first argument, then --replace-old, the old program's path and the old pid as
// text. After finishUpdate the file must be executable by its owner.
TEST_F(FinishUpdate, ExactlyTheMinimumSizeSignedStartsTheNewProgram) {
    const std::string bytes = bodyOf(512000);
    const std::string target = write(bytes);
    const UpdateOutcome outcome =
        finishUpdate(target, m_key.sign(bytes), m_key.publicKey, "/opt/ql/old", 4242, m_launcher);
    EXPECT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.message.empty());
    ASSERT_EQ(m_launcher.started.size(), 1u);
    EXPECT_EQ(m_launcher.started[0].first, target);
    EXPECT_EQ(m_launcher.started[0].second,
              (std::vector<std::string>{target, "--replace-old", "/opt/ql/old", "4242"}));
    EXPECT_TRUE((std::filesystem::status(target).permissions() & std::filesystem::perms::owner_exec) !=
                std::filesystem::perms::none);
}

// The size test decides first: although the signature is good, the result is a failed download
// with the manual-download title rather than an unverified one, and nothing is started.
TEST_F(FinishUpdate, OneByteShortFailsTheSizeTest) {
    const std::string bytes = bodyOf(511999);
    const std::string target = write(bytes);
    const UpdateOutcome outcome =
        finishUpdate(target, m_key.sign(bytes), m_key.publicKey, "/opt/ql/old", 1, m_launcher);
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.status, "升级失败，请退出重试");
    EXPECT_EQ(outcome.messageTitle, "请手动下载升级程序");
    EXPECT_EQ(outcome.message, kUpdateFailedMessage);
    EXPECT_FALSE(outcome.unverified); // a file too small is a failed download, not an unverified one
    EXPECT_TRUE(m_launcher.started.empty());
}

// Each case writes the file anew, because a failed check deletes it. A signature over other bytes
// and one made with another key both count as a wrong signature, while an empty signature and an
// empty key have their own reasons. At 600000 bytes the size test passes, so only the signature
// can decide.
TEST_F(FinishUpdate, AFileThatCannotBeVerifiedIsDeletedAndTheCurrentVersionGoesOn) {
    const std::string bytes = bodyOf(600000);
    const struct {
        const char* name;
        std::string signature;
        std::string key;
        UnverifiedReason reason;
    } cases[] = {
        {"signed over other bytes", m_key.sign(bytes + "x"), m_key.publicKey,
         UnverifiedReason::WrongSignature},
        {"signed with another key", TestKey().sign(bytes), m_key.publicKey, UnverifiedReason::WrongSignature},
        {"no signature from the server", std::string(), m_key.publicKey, UnverifiedReason::NoSignature},
        {"a build without a key", m_key.sign(bytes), std::string(), UnverifiedReason::NoKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = write(bytes);
        const UpdateOutcome outcome = finishUpdate(target, c.signature, c.key, "/opt/ql/old", 1, m_launcher);
        EXPECT_FALSE(outcome.started);
        EXPECT_TRUE(outcome.unverified);
        EXPECT_EQ(outcome.status, kUpdateUnverifiedStatus);
        EXPECT_EQ(outcome.messageTitle, kUpdateUnverifiedTitle);
        EXPECT_EQ(outcome.message, unverifiedUpdateMessage(c.reason));
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    EXPECT_TRUE(m_launcher.started.empty());
    // Each reason says what went wrong, and every message that the current version goes on.
    EXPECT_NE(unverifiedUpdateMessage(UnverifiedReason::NoKey).find("没有设置更新公钥"), std::string::npos);
    EXPECT_NE(unverifiedUpdateMessage(UnverifiedReason::NoSignature).find("没有提供新版本的签名"),
              std::string::npos);
    EXPECT_NE(unverifiedUpdateMessage(UnverifiedReason::WrongSignature).find("签名与本程序的更新公钥不符"),
              std::string::npos);
    for (const UnverifiedReason reason :
         {UnverifiedReason::NoKey, UnverifiedReason::NoSignature, UnverifiedReason::WrongSignature})
        EXPECT_NE(unverifiedUpdateMessage(reason).find("继续使用当前版本"), std::string::npos);
}

// Even with a signed file of sufficient size, a false return from the launcher makes started
// false.
TEST_F(FinishUpdate, ALauncherThatFailsIsAFailure) {
    const std::string bytes = bodyOf(512000);
    const std::string target = write(bytes);
    m_launcher.succeed = false;
    EXPECT_FALSE(
        finishUpdate(target, m_key.sign(bytes), m_key.publicKey, "/opt/ql/old", 1, m_launcher).started);
}

// A path containing a space and the pid survive the round trip. Reading refuses a lone program, a
// missing pid and a pid with trailing non-digits such as 7x.
TEST(Replacement, ArgumentsRoundTrip) {
    const auto arguments = replacementArguments("/a/new", "/a/old file", 77);
    const std::optional<Replacement> read = readReplacementArguments(arguments);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->oldProgram, "/a/old file");
    EXPECT_EQ(read->oldPid, 77);
    EXPECT_FALSE(readReplacementArguments({"/a/new"}).has_value());
    EXPECT_FALSE(readReplacementArguments({"/a/new", "--replace-old", "/a/old", "7x"}).has_value());
    EXPECT_FALSE(readReplacementArguments({"/a/new", "--replace-old", "/a/old"}).has_value());
}

// The forked child exits at once and waitpid reaps it, so its pid no longer names a live process
// and the old file can be removed. A relative path is refused, and so is the path of this running
// test program, which stays in place.
TEST_F(FinishUpdate, TheOldFileGoesOnceTheOldProcessHasEnded) {
    const std::string old = write("old build");
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(removeReplacedExecutable({old, child}, 5000));
    EXPECT_FALSE(std::filesystem::exists(old));

    // A relative path or the running program itself is never removed.
    EXPECT_FALSE(removeReplacedExecutable({"relative/old", child}, 0));
    EXPECT_FALSE(removeReplacedExecutable({runningExecutablePath(), child}, 0));
    EXPECT_TRUE(std::filesystem::exists(runningExecutablePath()));
}

// This process is alive for the whole wait of 200, so removal gives up, returns false and leaves
// the file.
TEST_F(FinishUpdate, AStillRunningOldProcessKeepsItsFileUntilTheWaitEnds) {
    const std::string old = write("old build");
    // This test's own process stands for the old program that has not ended yet.
    EXPECT_FALSE(removeReplacedExecutable({old, ::getpid()}, 200));
    EXPECT_TRUE(std::filesystem::exists(old));
}

} // namespace
} // namespace ql
