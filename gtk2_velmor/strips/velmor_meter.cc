/*
 * Defines the single static signal object that all users of VelmorMeter share.
 */
#include "strips/velmor_meter.h"

ZELT::Signal<void ()> VelmorMeter::ResetAllPeakDisplays;
