/* Small widgets: spacers, frames, event boxes, entries, toggles, pop-ups,
 * drop shadows, the ring of steps and the tooltip helper. */
#pragma once

#include <string>
#include <vector>

#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include "widgets/cairo_widget.h"

namespace VelmorWidgets {

/* Sets (or clears, with an empty text) a widget's tooltip. A text that is
 * Pango mark-up shows as mark-up, any other text as it is. */
void set_tooltip (Gtk::Widget&, std::string const&);
void set_tooltip (Gtk::Widget*, std::string const&);
void set_tooltip (Gtk::Widget&, std::string const& text, std::string const& tip);

/* Empty space sized as a fraction of the font height (vertical spacer: that
 * much height; horizontal: that much width). */
class VelmorVSpacer : public CairoWidget
{
public:
	explicit VelmorVSpacer (float ratio = 0.75f);
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override {}

protected:
	void on_size_request (Gtk::Requisition*) override;
	float _ratio;
};

/* Empty horizontal space `ratio` times the font's height wide (it draws nothing). */
class VelmorHSpacer : public CairoWidget
{
public:
	explicit VelmorHSpacer (float ratio = 0.75f);
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override {}

protected:
	void on_size_request (Gtk::Requisition*) override;
	float _ratio;
};

/* Space of a fixed size in pixels at GUI scale 1, scaled with the GUI. */
class VelmorScalingSpacer : public CairoWidget
{
public:
	VelmorScalingSpacer (int width = 0, int height = 0);
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override {}

protected:
	void on_size_request (Gtk::Requisition*) override;
	int _width;
	int _height;
};

/* A container with a label on its edge, drawn with cairo. Orientation 0:
 * label on top, 1: label on the left side (rotated). */
class Frame : public Gtk::Bin
{
public:
	Frame (int orientation = 0, bool boxy = false);
	~Frame () override;

	void set_label (std::string const&);
	std::string const& get_label () const { return _label_text; }
	void set_padding (int);
	int padding () const { return _padding; }
	void set_edge_color (Zedor2ezu::Color);
	void reset_edge_color ();
	/* the colour the edge is drawn in: the one set, else the theme's */
	Zedor2ezu::Color edge_color () const;

protected:
	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;
	bool on_expose_event (GdkEventExpose*) override;
	void on_add (Gtk::Widget*) override;
	void on_remove (Gtk::Widget*) override;
	void forall_vfunc (gboolean, GtkCallback, gpointer) override;

private:
	int _orientation;
	bool _boxy;
	int _padding;
	std::string _label_text;
	Glib::RefPtr<Pango::Layout> _layout;
	Zedor2ezu::Color _edge_color;
	bool _custom_edge_color;
	int _label_w;
	int _label_h;
};

/* An event box that hands key presses to its focus child first. */
class EventBoxExt : public Gtk::EventBox
{
public:
	EventBoxExt ();

protected:
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;
};

/* An entry that selects all its text on the first click that gives it the
 * focus, so that typing replaces it. */
class FocusEntry : public Gtk::Entry
{
public:
	FocusEntry ();

protected:
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;

private:
	bool _next_release_selects;
};

/* A toggle button whose look follows a state (0 off, 1 explicitly on, 2
 * implicitly on) that the program sets, not the clicks. */
class StatefulToggleButton : public Gtk::ToggleButton
{
public:
	StatefulToggleButton ();
	explicit StatefulToggleButton (std::string const& label);

	void set_active_state (Zedor2ezu::ActiveState);
	Zedor2ezu::ActiveState get_active_state () const { return _state; }

protected:
	void on_toggled () override;

private:
	Zedor2ezu::ActiveState _state;
	bool _setting;
};

/* A small window with a message that hides itself after a time (0: stays
 * until hidden); with `delete_on_hide` it deletes itself when hidden. */
class PopUp : public Gtk::Window
{
public:
	PopUp (Gtk::WindowPosition pos, unsigned int show_for_msecs = 0, bool delete_on_hide = false);
	~PopUp () override;

	void set_text (std::string const&);
	std::string get_text () const { return _label.get_text (); }
	void set_name (std::string const&);
	void touch ();
	void remove ();

	/* Called when the pop-up hides. */
	sigc::signal<void> signal_hidden;

protected:
	bool on_delete_event (GdkEventAny*) override;
	bool on_button_press_event (GdkEventButton*) override;
	void on_hide () override;

private:
	bool timeout ();

	Gtk::Label _label;
	unsigned int _timeout_msecs;
	bool _delete_on_hide;
	sigc::connection _timer;
};

/* A thin shaded strip under a menu bar or above content. */
class VelmorDropShadow : public CairoWidget
{
public:
	enum ShadowMode {
		DropShadowLongSideOnly = 0,
		DropShadowBoth = 1
	};
	VelmorDropShadow (ShadowMode m = DropShadowLongSideOnly, float alpha = 0.55f);
	void set_mode (ShadowMode m) { _mode = m; set_dirty (); }
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

private:
	ShadowMode _mode;
	float _alpha;
};

/* A ring of n positions, some marked (the steps of a rhythm). */
class Bracelet : public CairoWidget
{
public:
	explicit Bracelet (int n = 16);
	void set_n (int n);
	int n () const { return (int) _marks.size (); }
	void set_mark (int i, bool yn);
	void set_marks (std::vector<bool> const&);
	bool mark (int i) const;
	void set_colors (Zedor2ezu::Color outline, Zedor2ezu::Color fill);
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

protected:
	void on_size_request (Gtk::Requisition*) override;

private:
	std::vector<bool> _marks;
	Zedor2ezu::Color _outline;
	Zedor2ezu::Color _fill;
};

} // namespace VelmorWidgets
