#pragma once
// PDF files shown in the quick view: the outside converter vornap turns them into enhanced
// metafiles. It is optional; without it a PDF shows an empty view.
#include <string>

namespace ravlin {

// The folder ravlin's own code was loaded from (the test program's when linked statically).
std::string LibraryFolder();
// A folder of this process alone for the metafiles made from PDFs, made on first use; empty
// when none could be made.
std::string PrivateTempFolder();
// Converts with the SavePDFtoFile of the library at the absolute path ALibrary. A missing
// library or function, or a failed conversion, answers false and leaves no metafile.
bool SavePdfToEmf(const std::string& ALibrary, const std::string& APdf, const std::string& AEmf,
                  int AMode);

}  // namespace ravlin
