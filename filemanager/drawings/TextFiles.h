#pragma once
// Text files that people and older versions of the program write: UTF-8 when they are valid
// UTF-8 (a byte-order mark in front is dropped), otherwise in the ANSI code page.
#include <string>
#include <string_view>

namespace qeldesk {

// The text as UTF-8.
std::string DecodeUserText(std::string_view bytes);
// The whole file decoded; raises the platform's file errors.
std::string ReadUserTextFile(const std::string& path);

}  // namespace qeldesk
