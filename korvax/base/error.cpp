#include "korvax/base/error.h"

namespace korvax {

Error::Error(const ErrorKind& kind) : kind_(&kind), text_(kind.text) {}

Error Error::Message(std::string text) {
  Error e;
  e.text_ = std::move(text);
  return e;
}

Error Error::Wrap(std::string_view context, const Error& cause) {
  std::string text(context);
  text += ": ";
  text += cause.text_;
  return Formatted(std::move(text), cause);
}

Error Error::Formatted(std::string text, const Error& cause) {
  Error e;
  e.text_ = std::move(text);
  e.causes_.push_back(std::make_shared<const Error>(cause));
  return e;
}

Error Error::Join(const std::vector<Error>& errors) {
  Error e;
  for (const Error& err : errors) {
    if (!e.text_.empty() || !e.causes_.empty()) e.text_ += '\n';
    e.text_ += err.text_;
    e.causes_.push_back(std::make_shared<const Error>(err));
  }
  return e;
}

bool Is(const Error& err, const ErrorKind& kind) {
  if (err.kind_ == &kind) return true;
  for (const auto& cause : err.causes_) {
    if (Is(*cause, kind)) return true;
  }
  return false;
}

}  // namespace korvax
