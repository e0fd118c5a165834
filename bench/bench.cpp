// The engine instance's gpr against the flat-array baseline, on the example network and on
// seeded random, layered and grid networks of 50 to 800 vertices; and the memory of one gpr and
// one gpr_trace run at 400 vertices.
//
// Counters: steps per run, ns per step, heap allocations per step. Allocations are counted by
// the replaced global operator new below. Each network's setup checks that both take the same
// number of steps to a present result, so the per-step figures compare like with like.
//
// The memory cases run once, in a fresh process, so that nothing the other cases left behind
// (freed heap, pooled tree nodes) hides what the run needs: peak_rss_mb is how far the resident
// size rose above where it stood before the run, peak_heap_mb how far the live heap bytes did.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bench/baseline.hpp"
#include "bin/example_network.hpp"
#include "bin/prnat.hpp"
#include "collections/set_records.hpp"
#include "tests/support/networks.hpp"

namespace {
// Heap allocations since the start; single-threaded, so plain counters.
std::size_t allocations = 0;
// Bytes of the blocks now allocated, and the most there have been since peak_heap was last
// reset.
std::size_t live_heap = 0;
std::size_t peak_heap = 0;

void* counted(void* p) {
  ++allocations;
  if (p != nullptr) {
    live_heap += malloc_usable_size(p);
    peak_heap = std::max(peak_heap, live_heap);
  }
  return p;
}

void* allocate(std::size_t size) {
  return counted(std::malloc(size == 0 ? 1 : size));
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
  const auto a = static_cast<std::size_t>(align);
  // aligned_alloc wants a size that is a multiple of the alignment.
  return counted(std::aligned_alloc(a, (size + a - 1) / a * a));
}

// Out of line, so the compiler does not see operator new's memory reach free() and take it for
// a mismatched pair.
[[gnu::noinline]] void release(void* p) noexcept {
  if (p != nullptr) {
    live_heap -= malloc_usable_size(p);
  }
  std::free(p);
}

void* checked(void* p) {
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  return p;
}
}  // namespace

void* operator new(std::size_t size) {
  return checked(allocate(size));
}
void* operator new[](std::size_t size) {
  return checked(allocate(size));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return checked(allocate_aligned(size, align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return checked(allocate_aligned(size, align));
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, align);
}

void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  release(p);
}

namespace pushrelabel {
namespace {

enum class Family { Random, Layered, Grid };

// Seeds picked so that every run is present and long: these networks send flow back to the
// source, which takes on the order of n² steps. (Many other seeds finish in a few hundred.)
gen::NetworkData make_network(Family family, std::int64_t n) {
  using gen::Capacities;
  switch (family) {
    case Family::Random: {
      const std::uint64_t seed = n == 50 ? 1 : n == 200 ? 5 : 2;
      return gen::random_network(seed, n, 4 * n, Capacities::Integer);
    }
    case Family::Layered:
      return gen::layered_network(1, n, 10, 3, Capacities::Fractional);
    case Family::Grid: {
      const std::int64_t rows = n == 50 ? 5 : n >= 400 ? 20 : 10;
      return gen::grid_network(2, rows, n / rows, Capacities::Integer);
    }
  }
  return {};
}

// A network in both forms, and its step count (checked equal for the engine and the baseline).
struct Prepared {
  gen::NetworkData net_data;
  gen::TableNetwork network;
  std::int64_t steps;
  bool valid;
};

const Prepared& prepared(Family family, std::int64_t n) {
  static std::map<std::pair<Family, std::int64_t>, Prepared> cache;
  auto it = cache.find({family, n});
  if (it == cache.end()) {
    gen::NetworkData net_data = make_network(family, n);
    gen::TableNetwork network = net_data.network();
    const baseline::Result b = baseline::Run(net_data).gpr();
    const auto [r, trace] = PRNat::gpr_trace(network);
    // The trace holds Init and one entry per step.
    const auto engine_steps =
        static_cast<std::int64_t>(std::distance(trace.begin(), trace.end())) - 1;
    const bool valid = b.present && r.has_value() && engine_steps == b.steps;
    it = cache
             .emplace(std::pair{family, n},
                      Prepared{std::move(net_data), std::move(network), b.steps, valid})
             .first;
  }
  return it->second;
}

// Runs `run` in the timed loop and reports steps per run, ns per step and heap allocations per
// step over the whole loop.
template <class F>
void measure(benchmark::State& state, std::int64_t steps_per_run, F&& run) {
  const std::size_t allocs_before = allocations;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto result = run();
    benchmark::DoNotOptimize(result);
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const std::size_t allocs = allocations - allocs_before;
  const double steps = static_cast<double>(steps_per_run) * static_cast<double>(state.iterations());
  state.counters["steps"] = static_cast<double>(steps_per_run);
  state.counters["ns_per_step"] =
      static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
      steps;
  state.counters["allocs_per_step"] = static_cast<double>(allocs) / steps;
}

void BM_gpr_example(benchmark::State& state) {
  const ExampleNetwork g = build_sample_networks();
  measure(state, 14, [&g] { return PRNat::gpr(g); });
}

void BM_baseline_example(benchmark::State& state) {
  baseline::Run run(baseline::flatten(build_sample_networks()));
  measure(state, 14, [&run] { return run.gpr(); });
}

void BM_gpr(benchmark::State& state, Family family, std::int64_t n) {
  const Prepared& p = prepared(family, n);
  if (!p.valid) {
    state.SkipWithError("engine and baseline disagree, or the run is absent");
    return;
  }
  measure(state, p.steps, [&p] { return PRNat::gpr(p.network); });
}

// The baseline's edge-id matrix is its form of the network, built once like the engine's sets.
void BM_baseline(benchmark::State& state, Family family, std::int64_t n) {
  const Prepared& p = prepared(family, n);
  if (!p.valid) {
    state.SkipWithError("engine and baseline disagree, or the run is absent");
    return;
  }
  baseline::Run run(p.net_data);
  measure(state, p.steps, [&run] { return run.gpr(); });
}

// A field of /proc/self/status ("VmRSS", "VmHWM"), in kB.
double status_kb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) {
      return std::stod(line.substr(field.size() + 1));
    }
  }
  return 0;
}

struct Memory {
  double peak_rss_mb;
  double peak_heap_mb;
};

// One run of gpr or gpr_trace on random/400, measured from where the process stood once the
// network was built.
Memory measure_run(bool traced) {
  const gen::TableNetwork g = make_network(Family::Random, 400).network();
  // Writing 5 resets the peak resident size to the present one.
  std::ofstream("/proc/self/clear_refs") << "5";
  const double rss_before = status_kb("VmRSS");
  const std::size_t heap_before = live_heap;
  peak_heap = live_heap;
  {
    const bool present = traced ? PRNat::gpr_trace(g).first.has_value() : PRNat::gpr(g).has_value();
    benchmark::DoNotOptimize(present);
  }
  return {(status_kb("VmHWM") - rss_before) / 1024.0,
          static_cast<double>(peak_heap - heap_before) / (1024.0 * 1024.0)};
}

// The child's side: `bench --memory-child <plain|traced> <fd>` measures one run and writes the
// figures to the descriptor.
constexpr std::string_view memory_child_flag = "--memory-child";

int memory_child(std::string_view kind, int fd) {
  const Memory m = measure_run(kind == "traced");
  return write(fd, &m, sizeof m) == static_cast<ssize_t>(sizeof m) ? 0 : 1;
}

// Runs the measurement in a fresh process (this program again, by exec), so that nothing the
// other cases left behind (freed heap, pooled tree nodes) hides what the run needs.
std::optional<Memory> measure_in_fresh_process(bool traced) {
  int fds[2];
  if (pipe(fds) != 0) {
    return std::nullopt;
  }
  const pid_t child = fork();
  if (child < 0) {
    return std::nullopt;
  }
  if (child == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execl("/proc/self/exe", "bench", memory_child_flag.data(), traced ? "traced" : "plain",
          fd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  Memory m{};
  const bool read_all = read(fds[0], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!read_all || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return m;
}

void BM_memory(benchmark::State& state, bool traced) {
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    const std::optional<Memory> m = measure_in_fresh_process(traced);
    if (!m) {
      state.SkipWithError("the measuring child process failed");
      return;
    }
    state.counters["peak_rss_mb"] = m->peak_rss_mb;
    state.counters["peak_heap_mb"] = m->peak_heap_mb;
  }
}

}  // namespace
}  // namespace pushrelabel

// Engine and baseline side by side for each network.
int main(int argc, char** argv) {
  using namespace pushrelabel;
  if (argc == 4 && argv[1] == memory_child_flag) {
    return memory_child(argv[2], std::atoi(argv[3]));
  }
  benchmark::RegisterBenchmark("gpr/example", BM_gpr_example);
  benchmark::RegisterBenchmark("baseline/example", BM_baseline_example);
  const std::pair<Family, const char*> families[] = {
      {Family::Random, "random"}, {Family::Layered, "layered"}, {Family::Grid, "grid"}};
  for (const auto& [family, name] : families) {
    for (const std::int64_t n : {50, 100, 200, 400, 800}) {
      const std::string suffix = std::string(name) + "/" + std::to_string(n);
      benchmark::RegisterBenchmark(("gpr/" + suffix).c_str(), BM_gpr, family, n)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("baseline/" + suffix).c_str(), BM_baseline, family, n)
          ->Unit(benchmark::kMillisecond);
    }
  }
  for (const bool traced : {false, true}) {
    benchmark::RegisterBenchmark(traced ? "memory/gpr_trace/random/400" : "memory/gpr/random/400",
                                 BM_memory, traced)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
