#pragma once
// The text shown to a user for an exception caught at the edge of a command
// (a window handler, the batch tool's main). The program's own errors carry
// their message; memory exhaustion and file-system failures of the standard
// library are put in the program's words, so that no library text such as
// "std::bad_alloc" reaches the user.

#include <exception>
#include <string>

namespace stratovel {

// For std::current_exception() inside a catch block; never throws.
std::string UserMessage(const std::exception_ptr& error) noexcept;

}  // namespace stratovel
