// Library entry, descriptor table and the rules every processor shares:
// rates, silence in/silence out, bad input, large blocks, control clamping.
#include "host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace testhost;

namespace {

struct Expect {
	unsigned long id;
	const char* label;
	const char* name;
	unsigned long ports;
};

const Expect table[17] = {
	{9300, "plugin_channel_pre", "PRE", 3},
	{9399, "plugin_channel_eq", "K7W EQ", 20},
	{9380, "plugin_console_comp", "Comp", 19},
	{9304, "plugin_praxel_pre", "Input Stage", 8},
	{9305, "plugin_praxel_eq", "EQ", 11},
	{9381, "plugin_console_comp", "Comp", 19},
	{9336, "plugin_master_pre", "Input Stage", 8},
	{9337, "plugin_master_eq", "EQ", 9},
	{9382, "plugin_console_comp", "Comp", 19},
	{9339, "plugin_master_post", "Praxel Limiter", 11},
	{9396, "plugin_pan_amp_sum", "PAN", 8},
	{9385, "plugin_console_gate", "Gate", 23},
	{9398, "plugin_channel_qurn_eq", "8wF EQ", 23},
	{9390, "plugin_channel_qurn_comp", "Qurn Comp", 18},
	{9395, "plugin_channel_qurn_gate", "Qurn Gate", 16},
	{9388, "plugin_channel_denoise", "DeNoiser", 14},
	{9387, "plugin_channel_deess", "DeEsser", 19},
};

const unsigned long all_rates[] = {44100, 48000, 96000};

} // namespace

TEST (MiltraveEntry, DescriptorTableMatchesTheConsole)
{
	Library& lib = Library::get ();
	for (unsigned long i = 0; i < 17; ++i) {
		const LADSPA_Descriptor* d = lib.entry (i);
		ASSERT_NE (d, nullptr) << i;
		EXPECT_EQ (d->UniqueID, table[i].id);
		EXPECT_STREQ (d->Label, table[i].label);
		EXPECT_STREQ (d->Name, table[i].name);
		EXPECT_EQ (d->PortCount, table[i].ports);
		EXPECT_TRUE (LADSPA_IS_HARD_RT_CAPABLE (d->Properties));
		EXPECT_EQ (d->run_adding, nullptr);
		EXPECT_EQ (d->set_run_adding_gain, nullptr);
		EXPECT_EQ (d->ImplementationData, nullptr);
		EXPECT_TRUE (d->Maker && *d->Maker);
		EXPECT_TRUE (d->Copyright && *d->Copyright);
		EXPECT_GE (d->UniqueID, 9300u);
		EXPECT_LE (d->UniqueID, 9399u);

		// "miltrave12" marks all but the pre stage, the tape stages and the pan stage.
		const bool marked = !(d->UniqueID == 9300 || d->UniqueID == 9304 || d->UniqueID == 9336 || d->UniqueID == 9396);
		EXPECT_EQ (marked, std::strcmp (d->PortNames[0], "miltrave12") == 0) << d->Label;
		if (marked) {
			EXPECT_TRUE (LADSPA_IS_PORT_OUTPUT (d->PortDescriptors[0]) && LADSPA_IS_PORT_CONTROL (d->PortDescriptors[0]));
			EXPECT_EQ (d->PortRangeHints[0].HintDescriptor, 0);
		}
		// Audio ports come last: inputs, then outputs.
		const unsigned long n = d->PortCount;
		const unsigned long audio = d->UniqueID == 9300 ? 2 : 4;
		for (unsigned long p = n - audio; p < n; ++p) {
			EXPECT_TRUE (LADSPA_IS_PORT_AUDIO (d->PortDescriptors[p]));
			const bool input = p < n - audio / 2;
			EXPECT_EQ (input, bool (LADSPA_IS_PORT_INPUT (d->PortDescriptors[p])));
			EXPECT_STREQ (d->PortNames[p], input ? "input" : "output");
		}
		for (unsigned long p = 0; p < n - audio; ++p) {
			EXPECT_TRUE (LADSPA_IS_PORT_CONTROL (d->PortDescriptors[p]));
			const auto& h = d->PortRangeHints[p];
			if (LADSPA_IS_HINT_BOUNDED_BELOW (h.HintDescriptor) && LADSPA_IS_HINT_BOUNDED_ABOVE (h.HintDescriptor)) {
				EXPECT_LT (h.LowerBound, h.UpperBound) << d->Label << " " << d->PortNames[p];
			}
		}
	}
	EXPECT_EQ (lib.entry (17), nullptr);
	EXPECT_EQ (lib.entry (1000), nullptr);
	std::set<unsigned long> ids;
	for (auto& e : table) ids.insert (e.id);
	EXPECT_EQ (ids.size (), 17u);
}

TEST (MiltraveEntry, SilenceInGivesSilenceOutAtEveryRate)
{
	// No master input stage has run in this copy of the library, so the noise
	// table is empty and silence stays exactly silent.
	Library& lib = Library::untouched ();
	for (unsigned long rate : all_rates)
		for (const Expect& e : table) {
			if (e.id == 9336 || e.id == 9396 || e.id == 9300) continue; // the pre stage's bias is a DC offset
			Plugin p (lib, e.id, rate);
			// engage what has a presence switch
			for (unsigned long q = 0; q < p.descriptor ()->PortCount; ++q)
				if (std::strcmp (p.descriptor ()->PortNames[q], "hidden") == 0 && LADSPA_IS_PORT_INPUT (p.descriptor ()->PortDescriptors[q]))
					p.set (int (q), 1.0f);
			std::vector<float> zero (4096, 0.0f);
			auto y = p.process ({zero, zero});
			for (auto& ch : y)
				for (float v : ch) ASSERT_EQ (v, 0.0f) << e.label << " at " << rate;
		}
}

TEST (MiltraveEntry, NonFiniteInputNeverOutlivesItsBlock)
{
	for (unsigned long rate : all_rates)
		for (const Expect& e : table) {
			Plugin p (e.id, rate);
			for (unsigned long q = 0; q < p.descriptor ()->PortCount; ++q) {
				const auto pd = p.descriptor ()->PortDescriptors[q];
				const std::string name = p.descriptor ()->PortNames[q];
				if (LADSPA_IS_PORT_INPUT (pd) && LADSPA_IS_PORT_CONTROL (pd) && name.find ("Solo") == std::string::npos &&
				    LADSPA_IS_HINT_TOGGLED (p.descriptor ()->PortRangeHints[q].HintDescriptor))
					p.set (int (q), 1.0f); // everything engaged
			}
			if (e.id == 9396) p.set ("gain", 1.0f);
			const size_t block = 256;
			std::vector<float> x = sine (1000.0, double (rate), block * 40, 0.5);
			for (size_t i = 0; i < block; ++i) {
				x[block * 4 + i] = (i % 3 == 0) ? NAN : (i % 3 == 1 ? INFINITY : -INFINITY);
				x[block * 5 + i] = 1e-40f; // denormal
			}
			auto y = p.process ({x, x}, block);
			for (auto& ch : y)
				for (size_t i = block * 6; i < ch.size (); ++i)
					ASSERT_TRUE (std::isfinite (ch[i])) << e.label << " at " << rate << " sample " << i;
			// and the processor still passes signal afterwards
			EXPECT_GT (rms (y[0], block * 30, block * 40), 1e-3) << e.label << " at " << rate;
		}
}

// Every control input in turn goes to the ends of its range, then to NaN and the
// infinities (a block each), then back: the output stays finite throughout, at every
// rate (22.05 kHz too, where the top of some frequency ranges lies past Nyquist), and
// the processor passes signal again once the control is back. The de-esser once blew
// up for high in-range frequencies at 22.05 kHz and stayed NaN; the gate went NaN on
// infinite toggles.
TEST (MiltraveEntry, EveryControlAtItsLimitsOrNotFiniteLeavesTheOutputFinite)
{
	const unsigned long rates[] = {22050, 32000, 44100, 96000};
	const size_t block = 128;
	for (unsigned long rate : rates)
		for (const Expect& e : table) {
			Plugin p (e.id, rate);
			const LADSPA_Descriptor* d = p.descriptor ();
			std::vector<float> defaults (d->PortCount, 0.0f);
			for (unsigned long q = 0; q < d->PortCount; ++q) {
				const auto pd = d->PortDescriptors[q];
				if (!(LADSPA_IS_PORT_INPUT (pd) && LADSPA_IS_PORT_CONTROL (pd))) continue;
				defaults[q] = p.get (int (q));
				const std::string name = d->PortNames[q];
				if (name.find ("Solo") == std::string::npos && LADSPA_IS_HINT_TOGGLED (d->PortRangeHints[q].HintDescriptor))
					defaults[q] = 1.0f; // everything engaged
				p.set (int (q), defaults[q]);
			}
			if (e.id == 9396) p.set ("gain", defaults[p.port ("gain")] = 1.0f);
			const std::vector<float> x = sine (3000.0, double (rate), block * 4, 0.5);
			auto run = [&] (size_t blocks, const char* what, unsigned long q) {
				for (size_t b = 0; b < blocks; ++b) {
					std::vector<float> in (x.begin () + (b % 4) * block, x.begin () + (b % 4 + 1) * block);
					auto y = p.process ({in, in}, block);
					for (auto& ch : y)
						for (float v : ch)
							if (!std::isfinite (v))
								return ::testing::AssertionFailure () << e.label << " (" << e.id << ") at " << rate << ": "
								                                      << d->PortNames[q] << " " << what << " gave " << v;
				}
				return ::testing::AssertionSuccess ();
			};
			for (unsigned long q = 0; q < d->PortCount; ++q) {
				const auto pd = d->PortDescriptors[q];
				if (!(LADSPA_IS_PORT_INPUT (pd) && LADSPA_IS_PORT_CONTROL (pd))) continue;
				const auto& h = d->PortRangeHints[q];
				struct Step { const char* what; float value; size_t blocks; };
				std::vector<Step> steps;
				if (LADSPA_IS_HINT_BOUNDED_ABOVE (h.HintDescriptor)) steps.push_back ({"at its top", h.UpperBound, 32});
				if (LADSPA_IS_HINT_BOUNDED_BELOW (h.HintDescriptor)) steps.push_back ({"at its bottom", h.LowerBound, 32});
				steps.push_back ({"NaN", NAN, 1});
				steps.push_back ({"+inf", INFINITY, 1});
				steps.push_back ({"-inf", -INFINITY, 1});
				steps.push_back ({"back to its default", defaults[q], 4});
				for (const Step& st : steps) {
					p.set (int (q), st.value);
					ASSERT_TRUE (run (st.blocks, st.what, q));
				}
			}
			// and signal still passes
			auto y = p.process ({x, x}, block);
			EXPECT_GT (rms (y[0], 0, y[0].size ()), 1e-4) << e.label << " at " << rate;
		}
}

TEST (MiltraveEntry, BlocksLongerThanTheNoiseTableAreSafeAndContinuous)
{
	// A master stage fills the noise table, then every processor runs one
	// 20000-sample block; processors without per-block smoothing give the
	// same samples as with 256-sample blocks.
	{
		Plugin master (9336, 48000);
		std::vector<float> x (1024, 0.0f);
		master.process ({x, x});
	}
	for (const Expect& e : table) {
		const size_t n = 20000;
		auto x = sine (440.0, 48000.0, n, 0.3);
		Plugin big (e.id, 48000), small (e.id, 48000);
		for (Plugin* p : {&big, &small}) {
			if (e.id == 9396) p->set ("gain", 1.0f);
			for (unsigned long q = 0; q < p->descriptor ()->PortCount; ++q) {
				const auto pd = p->descriptor ()->PortDescriptors[q];
				if (LADSPA_IS_PORT_INPUT (pd) && LADSPA_IS_PORT_CONTROL (pd) &&
				    LADSPA_IS_HINT_TOGGLED (p->descriptor ()->PortRangeHints[q].HintDescriptor))
					p->set (int (q), 1.0f);
			}
		}
		auto a = big.process ({x, x}, n);
		auto b = small.process ({x, x}, 256);
		for (auto& ch : a)
			for (float v : ch) ASSERT_TRUE (std::isfinite (v)) << e.label;
		const bool block_independent = e.id == 9399 || e.id == 9305 || e.id == 9337 || e.id == 9339 || e.id == 9385 ||
		                               e.id == 9380 || e.id == 9381 || e.id == 9382 || e.id == 9300 || e.id == 9304;
		if (block_independent) {
			// noise entries are indexed by the sample's place in its block
			for (size_t i = 0; i < n; ++i) ASSERT_NEAR (a[0][i], b[0][i], 1e-5) << e.label << " sample " << i;
		}
	}
}

TEST (MiltraveEntry, ControlValuesOutsideThePortRangeAreClamped)
{
	struct Case { unsigned long id; const char* port; float outside; float clamped; };
	const Case cases[] = {
		{9396, "gain", 100.0f, 20.0f},
		{9396, "pan", -3.0f, 0.0f},
		{9399, "Hi Gain", 7.0f, 1.0f},
		{9305, "Hi Gain", 40.0f, 9.0f},
		{9380, "Threshold", -200.0f, -40.0f},
		{9385, "Depth", 500.0f, 60.0f},
		{9387, "Ess Depth", 100.0f, 12.0f},
		{9388, "Low Depth", -90.0f, -18.0f},
	};
	for (const Case& c : cases) {
		auto x = noise (24000, 7, 0.2);
		Plugin a (c.id, 48000), b (c.id, 48000);
		for (Plugin* p : {&a, &b}) {
			for (unsigned long q = 0; q < p->descriptor ()->PortCount; ++q) {
				const auto pd = p->descriptor ()->PortDescriptors[q];
				if (LADSPA_IS_PORT_INPUT (pd) && LADSPA_IS_PORT_CONTROL (pd) &&
				    LADSPA_IS_HINT_TOGGLED (p->descriptor ()->PortRangeHints[q].HintDescriptor))
					p->set (int (q), 1.0f);
			}
		}
		a.set (c.port, c.outside);
		b.set (c.port, c.clamped);
		if (c.id == 9396 && std::string (c.port) == "pan") {
			a.set ("gain", 1.0f);
			b.set ("gain", 1.0f);
		}
		auto ya = a.process ({x, x});
		auto yb = b.process ({x, x});
		for (size_t ch = 0; ch < ya.size (); ++ch)
			for (size_t i = 0; i < ya[ch].size (); ++i) ASSERT_EQ (ya[ch][i], yb[ch][i]) << c.id << " " << c.port;
	}
}

TEST (MiltraveEntry, RatesOutsideTheConsoleRangeBehaveAs44100)
{
	// All but the denoiser and the de-esser treat such rates as 44.1 kHz.
	for (unsigned long id : {9399ul, 9380ul, 9305ul, 9339ul, 9385ul, 9398ul})
		for (unsigned long odd : {22050ul, 250000ul}) {
			Plugin a (id, 44100), b (id, odd);
			for (Plugin* p : {&a, &b})
				for (unsigned long q = 0; q < p->descriptor ()->PortCount; ++q) {
					const auto pd = p->descriptor ()->PortDescriptors[q];
					if (LADSPA_IS_PORT_INPUT (pd) && LADSPA_IS_PORT_CONTROL (pd) &&
					    LADSPA_IS_HINT_TOGGLED (p->descriptor ()->PortRangeHints[q].HintDescriptor))
						p->set (int (q), 1.0f);
				}
			auto x = noise (8192, 3, 0.3);
			auto ya = a.process ({x, x}), yb = b.process ({x, x});
			for (size_t i = 0; i < x.size (); ++i) ASSERT_EQ (ya[0][i], yb[0][i]) << id << " at " << odd;
		}
}

// With the noise table empty (noise entries go by the sample's place in its
// block, so a filled table would tell the blocks apart).
TEST (MiltraveEntry, TinyAndOddBlocksGiveTheSameSamples)
{
	Library& lib = Library::untouched ();
	for (unsigned long id : {9399ul, 9305ul, 9337ul, 9339ul, 9385ul, 9380ul, 9300ul}) {
		auto x = sine (440.0, 48000.0, 6000, 0.3);
		std::vector<std::vector<float>> ref;
		for (size_t block : {256ul, 1ul, 37ul}) {
			Plugin p (lib, id, 48000);
			for (unsigned long q = 0; q < p.descriptor ()->PortCount; ++q) {
				const auto pd = p.descriptor ()->PortDescriptors[q];
				if (LADSPA_IS_PORT_INPUT (pd) && LADSPA_IS_PORT_CONTROL (pd) &&
				    LADSPA_IS_HINT_TOGGLED (p.descriptor ()->PortRangeHints[q].HintDescriptor))
					p.set (int (q), 1.0f);
			}
			auto y = p.process ({x, x}, block);
			if (ref.empty ())
				ref = y;
			else
				for (size_t i = 0; i < x.size (); ++i) ASSERT_EQ (y[0][i], ref[0][i]) << id << " block " << block << " sample " << i;
		}
	}
}
