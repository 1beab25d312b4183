/*
 * Defines the one change count all routes share, starting at 1.
 */
#include "velmor/process/process_state.h"

using namespace VELMOR;

std::atomic<uint64_t> ProcessState::_epoch (1);
