// The host EQ: six state-variable bands (a low shelf, four bells, a high
// shelf) in series, each switchable, and a master gain. Coefficients are
// those of the GUI's response model (yastrin_model.h) and follow the ports
// once per block; a band that is off or flat costs nothing.
#include "dsp/lv2_plugin.h"
#include "yastrin/yastrin_model.h"
#include "yastrin/yastrin_ports.h"

#include <cstring>

namespace {

using namespace yastrin;

struct Eq : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }
	bool init(double r, const char*, const LV2_Feature* const*)
	{
		rate = r;
		return true;
	}
	void activate() { recover(); }
	void recover() { std::memset(svf, 0, sizeof svf); }
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);

	double rate;
	Svf svf[2][BANDS];
	float master;   // smoothed linear gain
	bool started;
};

template <bool STEREO>
void Eq::process(const line_dsp::Audio& io, uint32_t n)
{
	struct Active {
		BandCoefficients c;
		double a1, a2, a3;
		int band;
	} active[BANDS];
	int count = 0;
	for (int b = 0; b < BANDS; ++b) {
		const unsigned fp = freq_port(b);
		const float gain = INFO.read(fp + 1, ports);
		if (INFO.read(P_ENABLE + b, ports) == 0.0f || gain == 0.0f) {
			// A band switched out starts clean when it comes back.
			svf[0][b] = svf[1][b] = Svf{0, 0};
			continue;
		}
		const float bw = kind_of(b) == BELL ? INFO.read(fp + 2, ports) : 1.0f;
		Active& a = active[count++];
		a.c = band_coefficients(kind_of(b), INFO.read(fp, ports), gain, bw, rate);
		a.a1 = 1 / (1 + a.c.g * (a.c.g + a.c.k));
		a.a2 = a.c.g * a.a1;
		a.a3 = a.c.g * a.a2;
		a.band = b;
	}
	const float target = std::pow(10.0f, INFO.read(P_MASTER, ports) / 20);
	if (!started) {
		master = target;
		started = true;
	}
	const float step = (target - master) / (n ? n : 1);
	for (int ch = 0; ch < (STEREO ? 2 : 1); ++ch) {
		const float* in = io.in[ch];
		float* out = io.out[ch];
		float g = master;
		for (uint32_t i = 0; i < n; ++i) {
			double x = in[i];
			for (int k = 0; k < count; ++k) {
				const Active& a = active[k];
				x = svf[ch][a.band].process(a.c, a.a1, a.a2, a.a3, x);
			}
			g += step;
			out[i] = (float)x * g;
		}
	}
	master = target;
}

} // namespace

LINE_EXPORT_PROCESSOR(Eq)
