// Result: what an operation outside the dialogue gives back, its value or the error that
// stopped it. One error type serves everywhere: a message that names the file or the input and
// the cause, ready to be shown as it is. Result<void> is an operation that gives nothing back.
// Nothing that returns a Result throws for the failures it reports.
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

  T& value() { return std::get<0>(held_); }
  const T& value() const { return std::get<0>(held_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(held_); }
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
  const Error& error() const { return error_; }
  std::string message() const { return error_.message; }

 private:
  Error error_;
  bool ok_ = true;
};

}  // namespace krsx
