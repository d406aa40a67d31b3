/*
 * Builds the done state, which holds no data; create() always succeeds and every instance compares
 * equal.
 */
#include "models/ReviewStateModelDone.h"

std::optional<ReviewStateModelDone> ReviewStateModelDone::create()
{
    return ReviewStateModelDone();
}
