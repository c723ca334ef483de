// What a reader operation gives back: its status, and on success its value.
#pragma once

#include "readerapi/status.h"

#include <optional>
#include <utility>

namespace readerapi {

template <class T> class Result {
public:
    Result(T value) : value_(std::move(value)) {} // NOLINT: a value is a success
    static Result failure(Status status) { return Result(FailureTag{}, status); }

    bool ok() const { return status_ == 0; }
    explicit operator bool() const { return ok(); }
    Status status() const { return status_; }
    // Only on success.
    const T& value() const { return *value_; }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return &*value_; }
    T valueOr(T fallback) const { return ok() ? *value_ : std::move(fallback); }

private:
    struct FailureTag {};
    // A failure is never status 0.
    Result(FailureTag, Status status) : status_(status == 0 ? Status{-1} : status) {}
    Status status_ = 0;
    std::optional<T> value_;
};

} // namespace readerapi
