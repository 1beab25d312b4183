// Signal distribution histogram GUI and its scale and read-out functions.
#pragma once

#include <cstddef>
#include <cstdint>

float sdh_bin_value(int32_t k);
float sdh_signed_log(float v);
void sdh_format_count(char* out, size_t n, int32_t count);
void sdh_format_duration(char* out, size_t n, float seconds);
// A statistic read-out, "%.3f", where a value that rounds to zero reads
// 0.000 whatever its sign.
void sdh_format_statistic(char* out, size_t n, double value);

struct nelkit_widget;
// For tests: the histogram's drawing area.
nelkit_widget* sdh_display(void* ui);
