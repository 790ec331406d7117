#pragma once
// mergo's work: join the split package its own program file heads into one file in a private
// temporary folder, run that file, wait for it and move it to the user's trash. Every check
// comes before anything is written; after a failed one nothing is run.
#include <cstddef>
#include <functional>
#include <string>

#include "companions/joiner/SplitPackage.h"

namespace joiner {

constexpr size_t kCopyBufferSize = 32768;

// The first part file 1 .. N-1 that is not an existing regular file (a folder counts as
// missing); "" when all exist or N <= 1.
std::string FindMissingPart(const std::string& firstFile, int32_t n);

// Called with the length of every chunk copied.
using TChunkObserver = std::function<void(size_t)>;

// Copies payload 0 of the open first file `firstFd` and parts 1 .. N-1 whole into `target`,
// which is created exclusively and executable by its owner only. A read that returns fewer bytes
// than the plan expects stops the join: `problem` is set and the target removed.
bool JoinParts(int firstFd, const std::string& firstFile, const TSplitPlan& plan,
               const std::string& target, std::string& problem, const TChunkObserver& onChunk = {});

// Runs `path` with itself as its only argument, in the current folder and environment, and waits
// for it without a time limit; false when it could not be started.
bool RunAndWait(const std::string& path);

using TWarning = std::function<void(const std::string&)>;

// The whole run for the first file `ownFile`: check, join, run, wait, trash. Problems go to
// `warn`; nothing is created before the checks pass.
void RunSplitPackage(const std::string& ownFile, const TWarning& warn);

// The warning as a line on standard error and, with a display, in a dialog of the desktop's
// dialog program when one is installed (zenity, kdialog or xmessage); mergo links no toolkit.
void ShowWarning(const std::string& text);

}  // namespace joiner
