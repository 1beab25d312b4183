#pragma once

/* LevelMeterBase: one engine peak meter as a row (LevelMeterHBox, vertical
 * bars) or column (LevelMeterVBox, horizontal bars) of meter bars, one per
 * metered channel (MIDI channels first). Colours, colour knees and the
 * deflection law follow the meter's type; the owner polls update_meters from
 * its meter refresh. GUI thread only. */

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtkmm/box.h>
#include <sigc++/trackable.h>

#include "zelt/event_loop.h"
#include "zelt/signals.h"

#include "velmor/session/session_handle.h"
#include "velmor/process/chan_count.h"
#include "velmor/util/types.h"

#include "widgets/fastmeter.h"

namespace VELMOR {
class PeakMeter;
}

/* What a level of a meter type shows: the fraction of the bar (0 to 1) for a
 * reading in dBFS, with the line-up offsets of the GUI options. */
namespace MeterLaw {

float log6 (float v);   /* 0 to 115 */
float log0 (float v);   /* 0 to 100 */
/* K-system deflection (0 to 1) of a reading in dBFS on the K-`k` scale (20,
 * 14 or 12 dB of headroom). */
float kdefl (float v, int k);
/* DIN deflection (0 to 1) of a level in dB already shifted by the DIN
 * line-up offset (din_offset). */
float din (float y);
float db_to_coeff_safe (float y); /* 10^(y/20), 0 at -318.8 dB and below */

/* offsets by option index (out-of-range indices as the laws say) */
float line_up_offset (int line_up_level);
float vu_offset (int vu_standard);
float din_offset (int line_up_din);

/* the bar's level and peak marker (-1: none) for reading x and peak p */
void deflection (VELMOR::MeterType, float x, float p, int line_up_level, int line_up_din, int vu_standard, float& level, float& peak);

/* The ten colours (RGBA) and the four colour knees a bar's FastMeter is made
 * with. */
struct Scheme {
	uint32_t c[10];
	float stop[4];
};
/* the bar colours and knees of a type (MIDI for MIDI channels) */
Scheme scheme (VELMOR::MeterType, bool midi, int line_up_level);

} // namespace MeterLaw

/* The bars are FastMeter widgets the box owns, made and remade by
 * setup_meters. The PeakMeter they show is the engine's and held as a plain
 * pointer: the owner must set another (or none) before it goes. */
class LevelMeterBase : public VELMOR::SessionHandlePtr, public virtual sigc::trackable
{
public:
	/* `parent` null: the meter makes its own record */
	LevelMeterBase (VELMOR::Session*, ZELT::EventLoop::InvalidationRecord* parent, VelmorWidgets::FastMeter::Orientation);
	virtual ~LevelMeterBase ();

	// binds the bars to a meter (null: none, the bars go at the next setup);
	// the meter is the engine's, not owned; its configuration and type changes
	// (delivered in the GUI thread) rebuild the bars
	virtual void set_meter (VELMOR::PeakMeter*);
	VELMOR::PeakMeter* meter () const { return _meter; }

	// one bar per metered channel: len is the bars' length in pixels, width the
	// bar width for one or two channels and thin the one for three or more
	// (unscaled pixels). Keeps the bars when nothing changed.
	void setup_meters (int len = 0, int width = 3, int thin = 2);
	/* the overall maximum peak (dBFS) since the last clear */
	// (0 without a meter); MIDI bars show the peak, audio bars the meter type's
	// deflection with its peak marker
	float update_meters ();
	// empties the bars and forgets the held peaks (and the overload highlights)
	void clear_meters (bool reset_highlight = true);
	// unpacks every bar (setup_meters packs them again)
	void hide_meters ();
	// shows at most cnt audio bars (0: all); the MIDI bars always show
	void set_max_audio_meter_count (unsigned int cnt = 0);

	// clicks on any bar; a button 1 release also clears the bars' peaks first
	ZELT::Signal<bool (GdkEventButton*)> ButtonPress;
	ZELT::Signal<bool (GdkEventButton*)> ButtonRelease;

	/* for tests and the strips that draw around the bars */
	size_t n_bars_packed () const;
	VelmorWidgets::FastMeter* bar (size_t i) const { return i < _meters.size () ? _meters[i].meter : 0; }
	bool bar_packed (size_t i) const { return i < _meters.size () && _meters[i].packed; }
	VELMOR::MeterType meter_type_shown () const { return _visible_meter_type; }

protected:
	// the box the bars go into (the derived class is the box)
	virtual void mtr_pack (Gtk::Widget&) = 0;
	virtual void mtr_remove (Gtk::Widget&) = 0;

private:
	/* One bar: its widget (owned, remade when its size, the type or the
	 * colours change), its size as made, whether it is packed, and its
	 * peak since the last clear (dBFS). */
	struct MeterInfo {
		VelmorWidgets::FastMeter* meter = 0;
		int16_t width = 0;
		int length = 0;
		bool packed = false;
		float max_peak = -INFINITY;
	};

	void parameter_changed (std::string const&);
	void configuration_changed (VELMOR::ChanCount);
	void meter_type_changed (VELMOR::MeterType);
	void color_handler ();
	bool meter_button_press (GdkEventButton*);
	bool meter_button_release (GdkEventButton*);
	void unpack_all ();

	/* the connections die with the owner (the box's own record when none is given) */
	ZELT::EventLoop::InvalidationRecord* _parent_invalidator;
	bool _owns_invalidator;
	// not owned
	VELMOR::PeakMeter* _meter;
	VelmorWidgets::FastMeter::Orientation _meter_orientation;
	// the widths and length setup_meters was last given, for the rebuilds
	uint16_t _regular_meter_width;
	int _meter_length;
	uint16_t _thin_meter_width;
	std::vector<MeterInfo> _meters;
	// highest peak of all channels since the last clear, dBFS
	float _max_peak;
	VELMOR::MeterType _visible_meter_type;
	// the MIDI and total channel counts the bars were made for
	uint32_t _midi_count;
	uint32_t _meter_count;
	uint32_t _max_visible_meters;

	ZELT::ScopedConnection _configuration_connection;
	ZELT::ScopedConnection _meter_type_connection;
	ZELT::ScopedConnection _parameter_connection;
	sigc::connection _ui_parameter_connection;
	sigc::connection _colors_connection;
	// the bars are made again at the next setup (colours, options, another meter)
	bool _rebuild_pending;
};

/* Made by GainMeterBase for its meter, by the application bar for the editor
 * meter and by the meter page's strips; the maker packs and owns it. */
class LevelMeterHBox : public LevelMeterBase, public Gtk::HBox
{
public:
	// vertical bars side by side (the strips' meter)
	LevelMeterHBox (VELMOR::Session*);
	~LevelMeterHBox ();

protected:
	void mtr_pack (Gtk::Widget&) override;
	void mtr_remove (Gtk::Widget&) override;
};

/* Made by the record page's track rows for their input meters; the row owns
 * it. */
class LevelMeterVBox : public LevelMeterBase, public Gtk::VBox
{
public:
	// horizontal bars stacked (the horizontal meters)
	LevelMeterVBox (VELMOR::Session*);
	~LevelMeterVBox ();

protected:
	void mtr_pack (Gtk::Widget&) override;
	void mtr_remove (Gtk::Widget&) override;
};
