// The console processors' shelves set at the lowest frequency their controls
// offer, at full boost or cut, sound the same at every rate a host runs them
// at: sines well below the corner, at 20 Hz and at 1 kHz give the gain they
// give at 48 kHz.
#include "host.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace testhost;

namespace {

struct Setting {
	const char* what;
	unsigned long id;
	std::vector<std::pair<const char*, float>> ports;
};

double gain_with (const Setting& s, unsigned long rate, double f)
{
	Plugin p (s.id, rate);
	for (const auto& port : s.ports) p.set (port.first, port.second);
	// a second to settle: the compressors' release and the smoothed controls
	return gain_at (p, f, 0, 1.0, 0.4);
}

} // namespace

TEST (ShelvesAtEveryRate, ConsoleProcessorsSoundAsAt48kHz)
{
	const std::vector<Setting> settings = {
		{"console EQ low shelf, lowest, boost", 9399, {{"EQ Enable", 1}, {"Lo Freq", 0}, {"Lo Gain", 1}}},
		{"console EQ low shelf, lowest, cut", 9399, {{"EQ Enable", 1}, {"Lo Freq", 0}, {"Lo Gain", 0}}},
		{"bus EQ low shelf, boost", 9305, {{"Enable", 1}, {"Lo Gain", 9}}},
		{"bus EQ low shelf, cut", 9305, {{"Enable", 1}, {"Lo Gain", -9}}},
		{"bus EQ high shelf, cut", 9305, {{"Enable", 1}, {"Hi Gain", -9}}},
		{"master EQ low shelf, boost", 9337, {{"Enable", 1}, {"Lo Gain", 6}}},
		{"master EQ low shelf, cut", 9337, {{"Enable", 1}, {"Lo Gain", -6}}},
		{"bus input stage, colour 2", 9304, {{"Tape Color", 2}, {"Tape Drive", -40}}},
		// the side chain's emphasis shelf at its lowest setting: its zero term
		// sits near 55 Hz, and how much the compressor works on each tone
		// follows the shelf
		{"channel compressor, side chain at 100 Hz", 9380,
		 {{"Compressor Enable", 1}, {"Mode", 1}, {"Ratio", 4}, {"Threshold", -40}, {"SC Filter Freq", 100}}},
		{"master compressor, side chain at 100 Hz", 9382,
		 {{"Compressor Enable", 1}, {"Ratio", 4}, {"Threshold", -20}, {"SC Filter Freq", 100}}},
	};
	for (const Setting& s : settings)
		for (double probe : {10.0, 20.0, 60.0, 1000.0}) {
			const double at48 = gain_with (s, 48000, probe);
			for (unsigned long rate : {44100ul, 96000ul, 176400ul, 192000ul})
				EXPECT_NEAR (gain_with (s, rate, probe), at48, 0.2) << s.what << ", " << probe << " Hz at " << rate << " Hz";
		}
}
