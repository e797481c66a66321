/*
 * Rethrows the given exception and picks the user's text by the type of the first handler that
 * matches.
 */
#include "common/user_message.h"

#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include "common/file_error.h"

namespace stratovel {

std::string UserMessage(const std::exception_ptr& error) noexcept {
  try {
    // Building a text can itself run out of memory, so the outer try catches what these handlers
    // throw. The error must not be null, as rethrow_exception requires.
    try {
      std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
      return "Not enough memory for this operation.";
    } catch (const std::length_error&) {
      return "Not enough memory for this operation (a size is too large).";
    } catch (const std::filesystem::filesystem_error& e) {
      // filesystem_error derives from system_error, so its handler has to stand before that one,
      // or the path would be lost.
      std::string text = FileErrorReason(e.code().value());
      if (!e.path1().empty()) text += ": \"" + e.path1().string() + "\"";
      return text;
    } catch (const std::system_error& e) {
      return "System error: " + e.code().message();
    } catch (const std::out_of_range&) {
      return "Internal error: an index is out of range.";
    } catch (const std::exception& e) {
      // The program's own errors, all with texts of its own.
      return e.what();
    } catch (...) {
      return "Unknown error.";
    }
  } catch (...) {
    return "Not enough memory for this operation.";
  }
}

}  // namespace stratovel
