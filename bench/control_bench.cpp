// The control interface under load: the main window (offscreen) on the virtual unit with
// L = 2 ms per exchange, served on a local socket; clients are the command line's own
// (platform::ControlClient), each on a thread of its own, while this thread runs the
// window's event loop.
//   BM_ControlGet, BM_ControlSet: 4 clients at once, each sending its requests one after
//     the other (a set: the trim of its own channel, alternating); requests per second
//     answered, and the longest turn of the window's event loop meanwhile (goal: under
//     50 ms). For the sets also the time until the unit holds the last value of each.
//   BM_ControlSetLatency: one set from the request to the unit's acknowledgement, as a
//     ratio to L.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bench_app.h"
#include "emulator/virtual_transport.h"
#include "emulator/unit_state.h"
#include "emulator/virtual_unit.h"
#include "platform/control_socket.h"
#include "toolkit/controls.h"
#include "ui/main/main_wnd.h"
#include "ui/main/startup.h"

using namespace dvdsp;

namespace {

constexpr int kExchangeMs = 2;
constexpr int kClients = 4;

// The window connected and serving; the event loop is run by Loop().
struct Served {
    QTemporaryDir dir;
    emu::VirtualUnit unit;
    emu::VirtualHidBackend backend{unit};
    std::unique_ptr<ui::CMainWnd> wnd;
    std::string path;

    bool Start() {
        backend.SetReportDelayMs(kExchangeMs);
        ui::StartOptions o;
        o.checkSingleInstance = false;
        o.autoConnect = false;
        o.readOutPauseMs = 0;
        o.controlSocket = dir.filePath("control.sock");
        path = o.controlSocket.toStdString();
        wnd = std::make_unique<ui::CMainWnd>(&backend, o);
        wnd->Create();
        auto* btn = dynamic_cast<tk::Button*>(wnd->FindControl("btnConnect"));
        btn->Click();
        return Loop([&] { return btn->Text() == QLatin1String("${btn_connected}") && wnd->Controller().RunningWorkers() == 0; },
                    nullptr);
    }
    // Runs the event loop until `done`; the longest turn in `longestMs`.
    template <class Done>
    bool Loop(Done done, double* longestMs) {
        QElapsedTimer total;
        total.start();
        qint64 longest = 0;
        while (!done()) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, turn.nsecsElapsed());
            if (total.elapsed() > 120000) return false;
            QThread::usleep(50);
        }
        if (longestMs) *longestMs = static_cast<double>(longest) / 1e6;
        return true;
    }
};

bool Greet(platform::ControlClient& c, const std::string& path) {
    std::string line;
    return c.Connect(path, nullptr) && c.WriteLine(R"({"hello": {"api": 1}})") && c.ReadLine(line);
}

void Load(benchmark::State& state, bool set) {
    bench::BenchApp();
    const int perClient = static_cast<int>(state.range(0));
    double rate = 0, longest = 0, drainMs = 0;
    for (auto _ : state) {
        Served s;
        if (!s.Start()) {
            state.SkipWithError("no connection");
            return;
        }
        std::atomic<int> ended{0}, failed{0};
        QElapsedTimer clock;
        clock.start();
        std::vector<std::thread> clients;
        for (int k = 0; k < kClients; ++k)
            clients.emplace_back([&, k] {
                platform::ControlClient c;
                std::string line;
                if (!Greet(c, s.path)) failed++;
                for (int i = 0; i < perClient && !failed; ++i) {
                    const std::string request =
                        set ? R"({"id": 1, "method": "set", "params": {"name": "trim", "indexes": [)" + std::to_string(k) +
                                  "], \"values\": [" + (i % 2 ? "-1" : "-2") + "]}}"
                            : R"({"id": 1, "method": "get", "params": {"name": "eq", "indexes": [)" + std::to_string(k) +
                                  ", 3]}}";
                    if (!c.WriteLine(request) || !c.ReadLine(line) || line.find("\"result\"") == std::string::npos) failed++;
                }
                // The last set is a value of its own, which the unit holds at the end.
                if (set && !failed)
                    c.WriteLine(R"({"id": 2, "method": "set", "params": {"name": "trim", "indexes": [)" + std::to_string(k) +
                                "], \"values\": [-3]}}") && c.ReadLine(line);
                ended++;
            });
        const bool ok = s.Loop([&] { return ended.load() == kClients; }, &longest);
        const double answeredMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        for (std::thread& t : clients) t.join();
        if (!ok || failed) {
            state.SkipWithError("a request failed");
            return;
        }
        rate = kClients * (perClient + (set ? 1 : 0)) / (answeredMs / 1000.0);
        if (set) {
            double drainLongest = 0;
            s.Loop([&] {
                return s.unit.WithState([](emu::UnitState& u) {
                    for (int k = 0; k < kClients; ++k)
                        if (u.scenes[0].out[static_cast<size_t>(k)].trim100 != 300) return false;
                    return true;
                });
            }, &drainLongest);
            drainMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            longest = std::max(longest, drainLongest);
        }
    }
    state.counters["requests_per_s"] = rate;
    state.counters["longest_turn_ms"] = longest;
    if (set) state.counters["unit_done_ms"] = drainMs;
}

void BM_ControlGet(benchmark::State& state) { Load(state, false); }
void BM_ControlSet(benchmark::State& state) { Load(state, true); }
BENCHMARK(BM_ControlGet)->Arg(250)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ControlSet)->Arg(250)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ControlSetLatency(benchmark::State& state) {
    bench::BenchApp();
    Served s;
    if (!s.Start()) {
        state.SkipWithError("no connection");
        return;
    }
    std::vector<double> samples;
    int value = 0;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::atomic<int64_t> ns{0};
        const int hundredths = 100 * (1 + value % 2);
        std::thread client([&] {
            platform::ControlClient c;
            if (!Greet(c, s.path)) {
                done = true;
                return;
            }
            QElapsedTimer t;
            t.start();
            std::string line;
            c.WriteLine(R"({"id": 1, "method": "set", "params": {"name": "trim", "indexes": [0], "values": [)" +
                        std::to_string(-hundredths / 100) + "]}}");
            c.ReadLine(line);
            // The unit's acknowledgement: it has taken the value.
            const auto taken = [&] {
                return s.unit.WithState([](emu::UnitState& u) { return int(u.scenes[0].out[0].trim100); }) == hundredths;
            };
            while (!taken() && t.elapsed() < 10000) std::this_thread::yield();
            ns = t.nsecsElapsed();
            done = true;
        });
        s.Loop([&] { return done.load(); }, nullptr);
        client.join();
        ++value;
        samples.push_back(static_cast<double>(ns.load()) / 1e6);
    }
    std::sort(samples.begin(), samples.end());
    const double median = samples.empty() ? 0 : samples[samples.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["ratio_to_exchange"] = median / kExchangeMs;
}
BENCHMARK(BM_ControlSetLatency)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
