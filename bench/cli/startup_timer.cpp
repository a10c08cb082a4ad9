// startup-timer: times whole processes of `gratings-render -o FILE` (the default figure, as
// BMP unless other options are added) against startup-baseline, a program that only starts
// with Qt Core and exits. The two run in turn, each run timed from fork to exit (wall clock,
// and the CPU time the child used, from wait4); prints the median of each and their ratios.
//
//   usage: startup-timer [RUNS [FOLDER [gratings-render options...]]]
//   RUNS defaults to 20; FOLDER (default /dev/shm) receives the files. A folder on tmpfs
//   keeps the disk's flush latency out of the figures, which are then start-up and work.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Sample {
  double wall_ms;
  double cpu_ms;
};

Sample Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0]);
    std::exit(1);
  }
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return {std::chrono::duration<double, std::milli>(end - start).count(),
          ms(usage.ru_utime) + ms(usage.ru_stime)};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  const std::string folder = argc > 2 ? argv[2] : "/dev/shm";
  if (runs < 1) {
    std::fprintf(stderr, "usage: startup-timer [RUNS [FOLDER [gratings-render options...]]]\n");
    return 2;
  }
  const std::string file = folder + "/startup-timer-" + std::to_string(getpid()) + ".bmp";
  std::vector<std::string> render = {GRATINGS_RENDER_BINARY, "-o", file};
  for (int i = 3; i < argc; ++i) render.push_back(argv[i]);
  const std::vector<std::string> baseline = {STARTUP_BASELINE_BINARY};

  Run(render);  // untimed: fills the file cache
  Run(baseline);
  std::vector<double> render_wall, render_cpu, baseline_wall, baseline_cpu;
  for (int i = 0; i < runs; ++i) {
    const Sample r = Run(render);
    const Sample b = Run(baseline);
    render_wall.push_back(r.wall_ms);
    render_cpu.push_back(r.cpu_ms);
    baseline_wall.push_back(b.wall_ms);
    baseline_cpu.push_back(b.cpu_ms);
  }
  unlink(file.c_str());
  const double rw = Median(render_wall), rc = Median(render_cpu);
  const double bw = Median(baseline_wall), bc = Median(baseline_cpu);
  std::printf("medians of %d alternating runs   wall ms   cpu ms\n", runs);
  std::printf("gratings-render -o FILE          %7.2f  %7.2f\n", rw, rc);
  std::printf("startup-baseline (Qt Core)       %7.2f  %7.2f\n", bw, bc);
  std::printf("ratio                            %7.2f  %7.2f\n", rw / bw, rc / bc);
  return 0;
}
