// Start-up and first calls: what an app pays once, from the JVM and V8
// starting to the first call of each member answered, each stage next to its
// floor where one exists.
//
// A start-up happens once per process, so each sample is a process of its
// own: ti-bench runs itself with --start-up-sample=<n> a few times before its
// own start (not under --smoke), and its own start is one more sample.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace bench {

using Sample = std::map<std::string, double>;

// Starts the process and the Runtime, bootstraps and requires the module and
// installs the floors, timing each stage into `sample`; `index` decides which
// side of a pair goes first (the first pays what is cold in the JVM and V8
// for both). Leaves `world` set up. False, with the reason reported, on
// failure.
bool startUp(bool checkJni, int index, Sample* sample);

// Runs `count` samples in processes of their own (this executable with
// --start-up-sample) and adds what they measured to `samples`.
void sampleInChildren(int count, bool checkJni, std::vector<Sample>* samples);

// Prints `sample` for the parent that runs this process.
void printSample(const Sample& sample);

// The start-up figures, medians over `samples`.
void registerStartUp(const std::vector<Sample>& samples);

}  // namespace bench
