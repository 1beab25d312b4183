// Graphic equaliser processor: ten octave bands built from a cascade of
// 24 dB/octave low shelves on the band borders, and a trim.
#include "dsp/lv2_frame.h"
#include "dsp/lv2_plugin.h"
#include "dsp/shelf_eq.h"
#include "tembrel/tembrel_bands.h"
#include "tembrel/tembrel_ports.h"

#include <cstdlib>

namespace {

using namespace tembrel;

struct GraphicEq : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }

	bool init(double host_rate, const char*, const LV2_Feature* const*)
	{
		eq.instantiate(host_rate);
		eq.create_sections(BAND_LAYOUT);
		return true;
	}

	void activate()
	{
		eq.reset();
		eq.create_sections(BAND_LAYOUT);
	}

	void recover() { eq.clear(); }

	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n)
	{
		eq.run<STEREO>(io.in[0], io.out[0], io.in[1], io.out[1], n, [](float x, int) { return x; },
		               [this] { eq.update(ports + P_BAND0, ports[P_TRIM]); });
	}

	line_dsp::ShelfEq<BANDS, STAGES> eq;
};

} // namespace

LINE_EXPORT_PROCESSOR(GraphicEq)
