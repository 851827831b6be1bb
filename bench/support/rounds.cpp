/*
 * Times two workloads against each other and reduces the samples to a speed ratio with its spread.
 * Each batch becomes a rate, each round a ratio, and percentiles are read from the sorted ratios.
 * A negative rate marks failure and ends the comparison early with ok still false.
 */
#include "bench/support/rounds.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace lvx::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Items per second of one batch; negative when it failed.
double timed(const Batch& batch) {
  const auto start = Clock::now();
  const double items = batch();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (items < 0 || seconds <= 0) return -1;
  return items / seconds;
}

// The value below which a fraction q of the sorted values lie (linear
// between neighbours).
double percentile(const std::vector<double>& sorted, double q) {
  // Needs at least one value. With 30 values and q = 0.1, at is 2.9, so the result lies nine
  // tenths of the way from sorted[2] to sorted[3].
  const double at = q * static_cast<double>(sorted.size() - 1);
  const size_t low = static_cast<size_t>(std::floor(at));
  const size_t high = std::min(low + 1, sorted.size() - 1);
  return sorted[low] + (sorted[high] - sorted[low]) * (at - static_cast<double>(low));
}

// Sorts its own copy, leaving the caller's order alone.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return percentile(v, 0.5);
}

}  // namespace

Comparison compare(const Batch& ours, const Batch& peer, int rounds, int warmup) {
  Comparison c;
  for (int i = 0; i < warmup; ++i) {
    if (timed(ours) < 0 || timed(peer) < 0) return c;
  }
  std::vector<double> ratios, oursRates, peerRates;
  for (int round = 0; round < rounds; ++round) {
    // A B, then B A: each side goes first as often as the other.
    double a = 0, b = 0;
    if (round % 2 == 0) {
      a = timed(ours);
      b = timed(peer);
    } else {
      b = timed(peer);
      a = timed(ours);
    }
    // A rate of 0 is acceptable for ours but not for the peer, which is the divisor.
    if (a < 0 || b <= 0) return c;
    ratios.push_back(a / b);
    oursRates.push_back(a);
    peerRates.push_back(b);
  }
  if (ratios.empty()) return c;
  std::sort(ratios.begin(), ratios.end());
  c.ok = true;
  c.rounds = rounds;
  c.median = percentile(ratios, 0.5);
  c.p10 = percentile(ratios, 0.1);
  c.p90 = percentile(ratios, 0.9);
  // Taken separately per side, so their quotient can differ from the median ratio.
  c.oursRate = median(oursRates);
  c.peerRate = median(peerRates);
  return c;
}

std::string spread(const Comparison& c) {
  char text[160];
  std::snprintf(text, sizeof text, "median %.3f (10th percentile %.3f, 90th %.3f; %d rounds)", c.median,
                c.p10, c.p90, c.rounds);
  return text;
}

int repetitionsFor(const std::function<void()>& once, double seconds) {
  int n = 1;
  for (;;) {
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) once();
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    // Doubles n until a run fills a quarter of the target, with a cap for very cheap work. For 1
    // second at 5 ms a call, it stops at n = 64 (0.32 s) and returns about 200.
    if (took >= seconds / 4 || n >= (1 << 24)) {
      const double each = took / n;
      return std::max(1, static_cast<int>(seconds / std::max(each, 1e-9)));
    }
    n *= 2;
  }
}

}  // namespace lvx::bench
