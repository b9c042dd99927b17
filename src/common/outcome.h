#pragma once
// The one way a function says that it failed and why. A Result cannot be read backwards (an
// empty reason meaning success) and cannot be dropped unseen: the compiler warns when a caller
// ignores one.
//
//     Result<> save(...)        { if (!ok) return Failure{reason}; return {}; }
//     Result<int> count(...)    { return 42; }
//     if (const Result<> saved = save(...); !saved) show(saved.reason());

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace kvizbor {

// Why something failed, in words for the person who must act on it.
struct Failure {
    QString reason;
};

template <typename T = void> class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Failure failure) : state_(std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T& value() const& { return std::get<0>(state_); }
    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    // Only when not ok().
    const QString& reason() const { return std::get<1>(state_).reason; }

private:
    std::variant<T, Failure> state_;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default; // success
    Result(Failure failure) : reason_(std::move(failure.reason)) {}

    bool ok() const { return !reason_.has_value(); }
    explicit operator bool() const { return ok(); }

    // Only when not ok().
    const QString& reason() const { return *reason_; }

private:
    std::optional<QString> reason_;
};

} // namespace kvizbor
