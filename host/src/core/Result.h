#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace lumora {

// Why something did not work: a short code callers and tests may compare
// ("absent", "io", "refused", ...) and a text for the log or the page.
struct Error {
    QString code;
    QString text;
};

// The one result shape of the host: a value, or an Error. The bridge turns
// it into the page's answer in one place; internals return it instead of a
// bool plus a log line, an out-parameter or an optional that means failure.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<0>(state_); }
    T &value() & { return std::get<0>(state_); }
    T &&value() && { return std::get<0>(std::move(state_)); }
    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }
    // As std::expected: the value of a Result known to hold one.
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }

    const Error &error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), ok_(false) {}

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const Error &error() const { return error_; }

private:
    Error error_;
    bool ok_ = true;
};

inline Error fail(QString code, QString text) { return Error{std::move(code), std::move(text)}; }

}  // namespace lumora
