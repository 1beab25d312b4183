#pragma once

/* Vector-base amplitude panning of any number of inputs over a speaker layout
 * of three or more outputs: each input goes to the pair of neighbouring
 * speakers around its direction (the triangle of speakers around it when the
 * layout has speakers above or below the listener), with gains of constant
 * power. The layout is the session's (`Session::speakers`) when it has as many
 * speakers as the panner has outputs, else speakers spread evenly round the
 * listener, the first ahead.
 *
 * Directions are those of ZELT::spherical_to_cartesian: azimuth 0 ahead, 90 to
 * the left, growing counter-clockwise seen from above; elevation 90 overhead.
 * The azimuth control (0 to 1) is the azimuth in turns; the elevation control
 * (0 to 1) the elevation in quarter turns; with several inputs the width
 * control (-1 to 1) spreads them over an arc centred on the azimuth, the first
 * input on its left-hand end (counter-clockwise): at a width of 1 they stand
 * evenly round the whole circle, at a negative width in reverse order.
 *
 * GUI thread but for distribute_one (process thread). */

#include <atomic>
#include <memory>
#include <vector>

#include "zelt/spherical.h"

#include "velmor/mixer/panner.h"

namespace VELMOR {

class Speakers;

class VBAPanner : public Panner
{
public:
	static const char* panner_uri () { return "http://praxel.org/panner/vbap"; }
	VBAPanner (std::shared_ptr<Pannable>);
	~VBAPanner ();

	ChanCount in () const override { return ChanCount (DataType::AUDIO, _n_in); }
	ChanCount out () const override { return ChanCount (DataType::AUDIO, _n_out); }
	void configure_io (ChanCount in, ChanCount out) override;
	std::string uri () const override { return panner_uri (); }
	std::set<Noktal::Parameter> what_can_be_automated () const override;
	std::string value_as_string (std::shared_ptr<const AutomationControl>) const override;
	std::pair<double, double> position_range () const override { return std::make_pair (0.0, 1.0); }
	void reset () override;

	std::shared_ptr<Speakers> get_speakers () const override;
	ZELT::AngularVector signal_position (uint32_t input) const override;

	/* the span in degrees that `n` inputs cover at width `w` (0 for one input) */
	static double signal_span (uint32_t n, double w);
	/* the direction of input `i` of `n`, for azimuth, elevation and width control values */
	static ZELT::AngularVector signal_direction (uint32_t i, uint32_t n, double azimuth, double elevation, double width);

	/* The gains of one direction over the layout's speakers (in speaker order),
	 * of constant power: what distribute_one applies. */
	std::vector<float> gains_for (ZELT::AngularVector const&) const;
	/* whether the layout has speakers above or below the listener */
	bool three_dimensional () const;

protected:
	void distribute_one (AudioBuffer& src, BufferSet& obufs, gain_t gain_coeff, pframes_t nframes, uint32_t which) override;

private:
	struct Geometry;
	void speakers_changed ();
	void publish (Geometry*);
	static void compute_gains (Geometry const&, ZELT::AngularVector const&, float* out, uint32_t n_out);

	uint32_t _n_in = 0;
	uint32_t _n_out = 0;
	std::shared_ptr<Speakers> _session_speakers;
	std::shared_ptr<Speakers> _own_speakers;
	std::atomic<Geometry const*> _geometry;
	ZELT::ScopedConnectionList _connections;

	/* process thread only: the gains in use and the ones wanted, per input and output */
	std::vector<float> _current;
	std::vector<float> _desired;
	bool _first = true;
	double _gains_az = -1, _gains_el = -1, _gains_w = -2;
	Geometry const* _gains_geometry = nullptr;
};

} /* namespace VELMOR */
