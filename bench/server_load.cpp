// server-load URL [CLIENTS] [SECONDS]: CLIENTS threads ask the data page and the query page (token
// and scrambled POST, as the program does) for SECONDS, then print requests per second, latency
// percentiles and failures. Only loopback addresses are accepted.

#include "net/query_layout.h"
#include "net/scramble.h"
#include "ql_build_settings.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::size_t collect(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// One request on a reused handle; false on a transport failure or a status other than 200.
bool request(CURL* curl, const std::string& url, const std::string* post, std::string& body) {
    body.clear();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    if (post) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post->c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(post->size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    long status = 0;
    return curl_easy_perform(curl) == CURLE_OK &&
           curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: server-load URL [CLIENTS] [SECONDS]\n");
        return 2;
    }
    const std::string base = argv[1];
    if (base.rfind("http://127.0.0.1:", 0) != 0) {
        std::fprintf(stderr, "error: only http://127.0.0.1:PORT is load-tested\n");
        return 2;
    }
    const int clients = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const int seconds = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, 300) : 20;
    curl_global_init(CURL_GLOBAL_ALL);

    std::mutex mutex;
    std::vector<double> dataLatencies, queryLatencies;
    std::atomic<long> failures{0};
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            CURL* curl = curl_easy_init();
            std::mt19937 random(static_cast<unsigned>(c));
            std::vector<double> data, query;
            std::string body;
            const std::string dataUrl = base + std::string(ql::build::kDataPagePath) + "?c=cqssc&j=100";
            const std::string queryUrl = base + std::string(ql::build::kQueryPagePath);
            for (long i = 0; Clock::now() < end; ++i) {
                const Clock::time_point start = Clock::now();
                bool ok = false;
                if (i % 2 == 0) {
                    ok = request(curl, dataUrl, nullptr, body) && body.size() > 100;
                    data.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                } else {
                    ok = request(curl, queryUrl + "?a=5", nullptr, body);
                    const std::string inner = ql::composeQueryRequest(
                        {std::string(ql::build::kQueryDatabase),
                         "select 版本号,更新URL,备用1,首页底部 from BZ where id=1", body, ""});
                    const std::string post =
                        "a=B&m=" + ql::scrambleParameter(inner, ql::build::kDefaultScrambleOffset, random);
                    ok = ok && request(curl, queryUrl, &post, body) && ql::parseQueryReply(body).code == 1;
                    query.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                }
                if (!ok)
                    ++failures;
            }
            curl_easy_cleanup(curl);
            const std::lock_guard lock(mutex);
            dataLatencies.insert(dataLatencies.end(), data.begin(), data.end());
            queryLatencies.insert(queryLatencies.end(), query.begin(), query.end());
        });
    for (std::thread& t : threads)
        t.join();

    const auto report = [seconds](const char* name, std::vector<double>& latencies, int requestsEach) {
        std::sort(latencies.begin(), latencies.end());
        const auto at = [&](double p) {
            return latencies.empty() ? 0.0 : latencies[static_cast<std::size_t>(p * (latencies.size() - 1))];
        };
        std::printf(
            "%-10s %8zu rounds %8.0f requests/s  p50 %.2f ms  p90 %.2f ms  p99 %.2f ms  max %.2f ms\n", name,
            latencies.size(), static_cast<double>(latencies.size() * requestsEach) / seconds, at(0.5),
            at(0.9), at(0.99), at(1.0));
    };
    std::printf("%d clients, %d s\n", clients, seconds);
    report("data page", dataLatencies, 1);
    report("query", queryLatencies, 2); // a round is the token GET and the POST
    std::printf("failures %ld\n", failures.load());
    curl_global_cleanup();
    return failures == 0 ? 0 : 1;
}
