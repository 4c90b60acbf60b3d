// ti-host-bench: ti-host's own jobs as a module author meets them, each a
// whole run of ti-host beside Node 20 running the same job and beside the
// job's floor (ti-host-floor, Floor.cc):
//
//   start      an empty script: ti-host (JVM, V8, the module's library and
//              bootstrap) against a JVM + V8 start that loads a library
//              of the same dependencies
//   flood      N callbacks queued at once by another thread (a Java thread's
//              callAsync; a worker's postMessage; a native queue woken with
//              uv_async_send)
//   pingpong   one answer in flight, N times: the one-way delay from the
//              answering thread's send to the callback (p50, p99)
//   chain      a chain of N setTimeout(f, 0) (each 1 ms, as Node clamps it)
//   timers     N timers pending at once, all run
//   console    console.log of N objects (Node only: the floor would be
//              another formatter)
//
// A round runs each side of a job once, in an order that rotates every
// round; each figure is the median over the rounds, and each ratio the
// median of the ratios within a round, so the machine's drift cancels. The
// time of a job is what its script measures from the job's start to its end
// (the whole run for start); the memory is the run's peak resident set
// (getrusage of the child). Pin the process (taskset -c 2,3 ti-host-bench):
// its children inherit the cores.
//
//   ti-host-bench              the full jobs, 7 rounds each
//   ti-host-bench --smoke      one small round of each, ti-host under
//                              -Xcheck:jni: every run must succeed and
//                              report its figures (no figure is judged)
//   ti-host-bench --rounds=R
// Any --benchmark_* flag goes to Google Benchmark. Exit status 0 when every
// run succeeded.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

bool gSmoke = false;
int gRounds = 7;
int gFailures = 0;
std::string gWork;  // a folder of this run's scripts

enum class Side { kTiHost, kNode, kFloor };
const char* sideName(Side side) {
  return side == Side::kTiHost ? "ti" : side == Side::kNode ? "node" : "floor";
}

struct Job {
  const char* name;
  long count;       // N of the full run
  long smokeCount;  // N of the smoke run
  bool floor;       // has a floor
};

const Job kJobs[] = {
    {"start", 0, 0, true},          {"flood", 100000, 1000, true},
    {"pingpong", 20000, 200, true}, {"chain", 200, 20, true},
    {"timers", 1000000, 1000, true}, {"console", 100000, 100, false},
};

struct Result {
  bool ok = false;
  double wallNs = 0;
  double peakBytes = 0;
  std::map<std::string, double> figures;  // from the "bench k=v ..." line
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// The job's script for one side: what the side gives as the clock and the
// output line, then the job's own.
std::string writeScript(const Job& job, Side side, long count) {
  const std::string path = gWork + "/" + job.name + "." + sideName(side) + ".js";
  std::string text;
  if (std::strcmp(job.name, "start") != 0) {
    text = "var N = " + std::to_string(count) + ";\n";
    switch (side) {
      case Side::kTiHost:
        text +=
            "var clock = (function () {\n"
            "  var m = require(\"com.velmora.ti.datacapture.core\");\n"
            "  return function () { return m.selectZoomLevel(0); };\n"
            "})();\n"
            "var out = function (line) { console.log(line); };\n";
        break;
      case Side::kNode:
        text +=
            "var clock = function () { return Number(process.hrtime.bigint()); };\n"
            "var out = function (line) { console.log(line); };\n";
        break;
      case Side::kFloor:
        text += "var clock = now;\nvar out = print;\n";
        break;
    }
    const std::string jobs = TI_HOST_BENCH_JOBS;
    const std::string report = jobs + "/" + job.name + ".report.js";
    if (exists(report)) text += readFile(report);
    const std::string own = jobs + "/" + job.name + "." + sideName(side) + ".js";
    text += readFile(exists(own) ? own : jobs + "/" + job.name + ".js");
  }
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::vector<std::string> command(const Job& job, Side side, const std::string& script) {
  switch (side) {
    case Side::kTiHost: {
      std::vector<std::string> args = {TI_HOST_BENCH_TIHOST};
      // An empty script starts as an author's does, with the bundled module.
      if (std::strcmp(job.name, "start") != 0) {
        args.insert(args.end(), {"--classpath", TI_HOST_BENCH_MODULE});
      }
      if (gSmoke) args.push_back("--jvm-option=-Xcheck:jni");
      args.push_back(script);
      return args;
    }
    case Side::kNode:
      return {TI_HOST_BENCH_NODE, script};
    case Side::kFloor:
      if (std::strcmp(job.name, "start") == 0) {
        return {TI_HOST_BENCH_FLOOR, "start", TI_HOST_BENCH_FLOOR_CLASS_PATH,
                TI_HOST_BENCH_FLOOR_LIBRARY_DIR, script};
      }
      return {TI_HOST_BENCH_FLOOR, "loop", script};
  }
  return {};
}

void parseFigures(const std::string& text, Result* result) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("bench ", 0) != 0) continue;
    std::istringstream words(line.substr(6));
    std::string word;
    while (words >> word) {
      const size_t equals = word.find('=');
      if (equals == std::string::npos) continue;
      result->figures[word.substr(0, equals)] = std::atof(word.c_str() + equals + 1);
    }
  }
}

// One whole run; its stdout is read through a pipe (and dropped but for the
// figures' line), its stderr kept in a file for a failure's report.
Result runOnce(const Job& job, Side side, long count) {
  Result result;
  const std::string script = writeScript(job, side, count);
  const std::vector<std::string> args = command(job, side, script);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const std::string errPath = gWork + "/stderr";
  int out[2];
  if (::pipe(out) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t child;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    ++gFailures;
    std::fprintf(stderr, "ti-host-bench: %s could not be started: %s\n", argv[0],
                 std::strerror(spawned));
    return result;
  }
  std::string stdoutText;
  char buffer[65536];
  ssize_t got;
  while ((got = ::read(out[0], buffer, sizeof buffer)) != 0) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Only the lines of figures are kept: console's job prints megabytes.
    stdoutText.append(buffer, static_cast<size_t>(got));
    if (stdoutText.size() > (1 << 20)) {
      const size_t keep = stdoutText.rfind("\nbench ");
      stdoutText.erase(0, keep == std::string::npos ? stdoutText.size() - 4096 : keep);
    }
  }
  ::close(out[0]);
  int status = 0;
  struct rusage usage;
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.wallNs = static_cast<double>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count());
  result.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
  const std::string errText = readFile(errPath);
  parseFigures(stdoutText, &result);
  parseFigures(errText, &result);
  const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const bool reported = std::strcmp(job.name, "start") == 0 || result.figures.count("job_ns") != 0;
  result.ok = exited && reported;
  if (!result.ok) {
    ++gFailures;
    std::fprintf(stderr, "ti-host-bench: %s on %s failed (status %d%s):\n%s\n", job.name,
                 sideName(side), WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                 reported ? "" : ", no figures", errText.substr(0, 4000).c_str());
  } else if (gSmoke && errText.find("WARNING") != std::string::npos) {
    // -Xcheck:jni's warnings are failures; the test also looks for them.
    std::fprintf(stderr, "%s", errText.c_str());
  }
  if (std::strcmp(job.name, "start") == 0) result.figures["job_ns"] = result.wallNs;
  return result;
}

double median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void runJob(benchmark::State& state, const Job* job) {
  const long count = gSmoke ? job->smokeCount : job->count;
  std::vector<Side> sides = {Side::kTiHost, Side::kNode};
  if (job->floor) sides.push_back(Side::kFloor);
  const int rounds = gSmoke ? 1 : gRounds;
  // Per side: figure -> one value per round; and the ratios per round.
  std::map<std::string, std::vector<double>> values;
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      std::map<Side, Result> results;
      for (size_t i = 0; i < sides.size(); ++i) {
        const Side side = sides[(i + static_cast<size_t>(round)) % sides.size()];
        results[side] = runOnce(*job, side, count);
      }
      bool all = true;
      for (auto& entry : results) all = all && entry.second.ok;
      if (!all) continue;
      for (auto& entry : results) {
        const std::string side = sideName(entry.first);
        const Result& result = entry.second;
        values[side + "_MB"].push_back(result.peakBytes / 1e6);
        values[side + "_wall_ms"].push_back(result.wallNs / 1e6);
        for (const auto& figure : result.figures) {
          if (figure.first == "job_ns") {
            values[side + "_ms"].push_back(figure.second / 1e6);
          } else {
            values[side + "_" + figure.first].push_back(figure.second);
          }
        }
      }
      const Result& ti = results[Side::kTiHost];
      const Result& node = results[Side::kNode];
      values["ratio_node"].push_back(ti.figures.at("job_ns") / node.figures.at("job_ns"));
      values["ratio_node_MB"].push_back(ti.peakBytes / node.peakBytes);
      if (ti.figures.count("p99_ns") != 0 && node.figures.count("p99_ns") != 0) {
        values["ratio_node_p99"].push_back(ti.figures.at("p99_ns") / node.figures.at("p99_ns"));
      }
      if (job->floor) {
        const Result& floor = results[Side::kFloor];
        values["ratio_floor"].push_back(ti.figures.at("job_ns") / floor.figures.at("job_ns"));
        values["ratio_floor_MB"].push_back(ti.peakBytes / floor.peakBytes);
        if (ti.figures.count("p99_ns") != 0 && floor.figures.count("p99_ns") != 0) {
          values["ratio_floor_p99"].push_back(ti.figures.at("p99_ns") / floor.figures.at("p99_ns"));
        }
      }
    }
  }
  for (const auto& entry : values) state.counters[entry.first] = median(entry.second);
  state.counters["N"] = static_cast<double>(count);
  state.counters["rounds"] = static_cast<double>(values["ratio_node"].size());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> passed = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      gSmoke = true;
    } else if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
      gRounds = std::max(1, std::atoi(argv[i] + 9));
    } else {
      passed.push_back(argv[i]);
    }
  }
  char folder[] = "/tmp/ti-host-bench.XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    std::perror("ti-host-bench: mkdtemp");
    return 2;
  }
  gWork = folder;
  for (const Job& job : kJobs) {
    benchmark::RegisterBenchmark((std::string("tihost/") + job.name).c_str(), runJob, &job)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  int passedCount = static_cast<int>(passed.size());
  benchmark::Initialize(&passedCount, passed.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(gWork, ignored);
  if (gFailures > 0) std::fprintf(stderr, "ti-host-bench: %d run(s) failed\n", gFailures);
  return gFailures == 0 ? 0 : 1;
}
