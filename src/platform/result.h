#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <variant>

namespace kor57 {

// Why something failed: a status code (the meter's and the link's codes keep their numbers;
// 0 where no code applies) and the message a user reads.
struct Failure {
    int code = 0;
    QString message;

    bool operator==(const Failure&) const = default;
};

// Wraps a failure so that it converts to any Result, as std::unexpected does.
struct Unexpected {
    Failure failure;
};

inline Unexpected Fail(QString message, int code = 0) {
    return Unexpected{Failure{code, std::move(message)}};
}

inline Unexpected Fail(Failure failure) {
    return Unexpected{std::move(failure)};
}

// A value or the failure that kept it from being made. Shaped like std::expected<T, Failure>
// (has_value, value, error, operator*, value_or), so that it can give way to it once every
// compiler the project builds with has it.
template <typename T> class [[nodiscard]] Result {
public:
    using value_type = T;

    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Unexpected failure) : state_(std::in_place_index<1>, std::move(failure.failure)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    template <typename U> T value_or(U&& other) const& {
        return has_value() ? value() : T(std::forward<U>(other));
    }

    const Failure& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Failure> state_;
};

// Success with nothing to hand back, or the failure.
template <> class [[nodiscard]] Result<void> {
public:
    using value_type = void;

    Result() = default;
    Result(Unexpected failure) : failure_(std::move(failure.failure)) {}

    bool has_value() const { return !failure_.has_value(); }
    explicit operator bool() const { return has_value(); }
    void value() const {}

    const Failure& error() const { return *failure_; }

private:
    std::optional<Failure> failure_;
};

} // namespace kor57
