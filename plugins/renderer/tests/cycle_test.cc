// The fixed-block cycle: any host cycle length gives the same output, one
// block plus the renderer's latency late, and metadata lands on its sample.
#include "signals.h"
#include "zephal_host.h"

#include <gtest/gtest.h>

using namespace zephal_test;

namespace {

const double RATE = 48000.0;

// Three objects moving on a schedule of absolute sample times (with and
// without ramps), a bed channel, noise on every used input.
struct Scene {
	std::map<int, std::vector<float>> inputs;
	struct Move {
		uint64_t at;
		int channel;
		float x, y, z;
		int ramp;
	};
	std::vector<Move> moves;

	explicit Scene(size_t length)
	{
		inputs[0] = noise(length, 7);
		for (int c : {10, 11, 12})
			inputs[c] = noise(length, 100 + c);
		moves = {{0, 10, 0, 0, 0, 0},     {0, 11, 1, 0.5f, 0, 0},     {0, 12, 0.5f, 1, 1, 0},
		         {700, 10, 1, 0, 0, 1},   {3001, 11, 0.2f, 0.1f, 0.5f, 0}, {3001, 12, 0, 0, 0, 1},
		         {9000, 10, 0.5f, 0.5f, 0.2f, 0}, {15000, 11, 1, 1, 1, 1}};
	}

	void send_due(ZephalHost& h, uint64_t at, uint32_t n) const
	{
		for (const Move& m : moves)
			if (m.at >= at && m.at < at + n) {
				MetaOptions opt;
				opt.ramp = m.ramp;
				opt.elevation = 1;
				opt.zones = 0;
				h.metadata((int32_t)(m.at - at), m.channel, m.x, m.y, m.z, 0.1f, false, opt);
			}
	}
};

TEST(FixedBlockCycle, SameOutputForAnyHostCycle)
{
	const size_t length = 24000;
	const Scene scene(length);
	auto render = [&](uint32_t cycle) {
		ZephalHost h;
		EXPECT_TRUE(h.ok());
		h.activate();
		return h.render(length, cycle, scene.inputs, [&](uint64_t at, uint32_t n) { scene.send_due(h, at, n); });
	};
	const auto reference = render(512);
	double energy = 0.0;
	for (float v : reference[0])
		energy += v * v;
	ASSERT_GT(energy, 1.0);
	for (uint32_t cycle : {1u, 64u, 511u, 4096u}) {
		const auto out = render(cycle);
		for (int k = 0; k < ZEPHAL_OUTPUTS; ++k)
			ASSERT_EQ(out[k], reference[k]) << "cycle " << cycle << ", output " << k;
	}
}

TEST(FixedBlockCycle, DelayedByExactlyTheReportedLatency)
{
	for (double rate : {48000.0, 96000.0}) {
		const size_t length = 20000;
		const std::vector<float> in = noise(length, 3);
		for (uint32_t cycle : {1u, 64u, 511u, 4096u}) {
			ZephalHost::Setup setup;
			setup.rate = rate;
			ZephalHost h(setup);
			ASSERT_TRUE(h.ok());
			h.activate();
			// Input 0 is the bed's left channel: straight to the left speaker.
			const auto out = h.render(length, cycle, {{0, in}});
			const uint32_t latency = (uint32_t)h.latency();
			ASSERT_EQ(latency, h.block()) << "renderer latency 0 plus one block";
			for (size_t i = 0; i < length; ++i)
				ASSERT_EQ(out[0][i], i < latency ? 0.0f : in[i - latency]) << "rate " << rate << " cycle " << cycle
				                                                           << " sample " << i;
		}
	}
}

TEST(FixedBlockCycle, MetadataLandsOnItsSample)
{
	// Block position 1024 and fill 400 at the cycle's start: a record at
	// frame 300 has time 1724 and takes effect in the block from 1536; heard
	// 512 samples later.
	ZephalHost h;
	ASSERT_TRUE(h.ok());
	h.activate();
	const size_t length = 4096;
	const std::vector<float> dc(length, 0.25f);
	h.metadata(0, 10, 0, 0, 0);
	auto out = h.render(1424, 1424, {{10, dc}});
	h.metadata(300, 10, 1, 0, 0);
	auto rest = h.render(length - 1424, 1024, {{10, std::vector<float>(dc.begin() + 1424, dc.end())}});
	for (int k = 0; k < ZEPHAL_OUTPUTS; ++k)
		out[k].insert(out[k].end(), rest[k].begin(), rest[k].end());
	const size_t change = 1724 + 512;
	EXPECT_EQ(out[0][change - 1], 0.25f);
	EXPECT_EQ(out[1][change - 1], 0.0f);
	EXPECT_EQ(out[0][change], 0.0f);
	EXPECT_EQ(out[1][change], 0.25f);
}

TEST(FixedBlockCycle, UnconnectedPortsOnlyReportLatency)
{
	for (uint32_t port : {(uint32_t)ZEPHAL_PORT_CONTROL, (uint32_t)ZEPHAL_PORT_NOTIFY}) {
		ZephalHost h;
		ASSERT_TRUE(h.ok());
		h.activate();
		h.disconnect(port);
		h.run(256, {{0, std::vector<float>(256, 0.5f)}});
		EXPECT_EQ(h.latency(), 512.0f);
		for (int k = 0; k < ZEPHAL_OUTPUTS; ++k)
			EXPECT_EQ(h.out(k)[0], -99.0f) << "output " << k << " left untouched";
	}
	ZephalHost h;
	h.activate();
	h.run(0);
	EXPECT_EQ(h.latency(), 512.0f);
}

TEST(FixedBlockCycle, NotifyCarriesAnEmptySequence)
{
	ZephalHost h;
	ASSERT_TRUE(h.ok());
	h.activate();
	h.run(64);
	EXPECT_EQ(h.notify()->atom.type, h.map(LV2_ATOM__Sequence));
	EXPECT_EQ(h.notify()->atom.size, sizeof(LV2_Atom_Sequence_Body));
	h.set_notify_capacity(15);
	h.run(64);
	EXPECT_EQ(h.notify()->atom.type, 0u) << "too small a buffer gets nothing";
}

} // namespace
