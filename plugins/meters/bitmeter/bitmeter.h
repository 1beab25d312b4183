// The bit meter GUI: which bits of the float samples are in use, the
// magnitudes reached in powers of two, and the counts of zero, NaN,
// infinite and denormal samples the DSP reports.
#pragma once

#include "toolkit/nelkit.h"

#include <cstddef>
#include <cstdint>

extern const nelkit_unit bitmeter_unit;

// Read-out of a sample count: "9999", "10.0K", "100K", "10.00M", "1000M".
void bitmeter_count_text(int32_t count, char* out, size_t size);
// Read-out of the time window of n samples at `rate`.
void bitmeter_time_text(uint64_t n, float rate, char* out, size_t size);

// For tests: the drawing area and the Freeze button.
nelkit_widget* bitmeter_display(void* ui);
nelkit_checkbutton* bitmeter_freeze_button(void* ui);
// Read-outs: 0 NaN, 1 infinity, 2 denormal counts, 3 time window,
// 4 smallest and 5 largest sample.
nelkit_label* bitmeter_value_label(void* ui, int index);
