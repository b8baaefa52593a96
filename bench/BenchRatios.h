// What every benchmark program shares: a reporter that keeps the median time
// of each benchmark in the run (the "median" aggregate under repetitions,
// also with --benchmark_report_aggregates_only=true, else the median of the
// runs it saw), and the plain baseline that reads a file as dd does, with
// read() into page-aligned memory.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace BenchRatios {

// The median of v; NaN when empty.
inline double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = key(run);
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate) {
                Median& aggregate = aggregates_[name][run.aggregate_name];
                aggregate.seconds = seconds;
                for (const auto& c : run.counters)
                    aggregate.counters[c.first] = c.second.value;
                if (run.aggregate_name == "median")
                    medians_[name] = aggregate;
            } else if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                samples_[name].push_back(seconds);
                for (const auto& c : run.counters)
                    counterSamples_[name][c.first].push_back(c.second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    bool has(const std::string& name) const { return medians_.count(name) != 0 || samples_.count(name) != 0; }

    // Median seconds per iteration; NaN when the benchmark did not run.
    double seconds(const std::string& name) const
    {
        auto m = medians_.find(name);
        if (m != medians_.end())
            return m->second.seconds;
        auto s = samples_.find(name);
        return s == samples_.end() ? NAN : median(s->second);
    }

    // Median of a user counter; NaN when absent.
    double counter(const std::string& name, const std::string& counterName) const
    {
        auto m = medians_.find(name);
        if (m != medians_.end()) {
            auto c = m->second.counters.find(counterName);
            return c == m->second.counters.end() ? NAN : c->second;
        }
        auto s = counterSamples_.find(name);
        if (s == counterSamples_.end())
            return NAN;
        auto c = s->second.find(counterName);
        return c == s->second.end() ? NAN : median(c->second);
    }

    // A user counter of one aggregate over the repetitions ("min", "max" when
    // the benchmark computes them); NaN when absent.
    double aggregateCounter(const std::string& name, const std::string& aggregate,
                            const std::string& counterName) const
    {
        auto a = aggregates_.find(name);
        if (a == aggregates_.end())
            return NAN;
        auto m = a->second.find(aggregate);
        if (m == a->second.end())
            return NAN;
        auto c = m->second.counters.find(counterName);
        return c == m->second.counters.end() ? NAN : c->second;
    }

    // Prints "label: a / b = ratio" from the medians, when both ran.
    bool printRatio(const char* label, const std::string& a, const std::string& b,
                    const char* goal = "") const
    {
        const double x = seconds(a), y = seconds(b);
        if (std::isnan(x) || std::isnan(y) || y <= 0)
            return false;
        std::printf("%s: %s / %s = %.2f%s\n", label, a.c_str(), b.c_str(), x / y, goal);
        return true;
    }

    // The name as given to BENCHMARK with its arguments, without the time
    // type and repetition suffixes.
    static std::string key(const Run& run)
    {
        return run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
    }

private:
    struct Median {
        double seconds = NAN;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Median> medians_;
    std::map<std::string, std::map<std::string, Median>> aggregates_;
    std::map<std::string, std::vector<double>> samples_;
    std::map<std::string, std::map<std::string, std::vector<double>>> counterSamples_;
};

// A buffer that starts on a page, as dd's.
class PageBuffer {
public:
    explicit PageBuffer(std::size_t size) : size_(size)
    {
        if (::posix_memalign(&data_, 4096, size == 0 ? 1 : size) != 0)
            std::abort();
    }
    ~PageBuffer() { std::free(data_); }
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    unsigned char* data() const { return static_cast<unsigned char*>(data_); }
    std::size_t size() const { return size_; }

private:
    void* data_;
    std::size_t size_;
};

// dd's loop: read() of the whole file into buffer; the bytes read.
inline unsigned long long readFile(const std::string& path, const PageBuffer& buffer)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return 0;
    unsigned long long got = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
        got += static_cast<unsigned long long>(n);
    ::close(fd);
    return got;
}

// The benchmark that reads the file as dd does, bufferSize bytes at a time.
inline void readBaseline(benchmark::State& state, const std::string& path, unsigned long long bytes,
                         std::size_t bufferSize)
{
    PageBuffer buffer(bufferSize);
    for (auto _ : state)
        if (readFile(path, buffer) != bytes)
            state.SkipWithError("short read");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Runs the benchmarks the command line selects, then print (the reporter)
// to give the ratios: a benchmark program's main.
template <typename Print>
int runAndPrint(int argc, char** argv, Print print)
{
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print(reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace BenchRatios
