/*
 * Defines the abstract engine's virtual destructor in its own unit.
 */
#include "engine/VPNEngine.h"

VPNEngine::~VPNEngine() = default;
