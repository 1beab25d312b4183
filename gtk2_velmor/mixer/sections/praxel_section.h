#pragma once

/* What the console strip's engine-bound sections (fader, panner, EQs,
 * dynamics, de-esser, denoiser, K-meter, bus section) share on top of the
 * section framework: the kind of route bound (track or ordinary bus, mix bus,
 * master), binding a widget to one of the route's channel-strip numbers,
 * the 40 ms meter poll that may pause while the canvas is unmapped, the
 * collapse of a fat section by its channel-strip view type, and the steps
 * of the cached background every section draws the same way.
 *
 * A section is rebound from scratch on every `set_strip_route` and again
 * when the route's channel strip changes its processors (a style switch).
 * Sections never delete themselves: the host strip destroys the canvas.
 * GUI thread only. */

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include "velmor/process/processor.h"

#include "strips/console/praxel_strip.h"

class PraxelKnob;
class PraxelToggle;
class PraxelMeterDot;
class PraxelModeSelector;
class PraxelExpandToggle;
class PraxelTinyToggle;

/* Made by the constructor of its section canvas in the canvas's root and
 * deleted with the canvas; unbound (every widget hidden, meters idle) until
 * the canvas binds a route. Its widgets set the route's channel-strip
 * controls at once and follow the controls' own changes. The 40 ms poll calls
 * meter () on the GUI thread. */
class PraxelSection : public PraxelStrip
{
public:
	/* `view`: the channel-strip view type a fat section collapses by
	 * (NotChannelStrip for sections that never collapse); `title`: the
	 * upright text of the collapsed look. */
	PraxelSection (VelmorCanvas::Item* parent, int section_number, VELMOR::Processor::ChannelStripType view, std::string const& title);
	~PraxelSection () override;

	void set_strip_route (std::shared_ptr<VELMOR::Route>, bool in_mixer) override;
	void strip_property_changed (ZELT::PropertyChange const&) override {}
	void render (VelmorCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	bool collapsed () const override;

	/* the 40 ms meter update of the section's meters */
	virtual void meter () {}
	/* the host's canvas was mapped or unmapped */
	void set_mapped (bool);
	/* Whether the page holding the section is on the screen. A page the
	 * main window's notebook leaves hides its windows without unmapping
	 * the canvases inside them, so the page's owner says so. */
	void set_on_screen (bool);
	/* the section's meter poll is on the timer now */
	bool meter_polling () const { return _meter_connection.connected (); }

	/* Asks the route (every route of the session with `all`) to fold or
	 * unfold this section's view type; the look follows through
	 * collapse_change when the route says so. */
	void collapse (bool yes, bool all);
	/* The route's fold state of a view type changed: a fat section of
	 * that type shows the collapsed look (only the chevron and the tiny
	 * in switch) or binds its widgets again; `force` redraws even when
	 * the state is as shown. */
	void collapse_change (VELMOR::Processor::ChannelStripType, bool force);

	bool is_master () const;
	/* the mix-bus number, 0 on every other route */
	int bus_number () const;
	bool is_mix_bus () const { return bus_number () != 0 && !is_master (); }
	/* a track or an ordinary bus */
	bool is_channel () const { return _route && !is_master () && bus_number () == 0; }

	/* A text of the last background drawn, with the top-left pixel it was
	 * drawn at; markup is kept as given. Lets the strip's look be checked
	 * without reading glyphs back. */
	struct DrawnLegend {
		std::string text;
		double x;
		double y;
		int width;
		int height;
	};
	std::vector<DrawnLegend> const& drawn_legends () const { return _drawn_legends; }
	/* the upright text of the collapsed look */
	std::string const& title () const { return _title; }

	PraxelExpandToggle* expand_toggle () const { return _expand; }
	PraxelTinyToggle* tiny_toggle () const { return _tiny; }

protected:
	/* shows and binds the widgets for the bound route (every child is
	 * hidden and unbound before) */
	virtual void bind_widgets () = 0;
	/* the identifier the tiny toggle of the collapsed look switches */
	virtual int in_switch_id () const { return -1; }
	/* Whether the section binds its widgets on the bound route: sections
	 * that show nothing on some routes (the master, the mix busses, a
	 * route without a surround send) answer false there, and then connect
	 * nothing, show no chevron and never look folded. */
	virtual bool binds_route () const { return (bool) _route; }
	/* a fat section that binds its route shows the chevron and follows the
	 * route's fold state of its view type (applied at once) */
	void follow_collapse ();
	/* whether the meter poll also pauses while the section is collapsed
	 * (dynamics sections); every section's poll pauses while its canvas is
	 * unmapped */
	virtual bool meter_pauses () const { return true; }
	void pause_meter_where_unseen ();

	float u () const { return unit (); }

	/* building: the widget joins the section's widget list */
	PraxelKnob* knob (PraxelKnob*, std::string const& colour, std::string const (&legends)[11], std::string const& tip = std::string ());
	PraxelToggle* toggle (PraxelToggle*, std::string const& text, std::string const& colour = std::string (), std::string const& tip = std::string ());
	template <typename W>
	W* add (W* w)
	{
		add_widget (w);
		return w;
	}
	/* the expand toggle and, with `tiny`, the in switch of the collapsed
	 * look (a section without an in switch has none) */
	void make_collapse_toggles (bool tiny = true);
	void start_meter_timer ();

	/* layout: size, then position, in pixels */
	static void place (PraxelWidget*, double x, double y, double w, double h);

	/* binding: show first, then bind to a channel-strip number */
	void bind (PraxelKnob*, int id, int index = 0);
	void bind (PraxelToggle*, int id, int index = 0);
	void bind_meter (PraxelMeterDot*, int meter_id);
	void bind_mode (PraxelModeSelector*, std::shared_ptr<VELMOR::AutomationControl> (VELMOR::Route::*) () const);
	void bind_mode (PraxelModeSelector*, int id);
	void bind_control (PraxelKnob*, std::shared_ptr<ZELT::Controllable>);
	void bind_control (PraxelToggle*, std::shared_ptr<ZELT::Controllable>);

	/* background: panel, clip (and puddle); then widgets, gradient when
	 * fat, textures, border. Both in window coordinates of the section. */
	void bg_begin (Cairo::RefPtr<Cairo::Context> const&, double W, double H, bool puddle) const;
	/* the section's size in window pixels into W and H, and its panel begun
	 * as bg_begin does; false, drawing nothing, without a route or while the
	 * section is fat and collapsed */
	bool bg_open (Cairo::RefPtr<Cairo::Context> const&, bool puddle, double& W, double& H) const;
	void bg_end (Cairo::RefPtr<Cairo::Context> const&, double W, double H, bool flag, bool selected, bool outline_selected = false) const;
	/* as bg_end, `over` drawing on top of the widgets' backgrounds (and the
	 * fat gradient), under the textures */
	void bg_end_over (Cairo::RefPtr<Cairo::Context> const&, double W, double H, bool flag, bool selected, std::function<void ()> const& over, bool under_gradient = false) const;
	/* the section's outline, stroked after the clip ends */
	virtual void bg_border (Cairo::RefPtr<Cairo::Context> const&, double W, double H) const;
	/* text in the lineart colour; `cx` is the centre when centred, else
	 * the left edge; returns the text's pixel height */
	int legend (Cairo::RefPtr<Cairo::Context> const&, std::string const& text, double cx, double top, double alpha = 1.0, bool centred = true, float font = 0) const;
	/* as legend, the text being Pango markup (letter spacing, mostly) */
	int legend_markup (Cairo::RefPtr<Cairo::Context> const&, std::string const& markup, double cx, double top, double alpha = 1.0, bool centred = true, float font = 0) const;
	/* a legend at full alpha, the lineart colour darkened by `shade` */
	int legend_shaded (Cairo::RefPtr<Cairo::Context> const&, std::string const& text, double cx, double top, double shade, bool centred = true) const;
	/* the pixel size a legend would take */
	void legend_size (std::string const& text, int& tw, int& th, bool markup = false, float font = 0) const;
	uint32_t section_color (char const* element) const;
	/* an image tiled from (x, y) over the clip, at alpha (none: nothing) */
	static void paint_texture (Cairo::RefPtr<Cairo::Context> const&, Glib::RefPtr<Gdk::Pixbuf> const&, double x, double y, double alpha);

	bool _in_mixer;
	VELMOR::Processor::ChannelStripType _view;
	std::string _title;
	PraxelExpandToggle* _expand;
	PraxelTinyToggle* _tiny;
	sigc::connection _meter_connection;
	/* the route's fold state changes, while a fat section follows them */
	ZELT::ScopedConnection _collapse_connection;
	bool _mapped;
	/* the section polls its meters (start_meter_timer was called) */
	bool _meter_timer = false;
	/* the page holding it is on the screen (see set_on_screen) */
	bool _on_screen = true;
	mutable std::vector<DrawnLegend> _drawn_legends;
	/* Width, in units of the strip scale, at or under which the section
	 * shows its widgets on the plain strip colour, its legends and signs
	 * having no room (0: always the full background). */
	float _plain_at_or_under = 0;
	/* Where the scratch texture goes (while buttons are not flat): on the
	 * mix busses, each by its number's offset; on every route (at the
	 * origin off a mix bus); or nowhere. */
	enum Scratch { ScratchMixBus, ScratchEveryRoute, ScratchNever };
	Scratch _scratch = ScratchMixBus;
	/* a fat section darkens towards its bottom edge */
	bool _fat_gradient = true;

private:
	void bg_finish (Cairo::RefPtr<Cairo::Context> const&, double W, double H, bool flag, bool selected, bool outline_selected, std::function<void ()> const& over, bool under_gradient) const;
	int draw_legend (Cairo::RefPtr<Cairo::Context> const&, std::string const& text, bool markup, double cx, double top, double alpha, bool centred, float font, double shade = 1.0) const;
};

/* A canvas hosting one section: its natural height may depend on the route
 * bound (the master's shorter dynamics and bus sections), and it tells the
 * section when it is mapped. */
class PraxelSectionCanvas : public PraxelStripCanvas
{
public:
	/* the height a section asks for at strip scale 1, and the K-meter's (the
	 * mixer holds a section's place at it until the section is made) */
	static constexpr float section_height = 267.f;
	static constexpr float k_meter_height = 80.f;

	PraxelSectionCanvas (float natural_height, float master_height = 0, float natural_width = 104.f);
	float natural_width () const override { return _w; }
	float natural_height () const override;
	PraxelSection* section () const { return static_cast<PraxelSection*> (_strip); }

	/* binds and asks again for the size the route's kind needs */
	void bind (std::shared_ptr<VELMOR::Route>, bool in_mixer);

protected:
	void on_map () override;
	void on_unmap () override;

	float _w;
	float _h;
	float _master_h;
};
