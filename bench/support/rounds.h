#pragma once
// Compares the player's side of a benchmark with its peer on a machine
// whose speed drifts: both are timed in alternating rounds (A B, B A, A B,
// ...), each sample a short batch of work, after a warm-up of each. Every
// round gives one ratio from two samples taken next to each other in time,
// so a slow moment slows both; the median of the rounds' ratios and its
// 10th and 90th percentiles are the figure and its spread.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace lvx::bench {

// One batch of work: does it and returns how many items it did (frames,
// pixels, opens), or a negative number when it failed.
using Batch = std::function<double()>;

struct Comparison {
  bool ok = false;
  int rounds = 0;
  double median = 0, p10 = 0, p90 = 0;  // of the per-round speed ratios ours / peer
  double oursRate = 0, peerRate = 0;    // median items per second of each side
};

// Runs `warmup` batches of each side, then `rounds` rounds. The ratio of a
// round is ours's items per second over the peer's.
Comparison compare(const Batch& ours, const Batch& peer, int rounds, int warmup = 2);

// "median 0.987 (10th percentile 0.962, 90th 1.004; 40 rounds)".
std::string spread(const Comparison& c);

// How many repetitions of `once` make a batch of about `seconds`.
int repetitionsFor(const std::function<void()>& once, double seconds);

}  // namespace lvx::bench
