// Errors are values: a fixed kind with its text, a formatted message and the
// wrapped causes, so callers can test for a kind through any context prefix.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvax {

// One fixed error value. Kinds are compared by address: declare each one
// once, as a static object.
struct ErrorKind {
  const char* text;
};

class Error {
 public:
  // An error that is exactly `kind` (its text is the kind's text).
  explicit Error(const ErrorKind& kind);
  // A plain message without a kind.
  static Error Message(std::string text);
  // "context: cause", still identifiable as every kind the cause carries.
  static Error Wrap(std::string_view context, const Error& cause);
  // A fully formatted text that wraps `cause` (for formats where the cause's
  // text is not at the end, e.g. "%w: mediaType=%d").
  static Error Formatted(std::string text, const Error& cause);
  // The texts of all errors joined by line feeds; identifies as each kind.
  static Error Join(const std::vector<Error>& errors);

  const std::string& Text() const { return text_; }
  friend bool Is(const Error& err, const ErrorKind& kind);

 private:
  Error() = default;
  const ErrorKind* kind_ = nullptr;
  std::string text_;
  std::vector<std::shared_ptr<const Error>> causes_;
};

bool Is(const Error& err, const ErrorKind& kind);

// Success is an empty optional.
using Status = std::optional<Error>;

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> Fail(const Error& err) { return std::unexpected<Error>(err); }

}  // namespace korvax
