/*
 * Defines the abstract engine's virtual destructor out of line.
 */
#include "VPNEngine.h"

VPNEngine::~VPNEngine() = default;
