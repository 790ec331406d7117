#pragma once
// A folder of our own under the temporary folder, made with mkdtemp (mode 0700), so the files
// put into it cannot be raced by another user through a guessed name.
#include <string>

namespace platform {

// $TMPDIR (when absolute) or /tmp, then "/<prefix>-XXXXXX" made unique; "" when it cannot be
// made.
std::string MakePrivateTemporaryFolder(const std::string& prefix);

}  // namespace platform
