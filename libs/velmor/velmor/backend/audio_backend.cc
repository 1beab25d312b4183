/*
 * Names the standard devices and, for separate input and output devices, intersects the two
 * single-device queries, keeping the input's order.
 */
#include "velmor/backend/audio_backend.h"

using namespace VELMOR;

std::string
AudioBackend::get_standard_device_name (StandardDeviceName n)
{
	switch (n) {
	case DeviceNone: return "None";
	case DeviceDefault: return "Default";
	}
	// Any other value ends up here as an empty name.
	return std::string ();
}

std::vector<float>
AudioBackend::available_sample_rates2 (std::string const& input_device, std::string const& output_device) const
{
	/* rates both devices offer */
	std::vector<float> in = available_sample_rates (input_device);
	std::vector<float> out = available_sample_rates (output_device);
	std::vector<float> r;
	for (float f : in) {
		for (float g : out) {
			// Exact float compare: {44100, 48000} against {48000, 96000} gives {48000}.
			if (f == g) r.push_back (f);
		}
	}
	return r;
}

std::vector<uint32_t>
AudioBackend::available_buffer_sizes2 (std::string const& input_device, std::string const& output_device) const
{
	std::vector<uint32_t> in = available_buffer_sizes (input_device);
	std::vector<uint32_t> out = available_buffer_sizes (output_device);
	std::vector<uint32_t> r;
	for (uint32_t f : in) {
		for (uint32_t g : out) {
			// A repeated size is pushed once per matching pair; with no common size the result
			// stays empty.
			if (f == g) r.push_back (f);
		}
	}
	return r;
}
