#pragma once
// The outside converter libraries beside ravlin. vornap turns PDF files into enhanced
// metafiles for the quick view and the PDF conversion; it is optional, and without it a PDF shows
// an empty view. Libraries load by absolute path only, never through the search order, and
// take their strings as UTF-16.
#include <memory>
#include <string>

namespace ravlin {

struct TCloseLibrary {
    void operator()(void* AHandle) const;
};
using TLibraryHandle = std::unique_ptr<void, TCloseLibrary>;

// The library at the absolute path APath; null for any other path or one that does not load.
TLibraryHandle OpenOutsideLibrary(const std::string& APath);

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
