/*
 * Builds a modal dialog from a Lua table and returns the user's answers as another table. The
 * constructor has build_widgets() turn the description's rows into Widget objects, then lays these
 * out in a grid, starting a new line when a widget would overlap the one before. run() shows the
 * dialog and, when it is accepted, has the widgets write their values under their keys through
 * store_value(). The field_ helpers read single entries and leave the Lua stack as they found it.
 * Choices hold references into the Lua registry, so the interpreter must outlive the dialog.
 */
#include <algorithm>
#include <map>

extern "C" {
#include <lauxlib.h>
}

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include <gtkmm/checkbutton.h>
#include <gtkmm/colorbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/filechooserwidget.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scale.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stock.h>
#include <gtkmm/textview.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_types.h"

#include "luabinder/luabinder.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/utils.h"

#include "widgets/slider_controller.h"
#include "widgets/velmor_dropdown.h"

#include "config/ui_config.h"
#include "utils/utils.h"
#include "editing/editor/public_editor.h"

#include "scripting/lua_dialog.h"

using namespace LuaDialog;

namespace {

// Reads a string entry; other types, numbers included, count as missing and give an empty string.
// found tells a missing entry from one that is there but empty, which matters for titles.
std::string
field_string (lua_State* L, int t, char const* k, bool* found = nullptr)
{
	lua_getfield (L, t, k);
	std::string v;
	const bool is = lua_type (L, -1) == LUA_TSTRING;
	if (is) {
		v = lua_tostring (L, -1);
	}
	if (found) {
		*found = is;
	}
	lua_pop (L, 1);
	return v;
}

// Leaves v alone when the entry is missing or not a number, so callers set their default
// beforehand and can ignore the result.
bool
field_number (lua_State* L, int t, char const* k, double& v)
{
	lua_getfield (L, t, k);
	const bool is = lua_type (L, -1) == LUA_TNUMBER;
	if (is) {
		v = lua_tonumber (L, -1);
	}
	lua_pop (L, 1);
	return is;
}

/* an integer entry: a number without an integer value is the script's error */
bool
field_integer (lua_State* L, int t, char const* k, int& v)
{
	// A missing entry, or one that is not a number, returns false and leaves v as it was. A whole
	// float is accepted: 3.0 gives 3, while 2.5 throws.
	lua_getfield (L, t, k);
	if (lua_type (L, -1) != LUA_TNUMBER) {
		lua_pop (L, 1);
		return false;
	}
	lua_Integer i = 0;
	bool integral = true;
	if (lua_isinteger (L, -1)) {
		i = lua_tointeger (L, -1);
	} else {
		const lua_Number n = lua_tonumber (L, -1);
		// The floor test turns away fractions and NaN; lua_numbertointeger turns away infinities
		// and floats too large for lua_Integer, which a plain cast could not convert.
		integral = std::floor (n) == n && lua_numbertointeger (n, &i);
	}
	// The value is popped before the throw below, so the error path leaves no entry behind here.
	lua_pop (L, 1);
	if (!integral || i < INT32_MIN || i > INT32_MAX) {
		throw luabinder::LuaException (std::string ("dialog entry '") + k + "' has no integer representation");
	}
	v = (int) i;
	return true;
}

// Just the boolean true counts. Lua's own rule, by which 0 or "no" is true as well, is not
// applied.
bool
field_bool (lua_State* L, int t, char const* k)
{
	lua_getfield (L, t, k);
	const bool v = lua_type (L, -1) == LUA_TBOOLEAN && lua_toboolean (L, -1);
	lua_pop (L, 1);
	return v;
}

// A line of text over two columns, bold for a heading and plain for a label. It has no key and
// stores nothing, so it leaves no trace in the result.
class Heading : public Dialog::Widget
{
public:
	Heading (std::string const& title, bool markup, Gtk::AlignmentEnum align) : Widget ("", "", 0, 2), _label ("", align, Gtk::ALIGN_CENTER)
	{
		if (markup) {
			_label.set_markup ("<b>" + title + "</b>");
		} else {
			_label.set_text (title);
		}
	}
	Gtk::Widget& widget () override { return _label; }
	void store_value (lua_State*, int) override {}

private:
	Gtk::Label _label;
};

class Separator : public Dialog::Widget
{
public:
	Separator () : Widget ("", "", 0, 2) {}
	Gtk::Widget& widget () override { return _sep; }
	void store_value (lua_State*, int) override {}

private:
	Gtk::HSeparator _sep;
};

// Sits in column 1, in line with the fields of captioned rows, whose captions take column 0. The
// base gets an empty title because the box carries its caption itself; otherwise the dialog would
// show it twice.
class Checkbox : public Dialog::Widget
{
public:
	Checkbox (std::string const& key, std::string const& title, bool on) : Widget (key, "", 1, 1)
	{
		if (!title.empty ()) {
			/* the caption starts at the box, not centred in the row's width */
			Gtk::Label* l = Gtk::manage (new Gtk::Label (title, Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER, false));
			_cb.add (*l);
		}
		_cb.set_active (on);
	}
	Gtk::Widget& widget () override { return _cb; }
	void store_value (lua_State* L, int t) override
	{
		lua_pushboolean (L, _cb.get_active ());
		lua_setfield (L, t, key.c_str ());
	}

private:
	Gtk::CheckButton _cb;
};

// A line of text. With a title it spans two columns, one for the caption and one for the field;
// without a title it takes one. The classes below follow the same rule, except the colour button.
class Entry : public Dialog::Widget
{
public:
	Entry (std::string const& key, std::string const& title, std::string const& text) : Widget (key, title, 0, title.empty () ? 1 : 2)
	{
		_entry.set_text (text);
	}
	Gtk::Widget& widget () override { return _entry; }
	void store_value (lua_State* L, int t) override
	{
		const std::string s = _entry.get_text ();
		// Stored with its length, so the text is not cut at a zero byte. lua_setfield pops the
		// value, which leaves the stack as run() expects it for the next widget.
		lua_pushlstring (L, s.data (), s.size ());
		lua_setfield (L, t, key.c_str ());
	}

private:
	Gtk::Entry _entry;
};

// Text of several lines. The view sits in a scrolled window of its own, and that window is what
// the dialog places, so long text scrolls inside the field.
class TextArea : public Dialog::Widget
{
public:
	TextArea (std::string const& key, std::string const& title, std::string const& text) : Widget (key, title, 0, title.empty () ? 1 : 2)
	{
		_text.set_wrap_mode (Gtk::WRAP_WORD);
		_text.get_buffer ()->set_text (text);
		_sw.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
		_sw.add (_text);
	}
	Gtk::Widget& widget () override { return _sw; }
	void store_value (lua_State* L, int t) override
	{
		const std::string s = _text.get_buffer ()->get_text (true);
		lua_pushlstring (L, s.data (), s.size ());
		lua_setfield (L, t, key.c_str ());
	}

private:
	Gtk::TextView _text;
	Gtk::ScrolledWindow _sw;
};

/* a number: a spin button, or a slider */
class Number : public Dialog::Widget
{
public:
	/* the marks of a slider: positions and their labels */
	void add_marks (std::map<double, std::string> const& marks)
	{
		for (auto const& m : marks) {
			_scale.add_mark (m.first, Gtk::POS_BOTTOM, m.second);
		}
	}

	// Both controls are built on the one adjustment, and widget() picks which of them is shown.
	// _adj must stay declared before _spin and _scale, since they are constructed with it. A
	// slider's page step is a twentieth of its range, so 0 to 200 gives steps of 10; a spin button
	// uses its normal step.
	Number (std::string const& key, std::string const& title, bool slider, int digits, double min, double max, double value, double step)
		: Widget (key, title, 0, title.empty () ? 1 : 2)
		, _adj (value, min, max, step, slider ? (max - min) * 0.05 : step)
		, _spin (_adj, 0, digits)
		, _scale (_adj)
		, _slider (slider)
	{
		_scale.set_digits (digits);
		_scale.set_value_pos (Gtk::POS_TOP);
	}
	Gtk::Widget& widget () override
	{
		if (_slider) {
			return _scale;
		}
		return _spin;
	}
	void store_value (lua_State* L, int t) override
	{
		// Stored as a float even when no digits are shown, so a script that prints a 3 sees 3.0.
		lua_pushnumber (L, _adj.get_value ());
		lua_setfield (L, t, key.c_str ());
	}

private:
	Gtk::Adjustment _adj;
	Gtk::SpinButton _spin;
	Gtk::HScale _scale;
	bool _slider;
};

/* a choice among the entries of "values" (label to value): radio buttons, or a dropdown */
class Choice : public Dialog::Widget
{
public:
	// Keeps the values as registry references, so they can be of types that C++ could not hold,
	// such as functions. Radio buttons treat a table as a value like the others; in a dropdown it
	// becomes a submenu.
	Choice (lua_State* L, std::string const& key, std::string const& title, int values, std::string const& dflt, bool radio)
		: Widget (key, title, 0, title.empty () ? 1 : 2), _L (L), _radio (radio), _chosen (LUA_NOREF)
	{
		if (radio) {
			/* the buttons sorted by label */
			std::map<std::string, int> refs;
			collect (L, values, refs);
			for (auto const& kv : refs) {
				Gtk::RadioButton* b = Gtk::manage (new Gtk::RadioButton (_group, kv.first));
				_box.pack_start (*b, true, true);
				const int ref = kv.second;
				b->signal_toggled ().connect ([this, b, ref] () {
					// toggled is emitted for the button that goes off as well as for the one that
					// goes on; just the latter may set the choice.
					if (b->get_active ()) {
						_chosen = ref;
					}
				});
				// The first label is chosen to begin with and the default replaces it when its
				// turn comes. _chosen is also set directly, because set_active() emits nothing
				// when the button is already on.
				if (_chosen == LUA_NOREF || kv.first == dflt) {
					b->set_active (true);
					_chosen = ref;
				}
			}
		} else {
			fill (L, values, nullptr, dflt);
		}
	}
	// Gives the references back so the values can be collected. This runs on the state the widget
	// was built with, which must still be open.
	~Choice () override
	{
		for (int r : _refs) {
			luaL_unref (_L, LUA_REGISTRYINDEX, r);
		}
	}
	Gtk::Widget& widget () override
	{
		if (_radio) {
			return _box;
		}
		return _dd;
	}
	void store_value (lua_State* L, int t) override
	{
		// Without a choice, nil is stored, which in Lua means that the result has no such key.
		if (_chosen == LUA_NOREF) {
			lua_pushnil (L);
		} else {
			lua_rawgeti (L, LUA_REGISTRYINDEX, _chosen);
		}
		lua_setfield (L, t, key.c_str ());
	}

private:
	lua_State* _L;
	bool _radio;
	int _chosen;
	// Lists the references this widget took, for the destructor; _chosen is one of them and is not
	// released separately.
	std::vector<int> _refs;
	Gtk::HBox _box;
	Gtk::RadioButton::Group _group;
	VelmorWidgets::VelmorDropdown _dd;

	void collect (lua_State* L, int t, std::map<std::string, int>& refs)
	{
		// The index is made absolute because the pushes below would shift a relative one.
		t = lua_absindex (L, t);
		lua_pushnil (L);
		while (lua_next (L, t)) {
			// The type is tested before lua_tostring, which would turn a number key into a string
			// in place and confuse lua_next.
			if (lua_type (L, -2) == LUA_TSTRING) {
				const std::string k = lua_tostring (L, -2);
				// luaL_ref pops what it stores, so it gets a copy; the value itself stays for the
				// lua_pop that ends the round.
				lua_pushvalue (L, -1);
				const int r = luaL_ref (L, LUA_REGISTRYINDEX);
				_refs.push_back (r);
				refs[k] = r;
			}
			lua_pop (L, 1);
		}
	}

	/* the dropdown's entries, sorted; a table value is a submenu */
	void fill (lua_State* L, int t, Gtk::Menu* menu, std::string const& dflt)
	{
		t = lua_absindex (L, t);
		std::vector<std::string> keys;
		lua_pushnil (L);
		while (lua_next (L, t)) {
			if (lua_type (L, -2) == LUA_TSTRING) {
				keys.push_back (lua_tostring (L, -2));
			}
			lua_pop (L, 1);
		}
		std::sort (keys.begin (), keys.end ());
		for (std::string const& k : keys) {
			lua_getfield (L, t, k.c_str ());
			if (lua_istable (L, -1)) {
				Gtk::Menu& sub = menu ? *Gtk::manage (new Gtk::Menu ()) : _dd.add_submenu (k);
				if (menu) {
					Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (k));
					mi->set_submenu (sub);
					menu->append (*mi);
				}
				fill (L, -1, &sub, dflt);
				lua_pop (L, 1);
				continue;
			}
			// luaL_ref takes the value off the stack, so this path needs no lua_pop, unlike the
			// submenu path above.
			const int r = luaL_ref (L, LUA_REGISTRYINDEX);
			_refs.push_back (r);
			auto select = [this, k, r] () {
				_chosen = r;
				_dd.set_active (k);
			};
			if (menu) {
				Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (k));
				mi->signal_activate ().connect (select);
				menu->append (*mi);
				mi->show ();
			} else {
				_dd.add_menu_elem (k, select);
			}
			/* the first leaf (depth first, sorted) unless one is named as the default */
			if (_chosen == LUA_NOREF || k == dflt) {
				// Goes through the same function as a click, so the dropdown's text and the stored
				// choice agree from the start. A default label is matched in submenus too, and of
				// several equal ones the last wins.
				select ();
			}
		}
	}
};

// Picks an existing file or folder. For a folder the path is opened as the current folder, for a
// file it is selected. Without a selection the script gets an empty string, not nil.
class FileChooser : public Dialog::Widget
{
public:
	FileChooser (std::string const& key, std::string const& title, Gtk::FileChooserAction a, std::string const& path)
		: Widget (key, title, 0, title.empty () ? 1 : 2), _fc (a)
	{
		Zedor2ezu::add_volume_shortcuts (_fc);
		if (!path.empty ()) {
			if (a == Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER) {
				_fc.set_current_folder (path);
			} else {
				_fc.set_filename (path);
			}
		}
	}
	Gtk::Widget& widget () override { return _fc; }
	void store_value (lua_State* L, int t) override
	{
		const std::string s = _fc.get_filename ();
		lua_pushlstring (L, s.data (), s.size ());
		lua_setfield (L, t, key.c_str ());
	}

private:
	Gtk::FileChooserButton _fc;
};

/* a gain in dB: a fader over the gain's slider positions and an entry */
class Fader : public Dialog::Widget
{
public:
	// The adjustment runs from 0 to 1 in slider positions, not in dB, and starts at a gain of 1.0.
	// show_db() sets the real value before the handlers are connected, so they do not run during
	// construction.
	Fader (std::string const& key, std::string const& title, double db)
		: Widget (key, title, 0, title.empty () ? 1 : 2)
		, _adj (VELMOR::gain_to_slider_position_with_max (1.0, max_gain ()), 0, 1, 0.01, 0.1)
		, _unit ("dB")
		, _updating (false)
		, _db (db)
	{
		/* the program's own gain fader, as the preferences show one */
		_fader = Gtk::manage (new VelmorWidgets::HSliderController (&_adj, std::shared_ptr<ZELT::Controllable> (), 220, 18));
		_fader_box.pack_start (*_fader, true, false);
		_box.set_homogeneous (false);
		_box.set_spacing (4);
		_box.pack_start (_fader_box, false, false);
		_box.pack_start (_entry, false, false);
		_box.pack_start (_unit, false, false);
		Zedor2ezu::set_size_request_to_display_given_text (_entry, "-99.00", 12, 0);
		show_db (db);
		_adj.signal_value_changed ().connect (sigc::mem_fun (*this, &Fader::position_changed));
		_entry.signal_activate ().connect (sigc::mem_fun (*this, &Fader::entry_activated));
		/* only what a level can be typed with */
		_entry.signal_key_press_event ().connect (sigc::ptr_fun (&Fader::swallow_key), false);
		_entry.signal_focus_out_event ().connect ([this] (GdkEventFocus*) {
			entry_activated ();
			// Returning false lets the entry go on with its own handling of the lost focus.
			return false;
		});
	}
	Gtk::Widget& widget () override { return _box; }
	void store_value (lua_State* L, int t) override
	{
		// Takes over text that was typed but not yet confirmed. As the text has two decimals, the
		// script gets the level as shown: a fader left at -6.0206 is stored as -6.02.
		entry_activated ();
		lua_pushnumber (L, _db);
		lua_setfield (L, t, key.c_str ());
	}
	/* for tests */
	Gtk::Entry& entry () { return _entry; }
	Gtk::Adjustment& adjustment () { return _adj; }
	VelmorWidgets::HSliderController& fader () { return *_fader; }

private:
	Gtk::Adjustment _adj;
	VelmorWidgets::HSliderController* _fader;
	Gtk::VBox _fader_box;
	Gtk::Entry _entry;
	Gtk::Label _unit;
	Gtk::HBox _box;
	// Set while the fader and the entry are being updated, so that a change made by the code does
	// not come back as if the user had made it.
	bool _updating;
	double _db;

	// Without a configuration the top is a gain of 2.0, about +6.02 dB.
	static double max_gain () { return VELMOR::Config ? VELMOR::Config->get_max_gain () : 2.0; }

	static bool swallow_key (GdkEventKey* ev) { return !VELMOR_UI_UTILS::key_is_legal_for_numeric_entry (ev->keyval); }

	/* a gain below this is silence: minus infinity in dB */
	static constexpr double silent_gain = 1e-15;

	// The test also keeps log10 away from zero. A gain of 0.5 gives about -6.02 dB, and 1e-15 lies
	// at -300 dB.
	static double db_of (double gain) { return gain < silent_gain ? -std::numeric_limits<double>::infinity () : 20.0 * std::log10 (gain); }

	static std::string db_text (double db)
	{
		if (std::isinf (db) && db < 0) {
			// strtod reads this text back as minus infinity, so silence survives
			// entry_activated().
			return "-inf";
		}
		char buf[32];
		snprintf (buf, sizeof (buf), "%.2f", db);
		return buf;
	}

	// Puts one level into the fader, the entry and _db together. Setting the adjustment emits
	// value_changed; without _updating, position_changed() would work the level out again from the
	// slider position and overwrite the one given.
	void show_db (double db)
	{
		_updating = true;
		/* a level at or below about -318.8 dB is no gain at all */
		const double gain = db > -318.8 ? std::pow (10.0, db / 20.0) : 0.0;
		_adj.set_value (VELMOR::gain_to_slider_position_with_max (gain, max_gain ()));
		_db = gain > 0 ? db : -std::numeric_limits<double>::infinity ();
		_entry.set_text (db_text (_db));
		_updating = false;
	}

	// The user moved the fader: its position becomes a gain, then dB, for _db and the entry. The
	// adjustment is not set again, so the fader does not move under the user's hand.
	void position_changed ()
	{
		if (_updating) {
			return;
		}
		const double gain = VELMOR::slider_position_to_gain_with_max (_adj.get_value (), max_gain ());
		_updating = true;
		_db = db_of (gain);
		_entry.set_text (db_text (_db));
		_updating = false;
	}

	// Reads the level from the entry on Enter, on loss of focus and before storing. strtod takes
	// the leading number, so "3 x" counts as 3; an empty or unreadable text brings the last valid
	// level back.
	void entry_activated ()
	{
		if (_updating) {
			return;
		}
		const std::string t = _entry.get_text ();
		char* end = nullptr;
		const double v = strtod (t.c_str (), &end);
		if (end == t.c_str () || std::isnan (v)) {
			show_db (_db); /* not a number: the value stays */
			return;
		}
		// Caps the level at the maximum gain: with 2.0, a typed 12 becomes about 6.02. A default
		// from the script that is too high is capped here too, at the latest when the value is
		// stored.
		const double top = VELMOR::accurate_coefficient_to_dB ((float) max_gain ());
		show_db (std::min (v, top));
	}
};

/* naming a new file or folder: a complete file chooser */
class FileCreator : public Dialog::Widget
{
public:
	FileCreator (std::string const& key, std::string const& title, Gtk::FileChooserAction a, std::string const& path)
		: Widget (key, title, 0, title.empty () ? 1 : 2), _fc (a)
	{
		Zedor2ezu::add_volume_shortcuts (_fc);
		_fc.set_size_request (-1, 300);
		if (!path.empty ()) {
			_fc.set_filename (path);
			// The file may not exist yet, in which case set_filename() alone does not fill in the
			// name, so it is set separately.
			_fc.set_current_name (Glib::path_get_basename (path));
		}
	}
	Gtk::Widget& widget () override { return _fc; }
	void store_value (lua_State* L, int t) override
	{
		const std::string s = _fc.get_filename ();
		lua_pushlstring (L, s.data (), s.size ());
		lua_setfield (L, t, key.c_str ());
	}
	Gtk::FileChooserWidget& chooser () { return _fc; }

private:
	Gtk::FileChooserWidget _fc;
};

/* a colour: a colour button; the value is 0xRRGGBBAA */
class ColorPicker : public Dialog::Widget
{
public:
	// The base gets an empty title, so the button stands without a caption and takes one column.
	explicit ColorPicker (std::string const& key) : Widget (key, std::string (), 0, 1) {}
	Gtk::Widget& widget () override { return _cb; }
	void store_value (lua_State* L, int t) override
	{
		lua_pushinteger (L, (lua_Integer) Zedor2ezu::gdk_color_to_rgba (_cb.get_color ()));
		lua_setfield (L, t, key.c_str ());
	}
	Gtk::ColorButton& button () { return _cb; }

private:
	Gtk::ColorButton _cb;
};

// Other words, and a missing entry, give the centre.
Gtk::AlignmentEnum
alignment (std::string const& a)
{
	if (a == "left") {
		return Gtk::ALIGN_LEFT;
	}
	if (a == "right") {
		return Gtk::ALIGN_RIGHT;
	}
	return Gtk::ALIGN_CENTER;
}

} // namespace

/* the widgets of the description's rows, in its order */
void
Dialog::build_widgets (lua_State* L, int idx)
{
	// idx must be absolute, since the loop pushes on the stack. Each round has to end with just
	// the key on top, which is why the early exits pop the value too.
	lua_pushnil (L);
	while (lua_next (L, idx)) {
		const int row = lua_gettop (L);
		if (lua_type (L, -2) != LUA_TNUMBER || !lua_istable (L, row)) {
			lua_pop (L, 1);
			continue;
		}
		bool has_title = false;
		bool has_type = false;
		const std::string t = field_string (L, row, "title", &has_title);
		const std::string type = field_string (L, row, "type", &has_type);
		const std::string key = field_string (L, row, "key");
		// Rows that are incomplete are passed over without an error. The title must be a string,
		// even if empty, also for a separator; the key is needed by the types that return a value.
		if (!has_title || !has_type || (type != "heading" && type != "label" && type != "hseparator" && key.empty ())) {
			lua_pop (L, 1);
			continue;
		}
		Widget* w = nullptr;
		if (type == "heading" || type == "label") {
			w = new Heading (t, type == "heading", alignment (field_string (L, row, "align")));
		} else if (type == "hseparator") {
			w = new Separator ();
		} else if (type == "checkbox") {
			w = new Checkbox (key, t, field_bool (L, row, "default"));
		} else if (type == "entry") {
			w = new Entry (key, t, field_string (L, row, "default"));
		} else if (type == "textarea") {
			w = new TextArea (key, t, field_string (L, row, "default"));
		} else if (type == "number" || type == "slider") {
			double min = 0, max = 0;
			// Without both limits there is no widget. The default falls back to the minimum; the
			// step is read for a spin button alone and stays 1 for a slider.
			if (field_number (L, row, "min", min) && field_number (L, row, "max", max)) {
				double dflt = min, step = 1;
				int digits = 0;
				field_number (L, row, "default", dflt);
				if (type == "number") {
					field_number (L, row, "step", step);
				}
				field_integer (L, row, "digits", digits);
				Number* n = new Number (key, t, type == "slider", digits, min, max, dflt, step);
				if (type == "slider") {
					/* "scalepoints": position = label */
					std::map<double, std::string> marks;
					lua_getfield (L, row, "scalepoints");
					if (lua_istable (L, -1)) {
						lua_pushnil (L);
						while (lua_next (L, -2)) {
							// The position must really be a number: a string key such as "1" is
							// not converted, and that mark is left out.
							if (lua_type (L, -2) == LUA_TNUMBER && lua_type (L, -1) == LUA_TSTRING) {
								marks[lua_tonumber (L, -2)] = lua_tostring (L, -1);
							}
							lua_pop (L, 1);
						}
					}
					lua_pop (L, 1);
					n->add_marks (marks);
				}
				w = n;
			}
		} else if (type == "radio" || type == "dropdown") {
			lua_getfield (L, row, "values");
			if (lua_istable (L, -1)) {
				// field_string() leaves the stack balanced, so lua_gettop gives the index of
				// "values" whichever argument is evaluated first.
				w = new Choice (L, key, t, lua_gettop (L), field_string (L, row, "default"), type == "radio");
			}
			lua_pop (L, 1);
		} else if (type == "file" || type == "folder") {
			w = new FileChooser (key, t, type == "file" ? Gtk::FILE_CHOOSER_ACTION_OPEN : Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER, field_string (L, row, "path"));
		} else if (type == "createfile" || type == "createdir") {
			w = new FileCreator (key, t, type == "createfile" ? Gtk::FILE_CHOOSER_ACTION_SAVE : Gtk::FILE_CHOOSER_ACTION_CREATE_FOLDER, field_string (L, row, "path"));
		} else if (type == "fader") {
			double db = 0;
			field_number (L, row, "default", db);
			w = new Fader (key, t, db);
		} else if (type == "color") {
			w = new ColorPicker (key);
		}
		if (w) {
			// The widget joins the list before its place is read, because the checks below can
			// throw and the constructor then deletes what is in the list.
			_widgets.push_back (w);
			int place = 0;
			// The script's own column and span replace those the widget's class chose; without the
			// entries, the class's values stay.
			if (field_integer (L, row, "col", place)) {
				if (place < 0) {
					throw luabinder::LuaException ("dialog entry 'col' cannot be negative");
				}
				w->col = place;
			}
			if (field_integer (L, row, "colspan", place)) {
				if (place < 1) {
					throw luabinder::LuaException ("dialog entry 'colspan' must be at least 1");
				}
				w->colspan = place;
			}
		}
		lua_pop (L, 1);
	}
}

Dialog::Dialog (std::string const& title, lua_State* L, int idx)
	: _dialog (new VelmorDialog (title, true, false))
	, _table (1, 1, false)
{
	// The index must not depend on the height of the stack, as build_widgets() pushes while it
	// uses it.
	idx = lua_absindex (L, idx);
	if (!lua_istable (L, idx)) {
		return;
	}
	try {
		build_widgets (L, idx);
	} catch (...) {
		// The destructor does not run for an object whose constructor throws, so the widgets made
		// so far are deleted here and the error is passed on.
		for (Widget* w : _widgets) {
			delete w;
		}
		_widgets.clear ();
		throw;
	}

	_dialog->add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	_dialog->add_button (Gtk::Stock::OK, Gtk::RESPONSE_ACCEPT);
	_table.set_col_spacings (20);
	_table.set_row_spacings (8);
	_scroller.set_shadow_type (Gtk::SHADOW_NONE);
	_scroller.set_border_width (0);
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_scroller.add (_table);
	_dialog->get_vbox ()->pack_start (_scroller, true, true);

	int r = 0;
	int last_end = -1;
	const Gtk::AttachOptions EF = Gtk::EXPAND | Gtk::FILL;
	// A single widget may take the spare height, which suits a text area; with several, the rows
	// keep their own height.
	const Gtk::AttachOptions V = _widgets.size () == 1 ? EF : Gtk::SHRINK;
	for (Widget* w : _widgets) {
		if (w->col < last_end) {
			++r;
		}
		last_end = w->col + w->colspan;
		if (w->title.empty ()) {
			_table.attach (w->widget (), w->col, w->col + w->colspan, r, r + 1, EF, V);
			continue;
		}
		/* a captioned row keeps its height: only an untitled single widget grows */
		Gtk::Label* caption = Gtk::manage (new Gtk::Label (w->title + ":", Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER));
		// With room for it the caption gets the first column and the widget the rest: span 3 at
		// column 0 gives 0 to 1 and 1 to 3. With one column, both share the cell in a box.
		if (w->colspan >= 2) {
			_table.attach (*caption, w->col, w->col + 1, r, r + 1, EF, Gtk::SHRINK);
			_table.attach (w->widget (), w->col + 1, w->col + w->colspan, r, r + 1, EF, Gtk::SHRINK);
		} else {
			Gtk::HBox* b = Gtk::manage (new Gtk::HBox (false, 4));
			b->pack_start (*caption, true, false);
			b->pack_start (w->widget (), true, false);
			_table.attach (*b, w->col, w->col + w->colspan, r, r + 1, EF, Gtk::SHRINK);
		}
	}
	// Without scroll bars the dialog asks for the table's full height; table_size_request() brings
	// the vertical bar back when that is too much.
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_NEVER);
	// Connected to run after the default handler, so that req already holds the table's size.
	_table.signal_size_request ().connect (sigc::mem_fun (*this, &Dialog::table_size_request), true);
}

// Gives the smaller of 70 percent of the screen and 768 scaled units, but at least 400. At scale
// 1, a screen of 1080 gives 756, one of 1440 gives 768 and one of 500 gives 400.
int
Dialog::height_limit ()
{
	/* the screen that shows the editor's window */
	int screen = 0;
	if (PublicEditor* e = PublicEditor::instance ()) {
		if (Gtk::Window* w = e->current_toplevel ()) {
			if (w->get_window ()) {
				screen = Zedor2ezu::physical_screen_height (w->get_window ());
			}
		}
	}
	// Reached without an editor, without its window, or before that window is realized.
	if (screen <= 0) {
		screen = Gdk::Screen::get_default ()->get_height ();
	}
	const double limit = std::min (0.7 * screen, UIConfiguration::instance ().get_ui_scale () * 768.0);
	return std::max (400, (int) limit);
}

void
Dialog::table_size_request (Gtk::Requisition* req)
{
	/* a dialog taller than the screen allows scrolls */
	const int limit = height_limit ();
	// The limit is set as the dialog's height and the width of -1 leaves that to GTK.
	if (req->height > limit) {
		_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
		// Needed along with the scroll bar: a scrolled window asks for little height by itself, so
		// the dialog would otherwise open very low.
		_dialog->set_size_request (-1, limit);
	} else if (Gtk::Viewport* v = dynamic_cast<Gtk::Viewport*> (_scroller.get_child ())) {
		v->set_shadow_type (Gtk::SHADOW_NONE);
		v->set_border_width (0);
	}
}

// The GTK widgets are members of these objects, so they leave the table as they are deleted, while
// _table and the dialog still exist.
Dialog::~Dialog ()
{
	for (Widget* w : _widgets) {
		delete w;
	}
}

// Waits for the user and leaves one value on the stack, as the returned 1 tells Lua: nil unless OK
// was pressed, so closing the window counts as cancelling, or else the table of answers.
int
Dialog::run (lua_State* L)
{
	_dialog->get_vbox ()->show_all ();
	const int r = _dialog->run ();
	_dialog->hide ();
	if (r != Gtk::RESPONSE_ACCEPT) {
		lua_pushnil (L);
		return 1;
	}
	lua_newtable (L);
	const int t = lua_gettop (L);
	// Values are stored in the order of the rows, so if two rows share a key the later one wins.
	for (Widget* w : _widgets) {
		w->store_value (L, t);
	}
	return 1;
}
