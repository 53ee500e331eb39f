// Timing shared by the benchmark programs. Each figure is the best of
// several runs: the fastest run is the one least disturbed by the rest of
// the machine, so it compares best between two ways of doing the same work.
#pragma once

#include <algorithm>
#include <chrono>

// Wall-clock seconds one call of `work` takes.
template <typename Work>
double Seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(end - start).count();
}

// The fastest of `runs` calls of `work`, in seconds (1e30 when runs <= 0).
template <typename Work>
double BestSeconds(int runs, Work&& work) {
  double best = 1e30;
  for (int r = 0; r < runs; ++r) best = std::min(best, Seconds(work));
  return best;
}

// As above, with `prepare` called untimed before each run (to restore the
// input that the work consumes or reorders).
template <typename Prepare, typename Work>
double BestSeconds(int runs, Prepare&& prepare, Work&& work) {
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    prepare();
    best = std::min(best, Seconds(work));
  }
  return best;
}

#include <cstdio>

// Records one figure for the table `make bench` prints at the end: a line
// "summary: <name> | <ratio> | <aim>" (aim 0: none given), which the
// Makefile collects from every program's output.
inline void BenchRecord(const char* name, double ratio, double aim = 0) {
  if (aim > 0)
    std::printf("summary: %s | %.2f | %.2f\n", name, ratio, aim);
  else
    std::printf("summary: %s | %.2f | -\n", name, ratio);
}
