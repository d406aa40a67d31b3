/*
 * Gives the abstract exclusion group its virtual destructor, defined out of line.
 */
#include "exclusion/ExclusionGroup.h"

ExclusionGroup::~ExclusionGroup() = default;
