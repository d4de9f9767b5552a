// `mirnovet --batch`: every disk of a stack catalogued in turn, without a
// screen or a key, into the catalogue file or standard output.
#pragma once

#include <cstdio>

#include "batch/batch_options.h"

namespace mirnovet {

inline constexpr int kBatchAllRead = 0;
inline constexpr int kBatchSomethingNotRead = 1;
inline constexpr int kBatchCannotStart = 2;  // a usage error, a missing disk, no catalogue

// Runs the batch of `options`; problems and the summary go to `error`,
// whose descriptor tells whether it is a terminal. Returns the exit status.
int RunBatch(const BatchOptions& options, std::FILE* error);

// The whole program's batch entry: the arguments after --batch.
int BatchMain(const std::vector<std::string>& arguments);

}  // namespace mirnovet
