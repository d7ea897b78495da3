// Summaries for the tests' and benchmarks' measurements.
#pragma once

#include <vector>

namespace vorlan::test {

// The median and the largest of a list of values (0 when it is empty).
double Median(std::vector<double> values);
double Largest(const std::vector<double>& values);

// The CPU time this process has used so far, user and system, in seconds.
double ProcessCpuSeconds();

// The CPU time the calling thread has used so far, as the scheduler counts
// it (the current slice included), in seconds.
double ThreadCpuSeconds();

}  // namespace vorlan::test
