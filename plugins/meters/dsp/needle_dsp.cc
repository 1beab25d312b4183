/*
 * Runs a family of needle meters from one class: each passes its audio through, measures it sample
 * by sample and writes one level per channel, or a single correlation value, at the end of the
 * block. The catalogue rows choose the kind and channel count through the variant number, which
 * the constructor unpacks again. That choice also fixes how many ports exist, so indices above 3
 * are touched only after the kind or channel count is known. Meter state carries over from block
 * to block until activate clears it.
 */
#include "dsp/needle_dsp.h"
#include "dsp/ballistics.h"

namespace meters {

namespace {

// The M6 meter lands on the default and so takes BBC ballistics. The correlation kind does too,
// but run never feeds its peak meters.
Standard standard_of(NeedleKind k)
{
	switch (k) {
	case NeedleKind::VU: return Standard::VU;
	case NeedleKind::DIN: return Standard::DIN;
	case NeedleKind::NOR: return Standard::NOR;
	case NeedleKind::EBU: return Standard::EBU;
	default: return Standard::BBC;
	}
}

class NeedleMeter : public Instance {
public:
	NeedleMeter(const PluginInfo& info, double rate) : Instance(info)
	{
		// The low byte is the kind, the bits above it the channel count. The M6 row packs 2 | (2
		// << 8) = 514; here 514 & 0xff gives 2 and 514 >> 8 gives 2.
		_kind = (NeedleKind)(info.variant & 0xff);
		_channels = info.variant >> 8;
		_corr.setup(rate);
		for (int c = 0; c < 2; ++c) {
			_ppm[c].setup(standard_of(_kind), rate);
			_vu[c].setup(rate);
		}
	}

	void activate() override
	{
		_corr.reset();
		for (int c = 0; c < 2; ++c) {
			_ppm[c].reset();
			_vu[c].reset();
		}
	}

	void run(uint32_t n) override
	{
		const bool stereo = _channels == 2;
		pass(1, 2, n);
		if (stereo)
			pass(4, 5, n);
		// A mono port table ends at index 3 and audio() does not check its index, so port 4 may be
		// looked up only for stereo.
		const float* in[2] = {audio(1), stereo ? audio(4) : nullptr};
		if (_kind == NeedleKind::COR) {
			run_correlation(in, n);
			return;
		}
		// A calibration of -18 gives a gain of 1; the VU default of -22 gives -4 dB, a factor of
		// about 0.63.
		const float g = db_to_gain(control(0) + 18.f);
		// The kind is tested first because only the M6 table has a port 7. The factor 10 is 20 dB.
		const float side_gain = (_kind == NeedleKind::BBCM6 && control(7) > 0) ? 10.f : 1.f;
		bool bad[2] = {false, false};
		for (uint32_t i = 0; i < n; ++i) {
			float x[2] = {in[0] ? in[0][i] : 0.f, in[1] ? in[1][i] : 0.f};
			for (int c = 0; c < _channels; ++c)
				if (!std::isfinite(x[c])) {
					// A bad sample is shown (the GUI's NaN lamp) but never
					// kept: it is measured as silence.
					bad[c] = true;
					x[c] = 0;
				}
			if (_kind == NeedleKind::BBCM6) {
				// Both values are computed before x is overwritten, as each needs both inputs.
				// Inputs 0.5 and 0 give 0.25 and 0.25, or 0.25 and 2.5 with the boost on.
				const float m = .5f * (x[0] + x[1]), s = .5f * (x[0] - x[1]) * side_gain;
				x[0] = m;
				x[1] = s;
			}
			for (int c = 0; c < _channels; ++c) {
				if (_kind == NeedleKind::VU)
					_vu[c].process(g * x[c]);
				else
					_ppm[c].process(g * x[c]);
			}
		}
		// Each input feeds both needles here, so a bad sample on either side marks both outputs.
		if (_kind == NeedleKind::BBCM6 && (bad[0] || bad[1]))
			bad[0] = bad[1] = true;
		for (int c = 0; c < _channels; ++c) {
			// The level port's range starts at 0, so a negative VU reading is written as 0.
			float v = _kind == NeedleKind::VU ? std::max(0.f, _vu[c].value()) : _ppm[c].value();
			if (bad[c])
				v = NAN;
			set_output(c == 0 ? 3 : 6, v);
		}
	}

private:
	void run_correlation(const float* const* in, uint32_t n)
	{
		bool bad = false;
		for (uint32_t i = 0; i < n; ++i) {
			float l = in[0] ? in[0][i] : 0.f, r = in[1] ? in[1][i] : 0.f;
			if (!std::isfinite(l) || !std::isfinite(r)) {
				bad = true;
				l = r = 0;
			}
			_corr.process(l, r);
		}
		set_output(3, bad ? NAN : _corr.value());
	}

	NeedleKind _kind;
	int _channels;
	PeakProgrammeMeter _ppm[2];
	VolumeUnitMeter _vu[2];
	Correlation _corr;
};

Instance* make(const PluginInfo& info, double rate, const LV2_Feature* const*) { return new NeedleMeter(info, rate); }

} // namespace

std::vector<PluginInfo> needle_plugins(const std::string& base, const std::string& gui)
{
	struct Row {
		const char* frag;
		const char* name;
		NeedleKind kind;
		int channels;
		float cal;
	};
	static const Row rows[] = {
	    {"VUmono", "VU Meter (Mono)", NeedleKind::VU, 1, -22},
	    {"VUstereo", "VU Meter (Stereo)", NeedleKind::VU, 2, -22},
	    {"BBCmono", "BBC Peak Programme Meter (Mono)", NeedleKind::BBC, 1, -18},
	    {"BBCstereo", "BBC Peak Programme Meter (Stereo)", NeedleKind::BBC, 2, -18},
	    {"BBCM6", "BBC M6 Stereo Meter", NeedleKind::BBCM6, 2, -18},
	    {"EBUmono", "EBU Peak Programme Meter (Mono)", NeedleKind::EBU, 1, -18},
	    {"EBUstereo", "EBU Peak Programme Meter (Stereo)", NeedleKind::EBU, 2, -18},
	    {"DINmono", "DIN Peak Programme Meter (Mono)", NeedleKind::DIN, 1, -15},
	    {"DINstereo", "DIN Peak Programme Meter (Stereo)", NeedleKind::DIN, 2, -15},
	    {"NORmono", "Nordic Peak Programme Meter (Mono)", NeedleKind::NOR, 1, -18},
	    {"NORstereo", "Nordic Peak Programme Meter (Stereo)", NeedleKind::NOR, 2, -18},
	    {"COR", "Stereo Phase Correlation Meter", NeedleKind::COR, 2, -18},
	};
	std::vector<PluginInfo> out;
	for (const Row& r : rows) {
		PluginInfo p;
		p.uri = base + r.frag;
		p.name = r.name;
		p.bundle = "meters";
		p.gui_uri = gui + "needle_gl";
		p.variant = (int)r.kind | (r.channels << 8);
		p.make = make;
		if (r.kind == NeedleKind::COR) {
			// Port 0 only holds its place, which keeps the audio and output indices equal to those
			// of the stereo needles, so run can share its pass-through code.
			p.ports = {{"unused", "Unused", PortKind::ControlIn, -30, 0, -18},
			           {"inL", "Left In", PortKind::AudioIn},
			           {"outL", "Left Out", PortKind::AudioOut},
			           {"correlation", "Correlation", PortKind::ControlOut, -1, 1, 0},
			           {"inR", "Right In", PortKind::AudioIn},
			           {"outR", "Right Out", PortKind::AudioOut}};
		} else {
			p.ports = {{"cal", "Calibration", PortKind::ControlIn, -30, 0, r.cal},
			           {r.channels == 1 ? "in" : "inL", "In", PortKind::AudioIn},
			           {r.channels == 1 ? "out" : "outL", "Out", PortKind::AudioOut},
			           {r.channels == 1 ? "level" : "levelL", "Level", PortKind::ControlOut, 0, 2, 0}};
			if (r.channels == 2) {
				p.ports.push_back({"inR", "Right In", PortKind::AudioIn});
				p.ports.push_back({"outR", "Right Out", PortKind::AudioOut});
				p.ports.push_back({"levelR", "Right Level", PortKind::ControlOut, 0, 2, 0});
			}
			if (r.kind == NeedleKind::BBCM6)
				p.ports.push_back({"sboost", "S+20", PortKind::ControlIn, 0, 1, 0, "lv2:toggled"});
		}
		out.push_back(p);
	}
	return out;
}

} // namespace meters
