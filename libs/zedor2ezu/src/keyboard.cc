/*
 * Follows key presses, modifiers and window focus for the whole program, tests mouse events
 * against configurable gestures, and loads and saves key binding files. A Keyboard object installs
 * a toolkit key snooper; snoop_key() then sees keys before the widgets do and keeps the set of
 * held keys, which the focus and leave handlers empty. The gesture settings are static, so the
 * event tests use the same values that the setters and set_state() change. A changed modifier must
 * be followed by reset_relevant_modifier_key_mask(), because comparisons ignore bits outside that
 * mask. Binding files come in through setup_keybindings() and go out through save_keybindings().
 */
#include "zedor2ezu/keyboard.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/window.h>

#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "zedor2ezu/bindings.h"

#include "bit_names.h"
#include "i18n.h"

namespace Zedor2ezu {

/* On this platform: Primary = Control, Secondary = Alt, Tertiary = Shift, Level4 = Super. */
uint32_t Keyboard::PrimaryModifier = GDK_CONTROL_MASK;
uint32_t Keyboard::SecondaryModifier = GDK_MOD1_MASK;
uint32_t Keyboard::TertiaryModifier = GDK_SHIFT_MASK;
uint32_t Keyboard::Level4Modifier = GDK_MOD4_MASK;
uint32_t Keyboard::CapsLockModifier = GDK_LOCK_MASK;

uint32_t Keyboard::CopyModifier = GDK_MOD1_MASK;
uint32_t Keyboard::RangeSelectModifier = GDK_SHIFT_MASK;
uint32_t Keyboard::GainFineScaleModifier = GDK_CONTROL_MASK;
uint32_t Keyboard::GainExtraFineScaleModifier = GDK_MOD1_MASK;
uint32_t Keyboard::ScrollZoomVerticalModifier = GDK_MOD1_MASK;
uint32_t Keyboard::ScrollZoomHorizontalModifier = GDK_CONTROL_MASK;
uint32_t Keyboard::ScrollHorizontalModifier = GDK_SHIFT_MASK;
uint32_t Keyboard::group_override_modifiers = GDK_CONTROL_MASK;

uint32_t Keyboard::RelevantModifierKeyMask = GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_MOD4_MASK;

uint32_t Keyboard::snap_mod = GDK_MOD1_MASK;
uint32_t Keyboard::snap_delta_mod = GDK_CONTROL_MASK | GDK_SHIFT_MASK;
// With the defaults, edit is Control plus button 3 and delete is Shift plus button 3, which leaves
// a plain button 3 for the context menu.
uint32_t Keyboard::edit_but = 3;
uint32_t Keyboard::edit_mod = GDK_CONTROL_MASK;
uint32_t Keyboard::delete_but = 3;
uint32_t Keyboard::delete_mod = GDK_SHIFT_MASK;
uint32_t Keyboard::insert_note_but = 1;
uint32_t Keyboard::insert_note_mod = GDK_CONTROL_MASK;

uint32_t Keyboard::close_window_key = GDK_w;
uint32_t Keyboard::close_window_modifier = GDK_CONTROL_MASK;

sigc::signal<void> Keyboard::RelevantModifierKeysChanged;
sigc::signal<void, Gtk::Window*> Keyboard::HideMightMeanQuit;

char const* const Keyboard::binding_filename_suffix = ".keys";
std::map<std::string, std::string> Keyboard::binding_files;
std::string Keyboard::user_keybindings_path;
std::string Keyboard::_current_binding_name;

Keyboard* Keyboard::_the_keyboard = nullptr;
std::set<uint32_t> Keyboard::_keys_down;
bool Keyboard::_some_magic_widget_has_focus = false;
bool Keyboard::_can_save_keybindings = false;

/* The windows are held as weak pointers to their toolkit objects, so a destroyed window
 * reads as null instead of dangling. */
namespace {

GtkWindow* current_window_obj = nullptr;
GtkWindow* pre_dialog_window_obj = nullptr;

// Points a slot at another window, or at none when w is null. The address of the slot itself is
// registered with the toolkit, so slot must be a variable that stays alive as long as the
// registration, like the two statics above; a local would leave the toolkit writing to a dead
// address.
void
track_window(GtkWindow*& slot, Gtk::Window* w)
{
	if (slot) {
		// The old registration has to go before the slot is reused, otherwise the destruction of
		// the former window would null a slot that already names another one.
		g_object_remove_weak_pointer(G_OBJECT(slot), (gpointer*) &slot);
		slot = nullptr;
	}
	if (w) {
		slot = w->gobj();
		g_object_add_weak_pointer(G_OBJECT(slot), (gpointer*) &slot);
	}
}

Gtk::Window*
wrapped(GtkWindow* w)
{
	return w ? Glib::wrap(w) : nullptr;
}

uint32_t
modifier_of_keyval(uint32_t keyval)
{
	switch (keyval) {
	case GDK_Shift_L:
	case GDK_Shift_R:
		return GDK_SHIFT_MASK;
	case GDK_Control_L:
	case GDK_Control_R:
		return GDK_CONTROL_MASK;
	case GDK_Alt_L:
	case GDK_Alt_R:
	case GDK_Meta_L:
	case GDK_Meta_R:
		return GDK_MOD1_MASK;
	case GDK_Super_L:
	case GDK_Super_R:
	case GDK_Hyper_L:
	case GDK_Hyper_R:
		return GDK_MOD4_MASK;
	case GDK_Caps_Lock:
		return GDK_LOCK_MASK;
	default:
		return 0;
	}
}

} // namespace

Gtk::Window* Keyboard::current_window() { return wrapped(current_window_obj); }
Gtk::Window* Keyboard::pre_dialog_active_window() { return wrapped(pre_dialog_window_obj); }

// The first instance becomes the shared one and later ones leave it in place, but each instance
// installs a snooper of its own.
Keyboard::Keyboard()
	: _snooper_id(0)
{
	if (!_the_keyboard) {
		_the_keyboard = this;
	}
	reset_relevant_modifier_key_mask();
	_snooper_id = gtk_key_snooper_install(snooper, this);
}

Keyboard::~Keyboard()
{
	// The snooper holds this object as its data, so it must not outlive it.
	if (_snooper_id) {
		gtk_key_snooper_remove(_snooper_id);
	}
	if (_the_keyboard == this) {
		_the_keyboard = nullptr;
	}
	track_window(current_window_obj, nullptr);
	track_window(pre_dialog_window_obj, nullptr);
}

/* ------------------------------------------------------------ state */

namespace {

struct Stored {
	char const* property;
	uint32_t* variable;
};

// Pairs property names in the saved state with the variables they hold. get_state() and
// set_state() both walk this table, so a new row is saved and restored at once, while a renamed
// property no longer finds its value in states saved before. Modifiers without a row, such as
// RangeSelectModifier, are not saved.
Stored const stored[] = {
	{ "copy-modifier", &Keyboard::CopyModifier },
	{ "edit-button", &Keyboard::edit_but },
	{ "edit-modifier", &Keyboard::edit_mod },
	{ "delete-button", &Keyboard::delete_but },
	{ "delete-modifier", &Keyboard::delete_mod },
	{ "insert-note-button", &Keyboard::insert_note_but },
	{ "insert-note-modifier", &Keyboard::insert_note_mod },
	{ "snap-modifier", &Keyboard::snap_mod },
	{ "snap-delta-modifier", &Keyboard::snap_delta_mod },
};

} // namespace

XMLNode&
Keyboard::get_state() const
{
	XMLNode* node = new XMLNode("Keyboard");
	for (Stored const& s : stored) {
		node->set_property(s.property, *s.variable);
	}
	return *node;
}

int
Keyboard::set_state(XMLNode const& node, int /*version*/)
{
	// A property that the node lacks leaves its variable as it was, so a partial state changes
	// only what it names.
	for (Stored const& s : stored) {
		uint32_t v;
		if (node.get_property(s.property, v)) {
			*s.variable = v;
		}
	}
	reset_relevant_modifier_key_mask();
	return 0;
}

/* ------------------------------------------------------------ modifiers */

void
Keyboard::set_modifier(uint32_t newval, uint32_t& var)
{
	var = newval;
	reset_relevant_modifier_key_mask();
}

void Keyboard::set_snap_modifier(uint32_t m) { set_modifier(m, snap_mod); }
void Keyboard::set_snap_delta_modifier(uint32_t m) { set_modifier(m, snap_delta_mod); }
void Keyboard::set_edit_modifier(uint32_t m) { set_modifier(m, edit_mod); }
void Keyboard::set_edit_button(uint32_t b) { edit_but = b; }
void Keyboard::set_delete_modifier(uint32_t m) { set_modifier(m, delete_mod); }
void Keyboard::set_delete_button(uint32_t b) { delete_but = b; }
void Keyboard::set_insert_note_modifier(uint32_t m) { set_modifier(m, insert_note_mod); }
void Keyboard::set_insert_note_button(uint32_t b) { insert_note_but = b; }

// Gathers the modifiers that gestures use into one mask. A modifier left out here would be
// stripped from the event state in modifier_state_equals(), and a gesture that needs it could then
// never match. The signal goes out on each call, even if the mask comes out unchanged.
void
Keyboard::reset_relevant_modifier_key_mask()
{
	RelevantModifierKeyMask = PrimaryModifier | SecondaryModifier | TertiaryModifier | Level4Modifier
		| CopyModifier | RangeSelectModifier | GainFineScaleModifier | GainExtraFineScaleModifier
		| ScrollZoomVerticalModifier | ScrollZoomHorizontalModifier | ScrollHorizontalModifier
		| group_override_modifiers | snap_mod | snap_delta_mod | edit_mod | delete_mod | insert_note_mod;
	/* caps lock is a state, not a modifier somebody holds on purpose */
	RelevantModifierKeyMask &= ~(uint32_t) GDK_LOCK_MASK;
	RelevantModifierKeysChanged();
}

// True when the bits of mask are all held, whatever else is held too. A mask of 0 is contained in
// any state.
bool
Keyboard::modifier_state_contains(uint32_t state, uint32_t mask)
{
	return (state & mask) == mask;
}

// True when the relevant modifiers held are exactly those of mask. For example, a state of
// GDK_CONTROL_MASK | GDK_MOD2_MASK equals GDK_CONTROL_MASK under the default settings, as the
// second bit is not relevant and is dropped. Control and Shift together do not equal it.
bool
Keyboard::modifier_state_equals(uint32_t state, uint32_t mask)
{
	return (state & RelevantModifierKeyMask) == mask;
}

namespace {

// Accepts releases as well as single, double and triple presses, and turns away null. The gesture
// tests below can therefore match a press and again its release, so a caller that wants to act
// once must look at the event type.
bool
is_button_event(GdkEventButton* ev)
{
	return ev && (ev->type == GDK_BUTTON_PRESS || ev->type == GDK_2BUTTON_PRESS || ev->type == GDK_3BUTTON_PRESS || ev->type == GDK_BUTTON_RELEASE);
}

} // namespace

bool
Keyboard::is_edit_event(GdkEventButton* ev)
{
	return is_button_event(ev) && ev->button == edit_but && modifier_state_equals(ev->state, edit_mod);
}

bool
Keyboard::is_delete_event(GdkEventButton* ev)
{
	return is_button_event(ev) && ev->button == delete_but && modifier_state_equals(ev->state, delete_mod);
}

bool
Keyboard::is_insert_note_event(GdkEventButton* ev)
{
	return is_button_event(ev) && ev->button == insert_note_but && modifier_state_equals(ev->state, insert_note_mod);
}

bool
Keyboard::is_context_menu_event(GdkEventButton* ev)
{
	return is_button_event(ev) && ev->button == 3 && (ev->state & RelevantModifierKeyMask) == 0;
}

bool
Keyboard::is_button2_event(GdkEventButton* ev)
{
	return is_button_event(ev) && ev->button == 2;
}

bool
Keyboard::is_momentary_push_event(GdkEventButton* ev)
{
	return is_button_event(ev) && ev->button == 2 && (ev->state & RelevantModifierKeyMask) == 0;
}

bool
Keyboard::is_group_override_event(GdkEventButton* ev)
{
	return is_button_event(ev) && ev->button == 1 && modifier_state_equals(ev->state, group_override_modifiers);
}

/* ------------------------------------------------------------ names */

std::string Keyboard::primary_modifier_name() { return _("Control"); }
std::string Keyboard::secondary_modifier_name() { return _("Alt"); }
std::string Keyboard::tertiary_modifier_name() { return _("Shift"); }
std::string Keyboard::level4_modifier_name() { return _("Super"); }
std::string Keyboard::primary_modifier_short_name() { return _("Ctrl"); }
std::string Keyboard::secondary_modifier_short_name() { return _("Alt"); }
std::string Keyboard::tertiary_modifier_short_name() { return _("Shift"); }
std::string Keyboard::level4_modifier_short_name() { return _("Super"); }
std::string Keyboard::momentary_push_name() { return _("Middle-Click"); }
std::string Keyboard::button2_name() { return _("Middle-Click"); }

std::string
Keyboard::group_override_event_name()
{
	return modifier_name(group_override_modifiers) + _("-Click");
}

std::string
Keyboard::modifier_name(uint32_t mask)
{
	static struct { uint32_t bit; char const* name; } const names[] = {
		{ GDK_CONTROL_MASK, "Ctrl" },
		{ GDK_MOD1_MASK, "Alt" },
		{ GDK_SHIFT_MASK, "Shift" },
		{ GDK_MOD4_MASK, "Super" },
		{ GDK_LOCK_MASK, "CapsLock" },
	};
	return join_bit_names(names, mask);
}

/* ------------------------------------------------------------ held keys */

bool
Keyboard::key_is_down(uint32_t keyval)
{
	// snoop_key() stores lower-cased keyvals, so asking for GDK_W finds nothing, while GDK_w finds
	// the key whether or not Shift was held.
	return _keys_down.find(keyval) != _keys_down.end();
}

// Asks the display for the present state instead of relying on the last event seen. Without a
// display the answer is 0.
uint32_t
Keyboard::current_modifier_state()
{
	GdkModifierType mask = (GdkModifierType) 0;
	GdkDisplay* display = gdk_display_get_default();
	if (display) {
		/* The pointer query can name another client's window that is
		 * going away; the X error that follows must not end the program. */
		gdk_error_trap_push();
		gdk_display_get_pointer(display, nullptr, nullptr, nullptr, &mask);
		gdk_error_trap_pop();
	}
	return ((uint32_t) mask) & RelevantModifierKeyMask;
}

namespace {

/* The window gets the delete event its close box sends: a dialog answers it
 * with its "deleted" response (a job under way is cancelled as by Cancel or
 * Escape), and a window may refuse it. Taken, the window goes out of sight;
 * it is not destroyed, as its owner still holds it. Listeners hear of the
 * hide of a window that has no response to tell them of it. */
void
close_as_by_its_close_box(GtkWindow* top)
{
	GtkWidget* const w = GTK_WIDGET(top);
	// A handler of the delete event may destroy the window, so a reference keeps the object valid
	// for the checks that follow.
	g_object_ref(top);
	bool const was_visible = gtk_widget_get_visible(w);
	bool refused = false;
	if (GdkWindow* const gw = gtk_widget_get_window(w)) {
		GdkEvent* ev = gdk_event_new(GDK_DELETE);
		// gdk_event_free() drops a reference on the window of the event, so one is taken for it
		// here.
		ev->any.window = GDK_WINDOW(g_object_ref(gw));
		ev->any.send_event = TRUE;
		refused = gtk_widget_event(w, ev);
		gdk_event_free(ev);
	}
	if (!refused) {
		gtk_widget_hide(w);
	}
	// A handler may have hidden the window itself and still returned true, so this looks at what
	// became of its visibility and not at refused.
	if (was_visible && !gtk_widget_get_visible(w) && !GTK_IS_DIALOG(top)) {
		Keyboard::HideMightMeanQuit(Glib::wrap(top));
	}
	g_object_unref(top);
}

} // namespace

gint
Keyboard::snooper(GtkWidget* widget, GdkEventKey* event, gpointer data)
{
	return static_cast<Keyboard*>(data)->snoop_key(widget, event) ? TRUE : FALSE;
}

bool
Keyboard::snoop_key(GtkWidget* widget, GdkEventKey* event)
{
	// Lowered so that a key pressed with Shift and released without it is one entry in the set: W
	// goes in as w and comes out as w. It also lets the close key match while Caps Lock is on.
	uint32_t const keyval = gdk_keyval_to_lower(event->keyval);

	if (event->type == GDK_KEY_PRESS) {
		_keys_down.insert(keyval);

		if (keyval == close_window_key && modifier_state_equals(event->state, close_window_modifier)) {
			GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
			if (top && GTK_IS_WINDOW(top) && gtk_window_get_type_hint(GTK_WINDOW(top)) == GDK_WINDOW_TYPE_HINT_DIALOG) {
				close_as_by_its_close_box(GTK_WINDOW(top));
				return true;
			}
		}
	} else if (event->type == GDK_KEY_RELEASE) {
		_keys_down.erase(keyval);
		_keys_down.erase(event->keyval);
		// The state of a release event still includes the modifier being released, so the key
		// itself has to tell which one it was.
		uint32_t const mod = modifier_of_keyval(event->keyval);
		if (mod && (mod & ScrollZoomVerticalModifier)) {
			ZoomVerticalModifierReleased();
		}
	}
	return false;
}

/* ------------------------------------------------------------ magic focus */

bool Keyboard::some_magic_widget_has_focus() { return _some_magic_widget_has_focus; }
void Keyboard::magic_widget_grab_focus() { _some_magic_widget_has_focus = true; }
void Keyboard::magic_widget_drop_focus() { _some_magic_widget_has_focus = false; }

/* ------------------------------------------------------------ window focus */

bool
Keyboard::focus_in_window(GdkEventFocus*, Gtk::Window* win)
{
	track_window(current_window_obj, win);
	return false;
}

bool
Keyboard::focus_out_window(GdkEventFocus*, Gtk::Window* win)
{
	/* a window that loses the focus takes the held keys with it: their releases go to
	 * another window, or nowhere */
	_keys_down.clear();
	// The next window may have reported its focus already. Then the slot names that one and must
	// be left alone.
	if (win && current_window_obj == win->gobj()) {
		track_window(current_window_obj, nullptr);
	}
	return false;
}

bool
Keyboard::enter_window(GdkEventCrossing*, Gtk::Window*)
{
	return false;
}

bool
Keyboard::leave_window(GdkEventCrossing* ev, Gtk::Window*)
{
	/* leaving for a child window is not leaving */
	if (ev && ev->detail == GDK_NOTIFY_INFERIOR) {
		return false;
	}
	_keys_down.clear();
	return false;
}

// Remembers the window that last had a key or button event or a focus change, so that
// close_current_dialog() knows where to return. Other events, such as pointer motion, do not
// count. The event is passed on in each case.
bool
Keyboard::catch_user_event_for_pre_dialog_focus(GdkEvent* ev, Gtk::Window* win)
{
	if (!ev || !win) {
		return false;
	}
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
	case GDK_BUTTON_RELEASE:
	case GDK_KEY_PRESS:
	case GDK_KEY_RELEASE:
	case GDK_FOCUS_CHANGE:
		track_window(pre_dialog_window_obj, win);
		break;
	default:
		break;
	}
	return false;
}

void
Keyboard::close_current_dialog()
{
	Gtk::Window* win = wrapped(current_window_obj);
	if (!win || win->gobj() == pre_dialog_window_obj) {
		return;
	}
	/* only dialogs and tool windows: a main window is never closed this way */
	if (win->get_type_hint() == Gdk::WINDOW_TYPE_HINT_NORMAL && !win->get_transient_for()) {
		return;
	}
	win->hide();
	track_window(current_window_obj, nullptr);
	if (Gtk::Window* back = wrapped(pre_dialog_window_obj)) {
		back->present();
	}
}

/* ------------------------------------------------------------ binding files */

void
Keyboard::set_can_save_keybindings(bool yn)
{
	_can_save_keybindings = yn;
}

// Reads a file whose root is either a single Bindings node or a BindingSets node that holds
// several. A set in the file is loaded into the existing object of that name, or into a new one; a
// set without a name is skipped. An unreadable file or another root gives false before any set is
// touched.
bool
Keyboard::load_keybindings(std::string const& path)
{
	XMLTree tree;
	if (!Glib::file_test(path, Glib::FILE_TEST_IS_REGULAR) || !tree.read(path) || !tree.root()) {
		ZELT::error << "cannot read key bindings from " << path << endmsg;
		return false;
	}
	XMLNode const& root = *tree.root();
	std::vector<XMLNode const*> sets;
	if (root.name() == "BindingSets") {
		for (XMLNode const* child : root.children()) {
			if (child->name() == "Bindings") {
				sets.push_back(child);
			}
		}
	} else if (root.name() == "Bindings") {
		sets.push_back(&root);
	} else {
		ZELT::error << path << " is not a key bindings file" << endmsg;
		return false;
	}

	for (XMLNode const* node : sets) {
		std::string name;
		if (!node->get_property("name", name) || name.empty()) {
			continue;
		}
		Bindings* b = Bindings::get_bindings(name);
		if (!b) {
			b = new Bindings(name);
		}
		b->load(*node);
		/* actions that exist already take their keys now; the rest when associated */
		b->associate();
	}

	// The current name is the one under which binding_files lists the path. For an unlisted file
	// it is the file name without its suffix, so my.keys gives my. A file called just .keys keeps
	// that name, since nothing would be left of it.
	_current_binding_name.clear();
	for (auto const& f : binding_files) {
		if (f.second == path) {
			_current_binding_name = f.first;
			break;
		}
	}
	if (_current_binding_name.empty()) {
		std::string base = Glib::path_get_basename(path);
		std::string const suffix = binding_filename_suffix;
		if (base.size() > suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0) {
			base = base.substr(0, base.size() - suffix.size());
		}
		_current_binding_name = base;
	}
	return true;
}

// Returns 0 when the file is written, 1 when saving is not enabled, and -1 on a failure. Sets that
// have a parent are left out of the file.
int
Keyboard::save_keybindings()
{
	if (!_can_save_keybindings) {
		return 1;
	}
	if (user_keybindings_path.empty()) {
		return -1;
	}
	XMLNode* root = new XMLNode("BindingSets");
	for (Bindings* b : Bindings::bindings) {
		if (b->parent()) {
			continue;
		}
		XMLNode* node = root->add_child("Bindings");
		node->set_property("name", b->name());
		b->save(*node);
	}
	XMLTree tree(root);

	std::string const dir = Glib::path_get_dirname(user_keybindings_path);
	if (g_mkdir_with_parents(dir.c_str(), 0755) != 0) {
		ZELT::error << "cannot create folder " << dir << " for key bindings: " << g_strerror(errno) << endmsg;
		return -1;
	}
	/* write beside the file and rename, so a failed write never leaves half a file */
	std::string const tmp = user_keybindings_path + ".tmp";
	if (!tree.write(tmp)) {
		ZELT::error << "cannot save key bindings to " << tmp << endmsg;
		g_unlink(tmp.c_str());
		return -1;
	}
	if (g_rename(tmp.c_str(), user_keybindings_path.c_str()) != 0) {
		ZELT::error << "cannot save key bindings to " << user_keybindings_path << ": " << g_strerror(errno) << endmsg;
		g_unlink(tmp.c_str());
		return -1;
	}
	return 0;
}

void
Keyboard::setup_keybindings()
{
	std::string path;
	// The user's own file wins. Otherwise the first entry of binding_files is taken, which in a
	// std::map means first in key order, not the one added first.
	if (!user_keybindings_path.empty() && Glib::file_test(user_keybindings_path, Glib::FILE_TEST_IS_REGULAR)) {
		path = user_keybindings_path;
	} else if (!binding_files.empty()) {
		path = binding_files.begin()->second;
	}
	if (!path.empty()) {
		load_keybindings(path);
	}
}

void
Keyboard::reset_bindings()
{
	// The file is moved first, because setup_keybindings() would otherwise find it and load the
	// same bindings again. An earlier .old file is replaced. If the move fails, the bindings in
	// use stay untouched.
	if (!user_keybindings_path.empty() && Glib::file_test(user_keybindings_path, Glib::FILE_TEST_EXISTS)) {
		std::string const aside = user_keybindings_path + ".old";
		if (g_rename(user_keybindings_path.c_str(), aside.c_str()) != 0) {
			ZELT::error << "cannot move " << user_keybindings_path << " aside: " << g_strerror(errno) << endmsg;
			return;
		}
		ZELT::info << _("your own key bindings were kept as ") << aside << endmsg;
	}
	for (Bindings* b : Bindings::bindings) {
		if (!b->parent()) {
			b->clear();
		}
	}
	setup_keybindings();
	Bindings::associate_all();
}

} // namespace Zedor2ezu
