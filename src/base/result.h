// Result: what an operation outside the dialogue gives back, its value or the error that
// stopped it. One error type serves everywhere: a message that names the file or the input and
// the cause, ready to be shown as it is. Result<void> is an operation that gives nothing back.
// Nothing that returns a Result throws for the failures it reports.
//
// The accessors give references into a Result that is an lvalue only. On a temporary, value(),
// operator* and error() give the value or the error itself, moved out, so that
// `for (const auto& x : *read())` and `const auto& v = *read()` hold what they read; operator->
// is deleted there, since `for (x : read()->member)` would refer into the temporary (write
// `read().value().member`, or keep the Result in a variable).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace krsx {

struct Error {
  std::string message;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : held_(std::move(value)) {}
  Result(Error error) : held_(std::move(error)) {}

  bool ok() const { return held_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(held_); }
  const T& value() const& { return std::get<0>(held_); }
  T value() && { return std::get<0>(std::move(held_)); }
  void value() const&& = delete;
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T operator*() && { return std::move(*this).value(); }
  void operator*() const&& = delete;
  T* operator->() & { return &value(); }
  const T* operator->() const& { return &value(); }
  T* operator->() && = delete;
  const T* operator->() const&& = delete;

  const Error& error() const& { return std::get<1>(held_); }
  Error error() && { return std::get<1>(std::move(held_)); }
  void error() const&& = delete;
  // The error's message; empty when the operation succeeded.
  std::string message() const { return ok() ? std::string() : error().message; }

 private:
  std::variant<T, Error> held_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Error& error() const& { return error_; }
  Error error() && { return std::move(error_); }
  void error() const&& = delete;
  std::string message() const { return error_.message; }

 private:
  Error error_;
  bool ok_ = true;
};

}  // namespace krsx
