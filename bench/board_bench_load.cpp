// zader-board-load: many clients at once against one board's listings, each on its own
// kept-alive connection; prints the latency's percentiles and the errors as JSON.
// usage: zader-board-load PORT CLIENTS REQUESTS_EACH PATH...
// With ZADER_BOARD_KEY set, each request carries it (a listing with the player's own
// entries marked); with ZADER_BOARD_ACCEPT_ENCODING, that Accept-Encoding (as a
// browser asks, the answers compressed).
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fputs("usage: zader-board-load PORT CLIENTS REQUESTS_EACH PATH...\n", stderr);
        return 64;
    }
    const int port = std::atoi(argv[1]);
    const int clients = std::atoi(argv[2]);
    const int each = std::atoi(argv[3]);
    std::vector<std::string> paths(argv + 4, argv + argc);
    std::vector<std::vector<double>> times(static_cast<size_t>(clients));
    std::atomic<int> errors{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(clients));
    const auto start = std::chrono::steady_clock::now();
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            httplib::Headers headers;
            if (const char* key = std::getenv("ZADER_BOARD_KEY")) {
                headers.emplace("Authorization", std::string("Bearer ") + key);
            }
            if (const char* encodings = std::getenv("ZADER_BOARD_ACCEPT_ENCODING")) {
                headers.emplace("Accept-Encoding", encodings);
            }
            client.set_default_headers(headers);
            client.set_read_timeout(30, 0);
            ++ready;
            while (ready < clients) {
                std::this_thread::yield();  // all clients start together
            }
            std::vector<double>& mine = times[static_cast<size_t>(c)];
            mine.reserve(static_cast<size_t>(each));
            for (int i = 0; i < each; ++i) {
                const std::string& path = paths[static_cast<size_t>(c + i) % paths.size()];
                const auto before = std::chrono::steady_clock::now();
                const auto result = client.Get(path);
                const auto after = std::chrono::steady_clock::now();
                if (!result || result->status != 200) {
                    ++errors;
                }
                mine.push_back(std::chrono::duration<double, std::milli>(after - before).count());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<double> all;
    for (const auto& mine : times) {
        all.insert(all.end(), mine.begin(), mine.end());
    }
    std::sort(all.begin(), all.end());
    const auto at = [&](double q) {
        return all.empty() ? 0.0
                           : all[std::min(all.size() - 1, static_cast<size_t>(q * all.size()))];
    };
    std::printf(
        "{\"requests\":%zu,\"errors\":%d,\"seconds\":%.3f,\"p50\":%.3f,\"p99\":%.3f,"
        "\"max\":%.3f}\n",
        all.size(), errors.load(), seconds, at(0.5), at(0.99), all.empty() ? 0 : all.back());
    return errors > 0 ? 1 : 0;
}
