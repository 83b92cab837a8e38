// Cold start of the real game as a player starts it: a fresh process of the built executable
// for each of ten runs, timed from just before it is started to its first shown frame. The
// frame is seen through the game's opt-in frame trace (POMURIKONE_TRACE=1): the trace line of
// frame 2 is written after frame 1's present has returned and before any pacing wait, so it is
// the first sign that a frame is on the screen. The game is then asked to quit (SIGTERM, which
// SDL turns into a close) and the next run waits for it to end.
//
// It runs on the drivers of its environment: headless with SDL_VIDEODRIVER=dummy
// SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software, or on X under scripts/xvfb-run-test.sh.
// Usage: cold_start_bench [benchmark flags] [path of the game executable]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int RUNS = 10;
constexpr int GIVE_UP_MS = 30000;  // a start that shows nothing by then has failed
constexpr const char* FIRST_SHOWN_MARK = "trace frame=2 ";

std::string gamePath = GAME_DATA_DIR "/pomurikone";

using Clock = std::chrono::steady_clock;

struct ColdRun {
    bool shown = false;
    double milliseconds = 0.0;
    std::string error;  // what went wrong when nothing was shown
};

// The environment of this process, with a runtime folder of the run's own (the game refuses a
// second copy, and a game open on this machine must not count as one) and the trace on.
std::vector<std::string> ChildEnvironment(const std::string& runtime) {
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) == 0) continue;
        if (std::strncmp(*e, "POMURIKONE_TRACE=", 17) == 0) continue;
        entries.emplace_back(*e);
    }
    entries.push_back("XDG_RUNTIME_DIR=" + runtime);
    entries.push_back("POMURIKONE_TRACE=1");
    return entries;
}

// Reads the child's standard error until its first shown frame, its end or the time limit;
// `seen` collects what it wrote, for the error text.
bool WaitForFirstFrame(int fd, Clock::time_point start, std::string* seen) {
    char buffer[4096];
    for (;;) {
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (waited > GIVE_UP_MS) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(GIVE_UP_MS - waited));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;  // the game ended first
        seen->append(buffer, static_cast<size_t>(got));
        if (seen->find(FIRST_SHOWN_MARK) != std::string::npos) return true;
    }
}

ColdRun RunOnce() {
    ColdRun run;
    char runtime[] = "/tmp/pomurikone-cold-XXXXXX";
    if (mkdtemp(runtime) == nullptr) {
        run.error = "cannot make a runtime folder";
        return run;
    }
    std::vector<std::string> environment = ChildEnvironment(runtime);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {gamePath.data(), nullptr};

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        run.error = "cannot make a pipe";
        return run;
    }
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string seen;
    if (child < 0) {
        run.error = "cannot start a process";
    } else {
        run.shown = WaitForFirstFrame(pipeFds[0], start, &seen);
        const Clock::time_point shown = Clock::now();
        run.milliseconds = std::chrono::duration<double, std::milli>(shown - start).count();
        kill(child, run.shown ? SIGTERM : SIGKILL);
        // Drain until it ends, so a full pipe never holds up its shut-down.
        char buffer[4096];
        while (read(pipeFds[0], buffer, sizeof buffer) > 0) {
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!run.shown) {
            run.error = "no frame shown by " + gamePath + "; it wrote: " + seen.substr(0, 2000);
        }
    }
    close(pipeFds[0]);
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
    return run;
}

void BM_ColdStartToFirstShownFrame(benchmark::State& state) {
    std::vector<double> times;
    for (auto _ : state) {
        times.clear();
        for (int i = 0; i < RUNS; ++i) {
            const ColdRun run = RunOnce();
            if (!run.shown) {
                state.SkipWithError(run.error.c_str());
                return;
            }
            times.push_back(run.milliseconds);
        }
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = (times[RUNS / 2 - 1] + times[RUNS / 2]) / 2.0;
    state.counters["min_ms"] = times.front();
    state.counters["max_ms"] = times.back();
    std::string all;
    for (double t : times) all += " " + std::to_string(static_cast<int>(t + 0.5));
    state.SetLabel("runs (ms, sorted):" + all);
}

BENCHMARK(BM_ColdStartToFirstShownFrame)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc > 1) gamePath = argv[1];
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
