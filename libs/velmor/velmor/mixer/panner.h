#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "zelt/signals.h"
#include "zelt/spherical.h"
#include "zelt/stateful.h"

#include "velmor/util/types.h"
#include "velmor/process/chan_count.h"
#include "velmor/control/automation_types.h"

namespace VELMOR {

class AudioBuffer;
class BufferSet;
class Pannable;
class AutomationControl;
class Speakers;

/* Distributes its inputs over its outputs. Positions go from 0 (left) to 1 (right).
 * Made by the PannerManager's factories and owned by a PannerShell; its controls
 * live in the Pannable, which the GUI thread sets and distribute reads. */
class Panner : public ZELT::Stateful
{
public:
	Panner (std::shared_ptr<Pannable>);
	virtual ~Panner ();

	/* the channel counts it pans from and to */
	virtual ChanCount in () const = 0;
	virtual ChanCount out () const = 0;

	virtual void configure_io (ChanCount, ChanCount) {}

	/* set the pannable's position (or width) control, unless clamping refuses the value */
	virtual void set_position (double);
	virtual void set_width (double);
	/* The direction of a panner that places its inputs round the listener: the
	 * azimuth control (0 to 1, wrapped into it) and the elevation control (0 to 1,
	 * clamped). */
	void set_azimuth (double);
	void set_elevation (double);
	virtual double position () const;
	virtual double width () const;
	/* bring a value into what this panner can do; false when it cannot */
	virtual bool clamp_position (double&) { return true; }
	virtual bool clamp_width (double&) { return true; }
	virtual std::pair<double, double> position_range () const { return std::make_pair (0.0, 1.0); }
	virtual std::pair<double, double> width_range () const { return std::make_pair (-1.0, 1.0); }

	/* the pan parameters it has, and a value as the user reads it ("L:50 R:50" ...) */
	virtual std::set<Noktal::Parameter> what_can_be_automated () const;
	virtual std::string value_as_string (std::shared_ptr<const AutomationControl>) const;

	/* Mixes the inputs into the outputs (adding), with gain_coeff applied. */
	void distribute (BufferSet& ibufs, BufferSet& obufs, gain_t gain_coeff, pframes_t nframes);
	/* The same into outputs whose contents do not count: they end up holding only the
	 * panned inputs (the first input writes where the others add). */
	void distribute_replacing (BufferSet& ibufs, BufferSet& obufs, gain_t gain_coeff, pframes_t nframes);

	std::shared_ptr<Pannable> pannable () const { return _pannable; }

	/* A panner that places its inputs between speakers: its layout (none for the
	 * others), and where each input goes (degrees, as ZELT::spherical_to_cartesian
	 * takes them). */
	virtual std::shared_ptr<Speakers> get_speakers () const;
	virtual ZELT::AngularVector signal_position (uint32_t input) const;

	/* Puts the pan controls back to where a new panner starts (centre, full width). */
	virtual void reset () {}

	/* A batch of control changes made as one gesture: SignalPositionChanged is held
	 * back until the outermost thaw, and emitted once then. */
	void freeze ();
	void thaw ();
	bool frozen () const { return _frozen > 0; }

	/* the "Panner" node names the panner by its URI; the controls are the pannable's
	 * (set_state reads nothing) */
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int) override { return 0; }

	ZELT::Signal<void ()> SignalPositionChanged;

	/* the panner's lasting name (saved, and how the GUI picks its widget) */
	virtual std::string uri () const = 0;

protected:
	/* Process thread (through the panner shell's run): mix `nframes` of input `which`,
	 * scaled by `gain_coeff`, into obufs (or, while _replace is set, write outputs 0
	 * and 1 instead of adding). Reads the position controls without locks.
	 * Real-time safe. */
	virtual void distribute_one (AudioBuffer& src, BufferSet& obufs, gain_t gain_coeff, pframes_t nframes, uint32_t which) = 0;
	/* whether distribute_one of the first input can write outputs 0 and 1 instead of adding */
	virtual bool first_input_can_replace () const { return false; }

protected:
	bool _replace = false;
	int _frozen = 0;

	std::shared_ptr<Pannable> _pannable;
};

/* One output channel of a panner at a steady gain: added, or written when `replace`
 * (a gain of zero writes silence, or adds nothing). */
void pan_steady (Sample* dst, Sample const* src, pframes_t n, gain_t g, bool replace);

/* One input to two outputs, equal power (-3 dB in the middle). */
class Panner1in2out : public Panner
{
public:
	static const char* panner_uri () { return "http://praxel.org/panner/1in2out"; }
	Panner1in2out (std::shared_ptr<Pannable>);
	ChanCount in () const override { return ChanCount (DataType::AUDIO, 1); }
	ChanCount out () const override { return ChanCount (DataType::AUDIO, 2); }
	std::string uri () const override { return panner_uri (); }
	std::set<Noktal::Parameter> what_can_be_automated () const override;
	void reset () override;

	/* gains for a position, with the equal-power law */
	static void gains_at (double pos, float& left, float& right);

protected:
	void distribute_one (AudioBuffer& src, BufferSet& obufs, gain_t gain_coeff, pframes_t nframes, uint32_t which) override;
	bool first_input_can_replace () const override { return true; }

private:
	float _desired_left, _desired_right;
	float _left, _right;
	bool _first;
	/* the gains of the last position seen (the law is worked out only when it moves) */
	double _gains_pos;
	float _pos_left, _pos_right;
};

/* Two inputs to two outputs: position and width of the stereo image. */
class Panner2in2out : public Panner
{
public:
	static const char* panner_uri () { return "http://praxel.org/panner/2in2out"; }
	Panner2in2out (std::shared_ptr<Pannable>);
	ChanCount in () const override { return ChanCount (DataType::AUDIO, 2); }
	ChanCount out () const override { return ChanCount (DataType::AUDIO, 2); }
	std::string uri () const override { return panner_uri (); }
	/* the position and the width */
	std::set<Noktal::Parameter> what_can_be_automated () const override;
	bool clamp_position (double&) override;
	bool clamp_width (double&) override;
	std::pair<double, double> position_range () const override;
	std::pair<double, double> width_range () const override;
	void reset () override;

protected:
	void distribute_one (AudioBuffer& src, BufferSet& obufs, gain_t gain_coeff, pframes_t nframes, uint32_t which) override;
	bool first_input_can_replace () const override { return true; }

private:
	float _left[2], _right[2];
	bool _first;
	/* the gains of each side for the position and width they were worked out for */
	double _gains_pos = -1.0, _gains_width = -1.0;
	float _want_left[2] = { 0, 0 }, _want_right[2] = { 0, 0 };
};

/* Two inputs to two outputs: attenuates one side (balance control). */
class PannerBalance : public Panner
{
public:
	static const char* panner_uri () { return "http://praxel.org/panner/balance"; }
	PannerBalance (std::shared_ptr<Pannable>);
	ChanCount in () const override { return ChanCount (DataType::AUDIO, 2); }
	ChanCount out () const override { return ChanCount (DataType::AUDIO, 2); }
	std::string uri () const override { return panner_uri (); }
	std::set<Noktal::Parameter> what_can_be_automated () const override;
	std::string value_as_string (std::shared_ptr<const AutomationControl>) const override;
	void reset () override;

protected:
	void distribute_one (AudioBuffer& src, BufferSet& obufs, gain_t gain_coeff, pframes_t nframes, uint32_t which) override;

private:
	float _gain[2];
	bool _first;
};

/* One panner the manager knows: its channel counts (-1: any), how much it is
 * preferred, and how to make one. */
struct PannerInfo {
	std::string name;
	std::string uri;
	/* the URI by which the GUI picks the widget that shows this panner */
	std::string gui_uri;
	int32_t in;  /* -1: any */
	int32_t out; /* -1: any */
	uint32_t min_out = 0; /* with `out` -1: at least this many
	 * only for fewer inputs than outputs (as many of each go straight through) */
	bool fewer_ins = false;
	uint32_t priority;
	std::function<Panner* (std::shared_ptr<Pannable>)> factory;
};

/* The panners there are, by channel configuration. */
class PannerManager
{
public:
	/* the one manager, made at first use with the built-in panners */
	static PannerManager& instance ();

	/* the panners that fit the counts */
	std::list<PannerInfo const*> get_available_panners (uint32_t a_in, uint32_t a_out) const;
	std::list<PannerInfo const*> get_available_panners (ChanCount in, ChanCount out) const
	{
		return get_available_panners (in.n_audio (), out.n_audio ());
	}
	/* the panner with that URI when it fits, else the fitting one of highest priority;
	 * null when none fits */
	PannerInfo const* select_panner (ChanCount in, ChanCount out, std::string const& uri = "");
	PannerInfo const* get_by_uri (std::string const&) const;

	std::list<PannerInfo> const& panner_info () const { return _panners; }

private:
	PannerManager ();
	std::list<PannerInfo> _panners;
};

} /* namespace VELMOR */
