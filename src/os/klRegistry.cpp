/*
 * Defines the out-of-line virtual destructor of the IRegistry interface.
 */
#include "klRegistry.h"

IRegistry::~IRegistry() = default;
