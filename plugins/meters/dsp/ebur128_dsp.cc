/*
 * Feeds the audio to a LoudnessMeter and reports to a GUI through atoms forged on the notify port.
 * run passes the audio through, applies incoming messages, measures, moves the radar ring on and
 * then forges what fits: a pending dump, a reset notice, levels with histogram data, and a new
 * radar point. Messages act through configure and transport, whose flags the rest of run reads, so
 * they are read before measuring. The dump for a newly opened GUI may spread over several cycles,
 * its progress kept in _dump_index.
 */
#include "dsp/ebur128_dsp.h"
#include "dsp/loudness.h"
#include "dsp/notify.h"

#include <lv2/urid/urid.h>

namespace meters {

namespace {

constexpr int kRadarPoints = 360;

class Ebur128 : public Instance {
public:
	Ebur128(const PluginInfo& info, double rate, const LV2_URID_Map* map) : Instance(info), _rate(rate)
	{
		_channels = info.variant;
		meter_map_urids(map, &_u);
		_out.init(map);
		_meter.setup(rate, _channels);
		clear_radar();
	}

	void activate() override
	{
		_meter.reset();
		clear_radar();
	}

	void run(uint32_t n) override
	{
		pass(2, 3, n);
		if (_channels == 2)
			pass(4, 5, n);
		read_messages();
		const float* in[2] = {audio(2), _channels == 2 ? audio(4) : nullptr};
		const bool block = _meter.process(in, n, _integrating);
		if (_integrating)
			_integration_samples += n;
		// Not gated by _integrating, so the radar moves on while integration is paused.
		if (block)
			advance_radar(n);
		_out.begin(port(1));
		if (_ui_on && _out.ok()) {
			if (_dump_pending)
				dump();
			// The notice stays pending while no GUI listens, and goes out ahead of the levels and
			// radar point of the same cycle.
			if (_send_reset) {
				send_control(10, 0);
				_send_reset = false;
			}
			// While a dump is still unfinished the levels go out in each cycle, not just when a
			// measuring block ends.
			if (block || _dump_pending) {
				send_levels();
				if (_integrating) {
					send_hist_bin(_meter.last_bin_m(), _meter.last_bin_s());
					send_hist_norm();
				}
			}
			// Holds one index, so with no GUI a newer point replaces it; the dump later sends the
			// whole ring.
			if (_radar_new >= 0) {
				send_radar_point(_radar_new);
				_radar_new = -1;
			}
		}
		_out.end();
	}

private:
	void clear_radar()
	{
		for (int i = 0; i < kRadarPoints; ++i)
			_radar_m[i] = _radar_s[i] = -INFINITY;
		_radar_pos = 0;
		_radar_elapsed = 0;
		_radar_new = -1;
	}

	void reset()
	{
		_meter.reset();
		clear_radar();
		_integration_samples = 0;
		_send_reset = true;
	}

	void read_messages()
	{
		read_meter_messages(
			port(0), _u, &_ui_on,
			[this] {
				_dump_pending = true;
				_dump_index = 0;
			},
			[this](int32_t key, float value) { configure(key, value); },
			[this](const LV2_Atom_Object* obj) {
				if (obj->body.otype != _u.time_Position)
					return;
				const LV2_Atom* speed = nullptr;
				// speed stays null when the position carries no such key; the transport state
				// changes only if meter_get_float delivers a value.
				lv2_atom_object_get(obj, _u.time_speed, &speed, 0);
				float s;
				if (meter_get_float(speed, _u.atom_Float, &s))
					transport(s != 0);
			});
	}

	void configure(int key, float value)
	{
		// Casting a NaN or infinity to int for key 7 would be undefined, and a NaN would count as
		// "on" for keys 4 and 5.
		if (!std::isfinite(value))
			return;
		switch (key) {
		// Keys 1 and 2 act at once even under host transport; the next position message that has a
		// speed then overrides them.
		case 1: _integrating = true; break;
		case 2: _integrating = false; break;
		case 3: reset(); break;
		// Only stores the choice: _integrating follows the host from the next position message on.
		case 4: _host_transport = value != 0; break;
		case 5: _reset_on_start = value != 0; break;
		case 6: _history = std::min(600.f, std::max(30.f, value)); break;
		case 7: _display = (int)value; break;
		default: break;
		}
	}

	void transport(bool rolling)
	{
		// Resets on the change from stopped to rolling, so speeds of 0, 1, 1 reset once. _rolling
		// is tracked with host transport off too, which keeps this edge right.
		if (rolling && !_rolling && _reset_on_start)
			reset();
		_rolling = rolling;
		if (_host_transport)
			_integrating = rolling;
	}

	void advance_radar(uint32_t)
	{
		// One radar point per history/N seconds, holding the loudness of
		// the moment the point is due.
		_radar_elapsed += 0.1;
		const double interval = _history / kRadarPoints;
		if (_radar_elapsed + 1e-9 < interval)
			return;
		// Subtracting keeps the remainder, so the average spacing stays true. With 120 s of
		// history the interval is about 0.333 s: the first point is due at the fourth step of 0.1
		// s, and the 0.067 s left over makes the next due after three.
		_radar_elapsed -= interval;
		_radar_pos = (_radar_pos + 1) % kRadarPoints;
		_radar_m[_radar_pos] = _meter.momentary();
		_radar_s[_radar_pos] = _meter.short_term();
		_radar_new = _radar_pos;
	}

	// Sends what a newly opened GUI needs, as much per cycle as fits.
	void dump()
	{
		// _dump_index is 0 for the settings, 1 to kRadarPoints for radar points, and above that
		// for histogram bins. Room for all three settings is checked first, so they go out
		// together or wait for a later cycle.
		if (_dump_index == 0) {
			if (_out.room() < 512)
				return;
			send_control(7, (float)_display);
			send_control(8, _history);
			send_control(9, (float)((_host_transport ? 1 : 0) | (_reset_on_start ? 2 : 0)));
			_dump_index = 1;
		}
		// The 256 bytes asked for here exceed the 200 that frame wants, so a point is not skipped
		// by a refused frame while the index moves on.
		while (_dump_index <= kRadarPoints && _out.room() > 256) {
			send_radar_point(_dump_index - 1);
			++_dump_index;
		}
		while (_dump_index > kRadarPoints && _dump_index <= kRadarPoints + LoudnessMeter::kHistBins &&
		       _out.room() > 256) {
			const int bin = _dump_index - kRadarPoints - 1;
			// Bins empty in both histograms are not sent, which saves cycles when few loudness
			// values have occurred.
			if (_meter.hist_momentary()[bin] || _meter.hist_short()[bin])
				send_hist_point(bin);
			++_dump_index;
		}
		if (_dump_index > kRadarPoints + LoudnessMeter::kHistBins && _out.room() > 128) {
			send_hist_norm();
			_dump_pending = false;
		}
	}

	// Starts an event when a whole message of up to `need` bytes still fits,
	// so that a full buffer never ends in a partial object.
	bool frame(uint32_t need = 200) { return _out.room() > need && lv2_atom_forge_frame_time(&_out.forge, 0); }

	void send_control(int key, float value)
	{
		if (!frame())
			return;
		LV2_Atom_Forge_Frame f;
		lv2_atom_forge_object(&_out.forge, &f, 0, _u.control);
		lv2_atom_forge_key(&_out.forge, _u.controlkey);
		lv2_atom_forge_int(&_out.forge, key);
		lv2_atom_forge_key(&_out.forge, _u.controlval);
		lv2_atom_forge_float(&_out.forge, value);
		lv2_atom_forge_pop(&_out.forge, &f);
	}

	void send_levels()
	{
		if (!frame(320))
			return;
		float lo, hi;
		_meter.range(&lo, &hi);
		LV2_Atom_Forge* fg = &_out.forge;
		LV2_Atom_Forge_Frame f;
		lv2_atom_forge_object(fg, &f, 0, _u.ebulevels);
		// NaN and both infinities go out as -INFINITY, so the receiver has one value to treat as
		// "no reading".
		auto put = [&](LV2_URID key, float v) {
			lv2_atom_forge_key(fg, key);
			lv2_atom_forge_float(fg, std::isfinite(v) ? v : -INFINITY);
		};
		put(_u.ebu_loudnessM, _meter.momentary());
		put(_u.ebu_maxloudnM, _meter.max_momentary());
		put(_u.ebu_loudnessS, _meter.short_term());
		put(_u.ebu_maxloudnS, _meter.max_short_term());
		put(_u.ebu_integrated, _meter.integrated());
		put(_u.ebu_range_min, lo);
		put(_u.ebu_range_max, hi);
		put(_u.truepeak, gain_to_db(_meter.true_peak_max()));
		put(_u.ebu_integr_time, (float)(_integration_samples / _rate));
		lv2_atom_forge_key(fg, _u.ebu_integrating);
		lv2_atom_forge_bool(fg, _integrating);
		lv2_atom_forge_pop(fg, &f);
	}

	void send_radar_point(int index)
	{
		if (!frame())
			return;
		LV2_Atom_Forge* fg = &_out.forge;
		LV2_Atom_Forge_Frame f;
		lv2_atom_forge_object(fg, &f, 0, _u.rdr_radarpoint);
		lv2_atom_forge_key(fg, _u.ebu_loudnessM);
		lv2_atom_forge_float(fg, _radar_m[index]);
		lv2_atom_forge_key(fg, _u.ebu_loudnessS);
		lv2_atom_forge_float(fg, _radar_s[index]);
		lv2_atom_forge_key(fg, _u.rdr_pointpos);
		lv2_atom_forge_int(fg, index);
		lv2_atom_forge_key(fg, _u.rdr_pos_cur);
		lv2_atom_forge_int(fg, _radar_pos);
		lv2_atom_forge_key(fg, _u.rdr_pos_max);
		lv2_atom_forge_int(fg, kRadarPoints);
		lv2_atom_forge_pop(fg, &f);
	}

	void send_hist_point(int bin)
	{
		// A negative bin is dropped here, which lets send_hist_bin pass on the meter's last bins
		// unchecked.
		if (bin < 0 || !frame())
			return;
		LV2_Atom_Forge* fg = &_out.forge;
		LV2_Atom_Forge_Frame f;
		lv2_atom_forge_object(fg, &f, 0, _u.rdr_histpoint);
		lv2_atom_forge_key(fg, _u.rdr_pointpos);
		lv2_atom_forge_int(fg, bin);
		lv2_atom_forge_key(fg, _u.ebu_loudnessM);
		lv2_atom_forge_int(fg, (int32_t)_meter.hist_momentary()[bin]);
		lv2_atom_forge_key(fg, _u.ebu_loudnessS);
		lv2_atom_forge_int(fg, (int32_t)_meter.hist_short()[bin]);
		lv2_atom_forge_pop(fg, &f);
	}

	void send_hist_bin(int bm, int bs)
	{
		send_hist_point(bm);
		// One message carries both counts of its bin, so equal bins need a single message; bins 40
		// and 42 need two.
		if (bs != bm)
			send_hist_point(bs);
	}

	void send_hist_norm()
	{
		if (!frame())
			return;
		// The normalising count is each histogram's largest bin, so the
		// most frequent loudness reaches the rim.
		uint32_t mm = 0, ms = 0;
		for (int i = 0; i < LoudnessMeter::kHistBins; ++i) {
			mm = std::max(mm, _meter.hist_momentary()[i]);
			ms = std::max(ms, _meter.hist_short()[i]);
		}
		LV2_Atom_Forge* fg = &_out.forge;
		LV2_Atom_Forge_Frame f;
		lv2_atom_forge_object(fg, &f, 0, _u.rdr_histogram);
		lv2_atom_forge_key(fg, _u.ebu_loudnessM);
		lv2_atom_forge_int(fg, (int32_t)mm);
		lv2_atom_forge_key(fg, _u.ebu_loudnessS);
		lv2_atom_forge_int(fg, (int32_t)ms);
		lv2_atom_forge_pop(fg, &f);
	}

	double _rate;
	int _channels;
	MeterUrids _u;
	Notifier _out;
	LoudnessMeter _meter;
	bool _ui_on = false, _dump_pending = false, _send_reset = false;
	int _dump_index = 0;
	bool _integrating = true, _host_transport = false, _reset_on_start = false, _rolling = false;
	float _history = 120;
	// Not used in measuring; kept so that a dump can return it to a GUI under key 7.
	int _display = 0;
	uint64_t _integration_samples = 0;
	float _radar_m[kRadarPoints], _radar_s[kRadarPoints];
	// _radar_pos is the newest point. It advances before the write, so after a clear the first
	// point lands at index 1 and index 0 is filled last.
	int _radar_pos = 0, _radar_new = -1;
	double _radar_elapsed = 0;
};

Instance* make(const PluginInfo& info, double rate, const LV2_Feature* const* features)
{
	const LV2_URID_Map* map = (const LV2_URID_Map*)find_feature(features, LV2_URID__map);
	if (!map)
		return nullptr;
	return new Ebur128(info, rate, map);
}

} // namespace

std::vector<PluginInfo> ebur128_plugins(const std::string& base, const std::string& gui)
{
	std::vector<PluginInfo> out;
	for (int ch : {1, 2}) {
		PluginInfo p;
		p.uri = base + (ch == 1 ? "EBUr128mono" : "EBUr128stereo");
		p.name = ch == 1 ? "EBU R128 Loudness Meter (Mono)" : "EBU R128 Loudness Meter (Stereo)";
		p.bundle = "meters";
		p.gui_uri = gui + "eburpellorin";
		p.variant = ch;
		p.needs_map = true;
		p.make = make;
		p.ports = {{"control", "Control", PortKind::AtomIn},
		           {"notify", "Notify", PortKind::AtomOut},
		           {ch == 1 ? "in" : "inL", "In", PortKind::AudioIn},
		           {ch == 1 ? "out" : "outL", "Out", PortKind::AudioOut}};
		// The right channel's ports come last, so indices 0 to 3 mean the same in both variants,
		// as run expects.
		if (ch == 2) {
			p.ports.push_back({"inR", "Right In", PortKind::AudioIn});
			p.ports.push_back({"outR", "Right Out", PortKind::AudioOut});
		}
		out.push_back(p);
	}
	return out;
}

} // namespace meters
