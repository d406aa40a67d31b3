#pragma once

#include <optional>

// The review prompt has been answered and is never shown again.
class ReviewStateModelDone {
public:
    static std::optional<ReviewStateModelDone> create();

    bool operator==(const ReviewStateModelDone&) const { return true; }
    bool operator!=(const ReviewStateModelDone&) const { return false; }

private:
    ReviewStateModelDone() = default;
};
