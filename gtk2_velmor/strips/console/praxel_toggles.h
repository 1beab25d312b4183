#pragma once

/* The console strip's switches: PraxelToggle (a lamp with a text beside it,
 * bound to one control: on while the control holds the toggle's active
 * value, a click flips it; with a bus index the click follows the mix-bus
 * assignment rules) and its styles (vertical, tiny, expand chevron, square,
 * solo), the labelled keys (PraxelButton; PraxelBigToggle, the solo and mute
 * keys that show implied states too; PraxelActionToggle, bound to a toggle
 * action) and the spill button. GUI thread only. */

#include <memory>
#include <string>

#include <gtkmm/action.h>
#include <sigc++/signal.h>

#include "zelt/controllable.h"
#include "zelt/signals.h"

#include "zedor2ezu/activatable.h"

#include "strips/console/praxel_widget.h"

class PraxelToggle : public PraxelWidget, public ZELT::ScopedConnectionList
{
public:
	PraxelToggle (VelmorCanvas::Item* parent);
	~PraxelToggle () override;

	virtual void set_controllable (std::shared_ptr<VELMOR::Stripable>, std::shared_ptr<ZELT::Controllable>);
	virtual void color_handler ();
	virtual bool event_handler (GdkEvent*);
	virtual void toggle_state ();
	/* 0 off, 1 partly on (drawn as an outline), 2 on */
	virtual int active_state () const;

	void update_display () override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override;
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

	sigc::signal<bool, GdkEventButton*> signal_press;
	sigc::signal<bool, GdkEventButton*> signal_release;

	std::string text;
	std::string color_name;
	double led_active_color[3];
	double fill_color[3];
	float active_value;
	float shown_value;
	int bus_index;

protected:
	/* the drawing unit and the corner radius */
	float s () const { return unit (); }
	float radius (float h) const;
	void release_step (GdkEventButton*);
	void draw_lamp (Cairo::RefPtr<Cairo::Context> const&, double l, double r, int state) const;
	sigc::connection _colors_connection;
};

class PraxelVerticalToggle : public PraxelToggle
{
public:
	PraxelVerticalToggle (VelmorCanvas::Item* parent, int lamp_size) : PraxelToggle (parent), lamp_size (lamp_size) {}
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override;
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
	int lamp_size;
};

class PraxelSquareToggle : public PraxelToggle
{
public:
	PraxelSquareToggle (VelmorCanvas::Item* parent, int n) : PraxelToggle (parent) { active_value = n; }
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
};

class PraxelTinyToggle : public PraxelToggle
{
public:
	PraxelTinyToggle (VelmorCanvas::Item* parent) : PraxelToggle (parent) {}
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
};

class PraxelExpandToggle : public PraxelToggle
{
public:
	PraxelExpandToggle (VelmorCanvas::Item* parent) : PraxelToggle (parent), expanded (false) {}
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
	bool event_handler (GdkEvent*) override;
	void toggle_state () override {}
	void set_active (bool);
	void toggle (bool all);

	bool expanded;
	sigc::signal<void, bool> signal_expand;
};

class PraxelSoloToggle : public PraxelToggle
{
public:
	PraxelSoloToggle (VelmorCanvas::Item* parent) : PraxelToggle (parent) {}
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
};

class PraxelButton : public PraxelToggle
{
public:
	PraxelButton (VelmorCanvas::Item* parent, float active);
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override;
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
};

class PraxelBigToggle : public PraxelButton
{
public:
	PraxelBigToggle (VelmorCanvas::Item* parent, bool shows_solo);
	void set_controllable (std::shared_ptr<VELMOR::Stripable>, std::shared_ptr<ZELT::Controllable>) override;
	void update_display () override;
	int active_state () const override;
	void update_solo_display ();

	bool shows_solo;
};

class PraxelActionToggle : public PraxelButton, public Zedor2ezu::Activatable
{
public:
	PraxelActionToggle (VelmorCanvas::Item* parent);
	void set_related_action (Glib::RefPtr<Gtk::Action>) override;
	void update_display () override;
	int active_state () const override;

private:
	bool button_release (GdkEventButton*);
	sigc::connection _toggled;
	sigc::connection _sensitive;
};

/* Shows the mixer's strips of one VCA or bus only, or all of them again. */
class PraxelSpillButton : public PraxelButton
{
public:
	PraxelSpillButton (VelmorCanvas::Item* parent);
	~PraxelSpillButton () override;
	void set_stripable (std::shared_ptr<VELMOR::Stripable> s) { _stripable = s; }
	int active_state () const override;
	void set_spill_state (std::shared_ptr<VELMOR::Stripable>);
	bool spill_press (GdkEventButton*);
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
	std::string const& tooltip_text () const { return _tip; }

private:
	sigc::connection _spill_connection;
	std::string _tip;
};
