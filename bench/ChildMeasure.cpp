/*
 * Helpers for benchmarks that run one measured piece of work in a forked child process.
 * MeasureInChild forks, and the child runs the callable and writes the raw bytes of its RunResult
 * into a pipe. The parent reads exactly that many bytes, then reaps the child with wait4 to get
 * its resource usage and turns ru_maxrss into MiB. WriteAll and ReadAll loop over partial
 * transfers. SetError, Since and Median fill a result's error text, time a run and summarise
 * repeated timings.
 */
#include "bench/ChildMeasure.h"

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Loops because write may accept fewer bytes than asked; gives false on an error or a zero-byte
// write, and does not retry after an interruption.
bool WriteAll(int fd, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Gets exactly size bytes or false, so a child that exits before writing its whole record shows up
// as a read of 0 here.
bool ReadAll(int fd, void* data, std::size_t size)
{
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

void SetError(RunResult& result, const std::string& text)
{
    // snprintf cuts text to the buffer size and always terminates it, so error stays a C string
    // after crossing the pipe.
    std::snprintf(result.error, sizeof result.error, "%s", text.c_str());
}

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // With an even count the two middle values are averaged: {4,1,3,2} sorts to {1,2,3,4}, middle
    // is 2, result (2+3)/2 = 2.5; {3,1,2} gives 2.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The result comes back through a pipe, the peak resident size from wait4.
bool MeasureInChild(const std::function<RunResult()>& run, const char* program, Measured& measured)
{
    int channel[2];
    if (::pipe(channel) != 0) {
        std::perror("pipe");
        return false;
    }
    // Flushes stdio first so output still buffered in the parent is not copied into the child and
    // written a second time.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return false;
    }
    if (child == 0) {
        ::close(channel[0]);
        const RunResult result = run();
        const bool written = WriteAll(channel[1], &result, sizeof result);
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    // The parent has already closed its write end, so ReadAll sees end of file instead of blocking
    // forever when the child dies without writing.
    const bool received = ReadAll(channel[0], &measured.result, sizeof measured.result);
    ::close(channel[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) {
        std::perror("wait4");
        return false;
    }
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: a measuring child failed (status %d)\n", program, status);
        return false;
    }
    // For example, 204800 KiB becomes 200 MiB.
    measured.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
    if (measured.result.error[0] != '\0') {
        std::fprintf(stderr, "%s: %s\n", program, measured.result.error);
        return false;
    }
    return true;
}
