// A small LADSPA host for the tests: loads the built library with dlopen,
// finds descriptors by unique id, connects every port and runs real signals.
#pragma once

#include <ladspa.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace testhost {

class Library {
public:
	// The library every test of the program shares. Its tables are
	// library-wide: once any test has activated a master input stage, the
	// noise table holds noise for the rest of the process.
	static Library& get ()
	{
		static Library lib (MILTRAVE_PATH);
		return lib;
	}
	// Another load of the library, from a private copy of its file, with its
	// own library-wide state: the noise table empty, as before any master
	// input stage, whatever tests ran earlier in the process. Each call loads
	// a new copy; it stays loaded until the process ends.
	static Library& untouched ()
	{
		static std::vector<std::unique_ptr<Library>> loaded;
		std::string dir = (std::filesystem::temp_directory_path () / "miltrave-test-XXXXXX").string ();
		if (!mkdtemp (&dir[0])) throw std::runtime_error ("no folder for a copy of the library");
		const std::filesystem::path copy = std::filesystem::path (dir) / "miltrave.so";
		std::filesystem::copy_file (MILTRAVE_PATH, copy);
		std::unique_ptr<Library> lib;
		try {
			lib.reset (new Library (copy.string ()));
		} catch (...) {
			std::filesystem::remove_all (dir);
			throw;
		}
		// (the loaded copy stays mapped without its file)
		std::filesystem::remove_all (dir);
		loaded.push_back (std::move (lib));
		return *loaded.back ();
	}
	const LADSPA_Descriptor* by_id (unsigned long id) const
	{
		for (unsigned long i = 0;; ++i) {
			const LADSPA_Descriptor* d = entry (i);
			if (!d) return nullptr;
			if (d->UniqueID == id) return d;
		}
	}
	const LADSPA_Descriptor* entry (unsigned long i) const { return _fn (i); }

private:
	explicit Library (const std::string& path)
	{
		_handle = dlopen (path.c_str (), RTLD_NOW | RTLD_LOCAL);
		if (!_handle) throw std::runtime_error (dlerror ());
		_fn = reinterpret_cast<LADSPA_Descriptor_Function> (dlsym (_handle, "ladspa_descriptor"));
		if (!_fn) throw std::runtime_error ("no ladspa_descriptor");
	}
	void* _handle = nullptr;
	LADSPA_Descriptor_Function _fn = nullptr;
};

// Default value of a control port from its hints, as hosts compute it.
inline float default_value (const LADSPA_PortRangeHint& h)
{
	const int d = h.HintDescriptor & LADSPA_HINT_DEFAULT_MASK;
	const float lo = h.LowerBound, hi = h.UpperBound;
	const bool lg = LADSPA_IS_HINT_LOGARITHMIC (h.HintDescriptor);
	auto mix = [&] (float t) {
		if (lg && lo > 0 && hi > 0) return float (std::exp (std::log (lo) * (1 - t) + std::log (hi) * t));
		return lo * (1 - t) + hi * t;
	};
	switch (d) {
	case LADSPA_HINT_DEFAULT_MINIMUM: return lo;
	case LADSPA_HINT_DEFAULT_LOW: return mix (0.25f);
	case LADSPA_HINT_DEFAULT_MIDDLE: return mix (0.5f);
	case LADSPA_HINT_DEFAULT_HIGH: return mix (0.75f);
	case LADSPA_HINT_DEFAULT_MAXIMUM: return hi;
	case LADSPA_HINT_DEFAULT_1: return 1.0f;
	case LADSPA_HINT_DEFAULT_100: return 100.0f;
	case LADSPA_HINT_DEFAULT_440: return 440.0f;
	default: return 0.0f;
	}
}

// One plug-in instance with its own port storage. Audio ports are connected
// to per-port buffers; the in-place mode connects outputs to the inputs.
class Plugin {
public:
	Plugin (unsigned long id, unsigned long rate, bool in_place = false, bool mono = false)
	    : Plugin (Library::get (), id, rate, in_place, mono)
	{
	}
	Plugin (Library& lib, unsigned long id, unsigned long rate, bool in_place = false, bool mono = false)
	    : _rate (rate)
	{
		_d = lib.by_id (id);
		if (!_d) throw std::runtime_error ("unknown id " + std::to_string (id));
		_h = _d->instantiate (_d, rate);
		if (!_h) throw std::runtime_error ("instantiate failed");
		_controls.assign (_d->PortCount, 0.0f);
		_audio.resize (_d->PortCount);
		for (unsigned long p = 0; p < _d->PortCount; ++p) {
			const auto pd = _d->PortDescriptors[p];
			if (LADSPA_IS_PORT_CONTROL (pd)) {
				_controls[p] = LADSPA_IS_PORT_INPUT (pd) ? default_value (_d->PortRangeHints[p]) : -12345.0f;
				_d->connect_port (_h, p, &_controls[p]);
			} else if (LADSPA_IS_PORT_INPUT (pd))
				_ins.push_back (p);
			else
				_outs.push_back (p);
		}
		_mono = mono;
		_in_place = in_place;
		if (_d->activate) _d->activate (_h);
	}
	~Plugin ()
	{
		if (_d->deactivate) _d->deactivate (_h);
		_d->cleanup (_h);
	}
	Plugin (const Plugin&) = delete;
	Plugin& operator= (const Plugin&) = delete;

	const LADSPA_Descriptor* descriptor () const { return _d; }
	unsigned long rate () const { return _rate; }
	int port (const std::string& name, int nth = 0) const
	{
		for (unsigned long p = 0; p < _d->PortCount; ++p)
			if (name == _d->PortNames[p] && nth-- == 0) return int (p);
		throw std::runtime_error ("no port " + name);
	}
	void set (const std::string& name, float v, int nth = 0) { _controls[port (name, nth)] = v; }
	void set (int p, float v) { _controls[p] = v; }
	float get (const std::string& name, int nth = 0) const { return _controls[port (name, nth)]; }
	float get (int p) const { return _controls[p]; }
	size_t inputs () const { return _ins.size (); }

	// Runs the given input channels through in blocks of block_size samples
	// and returns the output channels. With mono, only the first input and
	// output are connected.
	std::vector<std::vector<float>> process (const std::vector<std::vector<float>>& in, size_t block_size = 256)
	{
		const size_t n = in.empty () ? 0 : in[0].size ();
		const size_t nin = _mono ? 1 : _ins.size ();
		std::vector<std::vector<float>> out (_mono ? 1 : _outs.size (), std::vector<float> (n, 0.0f));
		std::vector<std::vector<float>> ibuf (nin, std::vector<float> (block_size));
		std::vector<std::vector<float>> obuf (out.size (), std::vector<float> (block_size));
		for (size_t c = 0; c < _ins.size (); ++c)
			_d->connect_port (_h, _ins[c], c < nin ? ibuf[c].data () : nullptr);
		for (size_t c = 0; c < _outs.size (); ++c)
			_d->connect_port (_h, _outs[c], c < out.size () ? (_in_place && c < nin ? ibuf[c].data () : obuf[c].data ()) : nullptr);
		for (size_t s = 0; s < n; s += block_size) {
			const size_t len = std::min (block_size, n - s);
			for (size_t c = 0; c < nin; ++c)
				for (size_t i = 0; i < len; ++i) ibuf[c][i] = in[std::min (c, in.size () - 1)][s + i];
			for (auto& o : obuf) std::fill (o.begin (), o.end (), -7777.0f);
			_d->run (_h, len);
			for (size_t c = 0; c < out.size (); ++c) {
				const float* src = (_in_place && c < nin) ? ibuf[c].data () : obuf[c].data ();
				for (size_t i = 0; i < len; ++i) out[c][s + i] = src[i];
			}
		}
		return out;
	}
	LADSPA_Handle handle () const { return _h; }

private:
	const LADSPA_Descriptor* _d = nullptr;
	LADSPA_Handle _h = nullptr;
	unsigned long _rate;
	std::vector<float> _controls;
	std::vector<unsigned long> _ins, _outs;
	std::vector<std::vector<float>> _audio;
	bool _mono = false, _in_place = false;
};

// ---- signals and measurements ---------------------------------------------

inline std::vector<float> sine (double f, double fs, size_t n, double amp = 0.5)
{
	std::vector<float> v (n);
	for (size_t i = 0; i < n; ++i) v[i] = float (amp * std::sin (2.0 * M_PI * f * double (i) / fs));
	return v;
}

inline double rms (const std::vector<float>& v, size_t from, size_t to)
{
	double s = 0;
	for (size_t i = from; i < to; ++i) s += double (v[i]) * v[i];
	return std::sqrt (s / double (std::max<size_t> (1, to - from)));
}

inline double db (double x) { return 20.0 * std::log10 (std::max (x, 1e-20)); }

inline double peak (const std::vector<float>& v, size_t from, size_t to)
{
	double p = 0;
	for (size_t i = from; i < to; ++i) p = std::max (p, double (std::fabs (v[i])));
	return p;
}

// Steady-state gain in dB of channel ch at frequency f: a sine runs for
// settle + measure seconds; the last measure seconds are compared.
inline double gain_at (Plugin& p, double f, int ch = 0, double settle = 0.4, double measure = 0.2, double amp = 0.25)
{
	const double fs = double (p.rate ());
	const size_t n = size_t ((settle + measure) * fs);
	auto x = sine (f, fs, n, amp);
	auto y = p.process ({x, x});
	const size_t from = size_t (settle * fs);
	return db (rms (y[ch], from, n) / rms (x, from, n));
}

// Lag (in samples) of y against x by cross-correlation over 0..max_lag.
inline int measured_delay (const std::vector<float>& x, const std::vector<float>& y, int max_lag)
{
	int best = 0;
	double best_v = -1e300;
	for (int lag = 0; lag <= max_lag; ++lag) {
		double s = 0;
		for (size_t i = size_t (lag); i < y.size (); ++i) s += double (y[i]) * x[i - lag];
		if (s > best_v) {
			best_v = s;
			best = lag;
		}
	}
	return best;
}

inline std::vector<float> noise (size_t n, unsigned seed = 1, double amp = 0.25)
{
	std::vector<float> v (n);
	uint32_t s = seed * 2654435761u + 1;
	for (size_t i = 0; i < n; ++i) {
		s = s * 1664525u + 1013904223u;
		v[i] = float (amp * (double (s >> 8) / double (1 << 24) * 2.0 - 1.0));
	}
	return v;
}

} // namespace testhost
