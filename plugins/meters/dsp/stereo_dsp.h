// Stereo and analysis meters' DSP: goniometer (shares a sample ring with
// its GUI through instance-access), phase wheel and stereo scope (raw
// stereo blocks to the GUI), signal distribution histogram, bit meter and
// surround meter.
#pragma once

#include "dsp/plugin.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace meters {

// The sample ring the goniometer DSP fills and its GUI drains (single
// producer, single consumer). The indices are atomics: the GUI's reads of
// write_index and the DSP's of read_index cross threads.
struct SampleRingBuffer {
	float* left;
	float* right;
	std::atomic<uint64_t> read_index;  // written only by the GUI
	std::atomic<uint64_t> write_index; // written only by the DSP
	uint64_t length;                   // frames; 0 means no ring
};
static_assert(offsetof(SampleRingBuffer, read_index) == 16, "ring layout");
static_assert(offsetof(SampleRingBuffer, write_index) == 24, "ring layout");
static_assert(offsetof(SampleRingBuffer, length) == 32, "ring layout");

// The goniometer DSP instance as its GUI reads it, at fixed byte offsets.
// A magic word and a version (bytes 56 and 60, which the GUI side's layout
// leaves to the DSP) let the GUI check that the handle really is one.
struct GonioDspInstance {
	SampleRingBuffer* ring;        // 0
	uint8_t ui_active;             // 8
	uint8_t overflow;              // 9
	uint8_t auto_gain;             // 10
	uint8_t oversample;            // 11
	uint8_t draw_lines;            // 12
	uint8_t persistency;           // 13
	uint8_t show_settings;         // 14
	uint8_t pad0;
	int32_t oversampling_factor;   // 16
	float line_width;              // 20
	float point_size;              // 24
	float persistence;             // 28
	float fps;                     // 32
	float inflate;                 // 36
	float attack;                  // 40
	float decay;                   // 44
	float target_zoom;             // 48
	float rms_peak;                // 52
	uint32_t magic;                // 56
	uint32_t version;              // 60
	uint8_t reserved[48];          // 64
	double sample_rate;            // 112
	uint32_t pad1;                 // 120
	uint32_t samples_per_update;   // 124
	uint8_t reserved2[16];         // 128
	uint64_t gui_slot;             // 144
};
static_assert(offsetof(GonioDspInstance, ui_active) == 8, "goniometer layout");
static_assert(offsetof(GonioDspInstance, oversampling_factor) == 16, "goniometer layout");
static_assert(offsetof(GonioDspInstance, rms_peak) == 52, "goniometer layout");
static_assert(offsetof(GonioDspInstance, sample_rate) == 112, "goniometer layout");
static_assert(offsetof(GonioDspInstance, samples_per_update) == 124, "goniometer layout");
static_assert(offsetof(GonioDspInstance, gui_slot) == 144, "goniometer layout");

constexpr uint32_t kGonioMagic = 0x676f6e69; // "goni"
constexpr uint32_t kGonioVersion = 1;

std::vector<PluginInfo> stereo_plugins(const std::string& base, const std::string& gui);
// The goniometer's own descriptor: its LV2 handle is the GonioDspInstance.
const LV2_Descriptor* goniometer_descriptor(const std::string& uri);

} // namespace meters
