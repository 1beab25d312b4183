// Every meter and tuner of the bundles against a burst of samples that are not
// finite: a reading may show the burst while it lasts, but once steady signal
// follows, no control output of any plug-in is left NaN or infinite. The
// family tests check what each reading shows; this one holds for every
// plug-in the bundles carry, new ones included.
#include "meters_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace meters_test;

namespace {

std::vector<std::string> every_plugin()
{
	std::vector<std::string> uris;
	const LilvPlugins* all = lilv_world_get_all_plugins(World::get().world());
	LILV_FOREACH (plugins, it, all)
		uris.push_back(lilv_node_as_uri(lilv_plugin_get_uri(lilv_plugins_get(all, it))));
	return uris;
}

class EveryMeter : public ::testing::TestWithParam<double> {};

} // namespace

TEST_P(EveryMeter, ReadingsAreFiniteAgainAfterABurstThatIsNot)
{
	const double rate = GetParam();
	const std::vector<std::string> uris = every_plugin();
	ASSERT_GT(uris.size(), 40u);
	const float BAD[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
	                     -std::numeric_limits<float>::infinity()};
	for (const std::string& u : uris)
		for (float bad : BAD) {
			SCOPED_TRACE(u + " at " + std::to_string((int)rate) + ", burst of " + std::to_string(bad));
			Processor p(u, rate);
			ASSERT_TRUE(p.ok());
			p.run_signal({sine(1000, rate, (size_t)(rate / 2), 0.25)});
			std::vector<float> burst = sine(1000, rate, 512, 0.25);
			for (size_t i = 64; i < 128; ++i)
				burst[i] = bad;
			p.run_signal({burst});
			p.run_signal({sine(1000, rate, (size_t)(1.5 * rate), 0.25, 0.3)});
			for (uint32_t port = 0; port < p.port_count(); ++port)
				if (p.is_control_output(port))
					EXPECT_TRUE(std::isfinite(p.get(port))) << "port " << port << " reads " << p.get(port);
		}
}

INSTANTIATE_TEST_SUITE_P(Rates, EveryMeter, ::testing::Values(22050.0, 48000.0, 96000.0),
                         [](const ::testing::TestParamInfo<double>& i) { return std::to_string((int)i.param); });
