#pragma once
// The outside converter library mirtane as the conversion exports bind it: loaded on first use
// from ravlin's own folder, its functions looked up one by one as a conversion first needs them.
#include <string>

namespace ravlin {

// libmirtane.so in ravlin's own folder.
std::string DefaultConverterLibrary();
// Binds the library at APath in place of the one bound so far (an absolute path; any other path,
// or a library that does not load, leaves none bound). For hosts that keep it elsewhere.
void LoadConverterLibrary(const std::string& APath);

}  // namespace ravlin
