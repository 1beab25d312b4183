// Descriptor, instantiation, thread options and the single-instance rule.
#include "signals.h"
#include "zephal_host.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace zephal_test;

namespace {

TEST(Descriptor, OneDescriptorAndExportInterfaceOnly)
{
	void* lib = dlopen((ZephalHost::bundle_dir() + "zu-zephal.so").c_str(), RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(lib, nullptr) << dlerror();
	auto get = (const LV2_Descriptor* (*)(uint32_t))dlsym(lib, "lv2_descriptor");
	ASSERT_NE(get, nullptr);
	const LV2_Descriptor* d = get(0);
	ASSERT_NE(d, nullptr);
	EXPECT_STREQ(d->URI, "urn:velmor:zu-zephal");
	EXPECT_EQ(get(1), nullptr);
	EXPECT_NE(d->extension_data(ZEPHAL_EXPORT_INTERFACE), nullptr);
	EXPECT_EQ(d->extension_data("http://lv2plug.in/ns/ext/worker#interface"), nullptr);
	// get and d point into the library, so it is closed only after their last use; the port count
	// below comes through lilv, not this handle.
	dlclose(lib);
	EXPECT_EQ(lilv_plugin_get_num_ports(ZephalHost::plugin()), 152u);
}

TEST(Instantiation, RatesAndBlockSizes)
{
	struct Case {
		double rate;
		bool made;
		float latency;
	};
	// Latency is in samples and doubles with the rate: 512 at 48000 Hz and 1024 at 96000 Hz are
	// both about 10.7 ms. The 0 of a refused rate is never compared.
	const Case cases[] = {{44100.0, false, 0}, {48000.0, true, 512}, {96000.0, true, 1024}, {88200.0, false, 0}};
	for (const Case& c : cases) {
		ZephalHost::Setup s;
		s.rate = c.rate;
		ZephalHost h(s);
		ASSERT_EQ(h.ok(), c.made) << c.rate;
		if (h.ok()) {
			h.activate();
			h.run(64);
			EXPECT_EQ(h.latency(), c.latency);
		} else {
			// A refused rate says why, through the host's log, as an error.
			ASSERT_EQ(h.log().size(), 1u) << c.rate;
			EXPECT_EQ(h.log()[0].text, "zu-zephal.lv2 error: the renderer runs at 48000 or 96000 Hz, not at " +
			                               std::to_string((int)c.rate) + " Hz\n");
			EXPECT_EQ(h.log()[0].level, "Error");
		}
	}
}

TEST(Instantiation, WithoutUridMapIsRefusedAndLogged)
{
	ZephalHost::Setup s;
	s.with_map = false;
	ZephalHost h(s);
	EXPECT_FALSE(h.ok());
	// Without a map the Error level has no URID: the line reaches the host's
	// log with type 0.
	ASSERT_EQ(h.log().size(), 1u);
	EXPECT_EQ(h.log()[0].text, "zu-zephal.lv2 error: Host does not support urid:map\n");
}

TEST(Instantiation, ThreadOptionSelectsTheProcessing)
{
	struct Case {
		std::vector<int32_t> option;
		std::string note;
	};
	// No value and 1 both select the caller's thread, 300 is held to 128, and of several values
	// the last counts: {2, 6} gives 6 threads, {6, 1} gives the callback.
	const Case cases[] = {
		{{}, "zephal.lv2 - Using realtime callback for Atmos.\n"},
		{{1}, "zephal.lv2 - Using realtime callback for Atmos.\n"},
		{{4}, "zephal.lv2 - Using 4 realtime threads for Atmos processing\n"},
		{{300}, "zephal.lv2 - Using 128 realtime threads for Atmos processing\n"},
		{{2, 6}, "zephal.lv2 - Using 6 realtime threads for Atmos processing\n"},
		{{6, 1}, "zephal.lv2 - Using realtime callback for Atmos.\n"},
	};
	for (const Case& c : cases) {
		ZephalHost::Setup s;
		s.threads = c.option;
		ZephalHost h(s);
		ASSERT_TRUE(h.ok());
		EXPECT_TRUE(h.logged(c.note)) << c.note;
	}
}

TEST(Instantiation, ThreadedRenderMatchesTheCallersThread)
{
	const size_t length = 8192;
	std::map<int, std::vector<float>> in;
	for (int c = 0; c < 128; c += 5)
		in[c] = noise(length, 50 + c);
	// The host is local to the lambda and destroyed when it returns. The second render depends on
	// that, as a process may hold only one instance at a time.
	auto render = [&](std::vector<int32_t> threads) {
		ZephalHost::Setup s;
		s.threads = threads;
		ZephalHost h(s);
		EXPECT_TRUE(h.ok());
		h.activate();
		return h.render(length, 1000, in, [&](uint64_t at, uint32_t) {
			if (at == 0)
				for (int c = 10; c < 128; c += 5)
					h.metadata(0, c, (c % 7) / 6.0f, (c % 5) / 4.0f, (c % 3) / 2.0f, 0.1f);
		});
	};
	const auto single = render({});
	const auto pooled = render({4});
	for (int k = 0; k < ZEPHAL_OUTPUTS; ++k)
		for (size_t i = 0; i < length; ++i)
			ASSERT_NEAR(pooled[k][i], single[k][i], 1e-5) << "output " << k << " sample " << i;
}

TEST(Instantiation, OneInstancePerProcess)
{
	// Held by pointer so it can be destroyed while second is still in scope: third then shows that
	// the slot is given back and that the refused second does not occupy it.
	auto first = std::make_unique<ZephalHost>();
	ASSERT_TRUE(first->ok());
	ZephalHost second;
	EXPECT_FALSE(second.ok());
	first.reset();
	ZephalHost third;
	EXPECT_TRUE(third.ok());
}

TEST(Instantiation, PortsAboveTheLastAreIgnored)
{
	ZephalHost h;
	ASSERT_TRUE(h.ok());
	float junk[1024];
	// The fill value makes a write through the ignored port visible.
	std::fill(junk, junk + 1024, 7.0f);
	h.connect_port(200, junk);
	h.activate();
	const std::vector<float> in = noise(1024, 1);
	auto out = h.render(1024, 1024, {{0, in}});
	// Output lags input by 512 samples, so output 512 is input 0, and an earlier start would wrap
	// i - 512. Input 0 is the left bed channel and reaches output 0 at unit gain, hence the exact
	// comparison.
	for (size_t i = 512; i < 1024; ++i)
		ASSERT_EQ(out[0][i], in[i - 512]);
	EXPECT_EQ(junk[0], 7.0f);
}

} // namespace
