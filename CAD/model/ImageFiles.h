#pragma once
// Where the picture of an image definition comes from: a web address or a file found beside
// the drawing or in the search folders.
#include <span>
#include <string>
#include <string_view>

namespace ravlin {

// "http://", "https://" or "www." at the start, in any letter case.
bool IsWebAddress(std::string_view text);

// The regular file a drawing's picture name stands for: the name as written (a relative one
// taken from the drawing's folder, a Windows one mapped onto this file system), else its bare
// file name in the drawing's folder and then in each search folder. Letter case is matched
// loosely, as the drawing's own system would. Never the process's current folder; empty when
// there is no such file.
std::string FindImageFile(std::string_view fileName, std::string_view drawingFolder,
                          std::span<const std::string> searchFolders);

}  // namespace ravlin
