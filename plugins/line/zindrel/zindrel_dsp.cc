// The host's compressor (and, built with DYN_EXPANDER, its expander): a
// feed-forward gain computer on the static law of dynamics_law.h. The
// detector is the mean square of the input (or of the external sidechain)
// over 5 ms, calibrated so a sine reads at its peak level; the reduction
// the law asks for follows with the attack time while it grows and the
// release time while it shrinks.
#include "dsp/lv2_plugin.h"
#include "zindrel/dynamics_law.h"
#ifdef DYN_EXPANDER
#include "cavrolt/cavrolt_ports.h"
#define DYN_INFO cavrolt::INFO
#else
#include "zindrel/zindrel_ports.h"
#define DYN_INFO zindrel::INFO
#endif

#include <algorithm>
#include <cmath>

namespace {

using namespace zindrel;

#ifdef DYN_EXPANDER
const bool EXPANDER = true;
#else
const bool EXPANDER = false;
#endif

struct Dynamics : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return DYN_INFO; }
	// The mono variant's sidechain (its port 12) is kept where the stereo one has it.
	static unsigned slot(unsigned port, bool stereo) { return !stereo && port == 12 ? (unsigned)P_SC : port; }
	bool init(double r, const char*, const LV2_Feature* const*)
	{
		rate = r;
		return true;
	}
	void activate() { recover(); }
	void recover()
	{
		env = 1e-12;
		reduction = 0;
	}
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);

	double rate;
	double env;         // mean square of the detector signal
	double reduction;   // smoothed gain reduction, dB
};

template <bool STEREO>
void Dynamics::process(const line_dsp::Audio& io, uint32_t n)
{
	const line_dsp::PluginDef& def = info();
	auto rd = [&](unsigned p) { return def.read(p, ports); };
	const double attack = 1 - std::exp(-1.0 / (rd(P_ATTACK) * 0.001 * rate));
	const double release = 1 - std::exp(-1.0 / (rd(P_RELEASE) * 0.001 * rate));
	const float knee = rd(P_KNEE), ratio = rd(P_RATIO), threshold = rd(P_THRESHOLD), gain = rd(P_GAIN);
	const float* sc = rd(P_SIDECHAIN) != 0.0f ? ports[P_SC] : nullptr;
	const double avg = 1 - std::exp(-1.0 / (0.005 * rate));
	float level = -120, out_level = -120;
	// In three passes over each stretch, so the level's logarithms and the
	// gains' powers of one pass, independent of each other, overlap: the
	// detector, then the law and the smoothed reduction, then the gain.
	constexpr uint32_t STRETCH = 256;
	float levels[STRETCH], gains_db[STRETCH];
	for (uint32_t from = 0; from < n; from += STRETCH) {
		const uint32_t m = n - from < STRETCH ? n - from : STRETCH;
		for (uint32_t j = 0; j < m; ++j) {
			const uint32_t i = from + j;
			double s;
			if (sc)
				s = (double)sc[i] * sc[i];
			else if (STEREO)
				s = std::max((double)io.in[0][i] * io.in[0][i], (double)io.in[1][i] * io.in[1][i]);
			else
				s = (double)io.in[0][i] * io.in[0][i];
			env += avg * (s - env) + 1e-24;
			// Twice the mean square: a sine reads at its peak.
			levels[j] = (float)std::max(10 * std::log10(2 * env + 1e-24), -120.0);
		}
		for (uint32_t j = 0; j < m; ++j) {
			level = levels[j];
			const float y = static_law(EXPANDER, level, knee, ratio, threshold, 0);
			const double target = std::min(std::max(level - y, 0.0f), 120.0f);
			reduction += (target > reduction ? attack : release) * (target - reduction);
			gains_db[j] = (float)(gain - reduction);
			out_level = (float)(level - reduction + gain);
		}
		for (uint32_t j = 0; j < m; ++j) {
			const float g = std::pow(10.0f, gains_db[j] / 20);
			for (int ch = 0; ch < (STEREO ? 2 : 1); ++ch)
				io.out[ch][from + j] = io.in[ch][from + j] * g;
		}
	}
	publish(P_REDUCTION, (float)reduction);
	publish(P_IN_LEVEL, level);
	publish(P_OUT_LEVEL, std::min(std::max(out_level, -120.0f), 40.0f));
}

} // namespace

LINE_EXPORT_PROCESSOR(Dynamics)
