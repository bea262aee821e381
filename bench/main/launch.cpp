// farbidder_bench_launch RUNS WINDOW -- PROGRAM ARGS...: starts the program RUNS times, each time
// reading the monotonic clock just before the exec and waiting for the program's report that
// WINDOW was first painted (FARBIDDER_STARTUP_REPORT, src/main/startupreport.h); prints the
// milliseconds from the exec to every window painted until then, per run, then the median of
// each. Each copy is ended before the next starts (the client runs once at a time).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Paint {
    std::string Window;
    double Ms = 0;
};

// One start: the paints reported up to WINDOW, or none when the program ended first.
std::vector<Paint> RunOnce(char** program, const std::string& window)
{
    int output[2];
    if (pipe(output) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    pid_t child = 0;
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawn(&child, program[0], &actions, nullptr, program, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    std::vector<Paint> paints;
    if (spawned != 0) {
        close(output[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", program[0], std::strerror(spawned));
        return paints;
    }
    FILE* lines = fdopen(output[0], "r");
    char line[1024];
    const long long startNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    while (std::fgets(line, sizeof line, lines)) {
        char name[256];
        long long ns = 0;
        if (std::sscanf(line, "farbidder: painted %255s %lld", name, &ns) != 2)
            continue;
        paints.push_back({name, static_cast<double>(ns - startNs) / 1e6});
        if (window == name)
            break;
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::fclose(lines);
    if (paints.empty() || paints.back().Window != window)
        paints.clear();
    return paints;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
        std::fprintf(stderr, "usage: %s RUNS WINDOW -- PROGRAM ARGS...\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::string window = argv[2];
    setenv("FARBIDDER_STARTUP_REPORT", "1", 1);
    std::map<std::string, std::vector<double>> times;
    for (int run = 0; run < runs; ++run) {
        const std::vector<Paint> paints = RunOnce(argv + 4, window);
        if (paints.empty()) {
            std::fprintf(stderr, "run %d: %s was never painted\n", run + 1, window.c_str());
            return 1;
        }
        for (const Paint& paint : paints) {
            std::printf("run %d: %s %.1f ms\n", run + 1, paint.Window.c_str(), paint.Ms);
            times[paint.Window].push_back(paint.Ms);
        }
    }
    for (auto& [name, values] : times) {
        std::sort(values.begin(), values.end());
        std::printf("median %s %.1f ms (min %.1f, max %.1f, %zu runs)\n", name.c_str(),
                    values[values.size() / 2], values.front(), values.back(), values.size());
    }
    return 0;
}
