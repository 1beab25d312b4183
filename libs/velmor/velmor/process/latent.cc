/*
 * Defines the latency switch and its signal, shared by every Latent.
 */
#include "velmor/process/latent.h"

using namespace VELMOR;

ZELT::Signal<void ()> Latent::DisableSwitchChanged;

std::atomic<bool> Latent::_zero_latency (false);
