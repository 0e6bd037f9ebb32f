#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Measuring one run of a benchmark variant in a child process of its own,
// so that the peak resident size the kernel reports for the child belongs to
// that run alone and nothing one run leaves behind (heap, caches) helps or
// hinders the next.

// What a run sends back to the parent: a plain record that crosses the pipe
// byte for byte.
struct RunResult
{
    double seconds = 0;        // wall time of the measured work
    std::int64_t messages = 0; // messages the run got
    std::int64_t octets = 0;   // message text received, stuffing included (0 when the run cannot tell)
    std::int64_t selected = 0; // messages a run that judges chose for deletion
    double judgeSeconds = 0;   // wall time of the judging, for a run that judges on its own
    char error[240] = {};      // empty when the run succeeded
};

// A run's result and the child's peak resident size.
struct Measured
{
    RunResult result;
    double peakMiB = 0;
};

void SetError(RunResult& result, const std::string& text);
// Seconds since start.
double Since(std::chrono::steady_clock::time_point start);
double Median(std::vector<double> values);

// Runs run in a forked child and waits for it. False, with a line on
// standard error that starts with program, when the child could not be run,
// failed, or reported an error in its result.
bool MeasureInChild(const std::function<RunResult()>& run, const char* program, Measured& measured);
