#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include "zelt/stateful.h"

namespace Gtk {
class Window;
class Widget;
}

namespace Zedor2ezu {

/** The program's keyboard and mouse-modifier model.
 *
 *  Four role modifiers stand for the physical modifier keys, so that binding files and
 *  gestures do not name keys of one platform. On this platform:
 *  Primary = Control, Secondary = Alt (Mod1), Tertiary = Shift, Level4 = Super (Mod4).
 *
 *  Exactly one instance exists (`_the_keyboard`); it tracks which keys are held, which
 *  window has the focus, and whether a widget holds the keyboard for typing ("magic"
 *  focus), and it owns the loading and saving of key-binding files. All members are
 *  GUI-thread only. */
class Keyboard : public sigc::trackable, public ZELT::Stateful
{
public:
	Keyboard();
	virtual ~Keyboard();

	/** State node "Keyboard": the modifier and button choices below. */
	XMLNode& get_state() const override;
	int set_state(XMLNode const&, int version) override;

	/* ---- role modifiers (toolkit modifier-state bits) */
	static uint32_t PrimaryModifier;
	static uint32_t SecondaryModifier;
	static uint32_t TertiaryModifier;
	static uint32_t Level4Modifier;
	static uint32_t CapsLockModifier;

	/* ---- modifiers of gestures */
	static uint32_t CopyModifier;
	static uint32_t RangeSelectModifier;
	static uint32_t GainFineScaleModifier;
	static uint32_t GainExtraFineScaleModifier;
	static uint32_t ScrollZoomVerticalModifier;
	static uint32_t ScrollZoomHorizontalModifier;
	static uint32_t ScrollHorizontalModifier;
	/** Modifiers of a click that acts on one control only, not on its group. */
	static uint32_t group_override_modifiers;

	/** The modifier bits that count when a state is compared (num lock, mouse buttons and
	 *  the like never do). */
	static uint32_t RelevantModifierKeyMask;

	/* ---- user-chosen gestures (preferences) */
	static uint32_t snap_mod;
	static uint32_t snap_delta_mod;
	static uint32_t edit_but;
	static uint32_t edit_mod;
	static uint32_t delete_but;
	static uint32_t delete_mod;
	static uint32_t insert_note_but;
	static uint32_t insert_note_mod;

	/** Key (with close_window_modifier) that closes the focused tool window or dialog. */
	static uint32_t close_window_key;
	static uint32_t close_window_modifier;

	static void set_snap_modifier(uint32_t);
	static void set_snap_delta_modifier(uint32_t);
	static void set_edit_modifier(uint32_t);
	static void set_edit_button(uint32_t);
	static void set_delete_modifier(uint32_t);
	static void set_delete_button(uint32_t);
	static void set_insert_note_modifier(uint32_t);
	static void set_insert_note_button(uint32_t);
	/** Sets one of the modifier variables above, e.g. set_modifier(m, CopyModifier). */
	static void set_modifier(uint32_t newval, uint32_t& variable);

	/** Recomputes RelevantModifierKeyMask from the role and gesture modifiers and then
	 *  emits RelevantModifierKeysChanged (whose handlers may add bits of their own). */
	static void reset_relevant_modifier_key_mask();
	static sigc::signal<void> RelevantModifierKeysChanged;

	/* ---- tests */
	/** All bits of `mask` are held. */
	static bool modifier_state_contains(uint32_t state, uint32_t mask);
	/** The relevant bits of `state` are exactly `mask`. */
	static bool modifier_state_equals(uint32_t state, uint32_t mask);

	static bool is_edit_event(GdkEventButton*);
	static bool is_delete_event(GdkEventButton*);
	static bool is_insert_note_event(GdkEventButton*);
	/** Right button (3) without any relevant modifier. */
	static bool is_context_menu_event(GdkEventButton*);
	static bool is_button2_event(GdkEventButton*);
	/** Middle button without any relevant modifier: act while the button is held. */
	static bool is_momentary_push_event(GdkEventButton*);
	static bool is_group_override_event(GdkEventButton*);

	/* ---- names for tooltips and preferences */
	static std::string primary_modifier_name();
	static std::string secondary_modifier_name();
	static std::string tertiary_modifier_name();
	static std::string level4_modifier_name();
	static std::string primary_modifier_short_name();
	static std::string secondary_modifier_short_name();
	static std::string tertiary_modifier_short_name();
	static std::string level4_modifier_short_name();
	static std::string group_override_event_name();
	static std::string momentary_push_name();
	static std::string button2_name();
	/** Readable name of any modifier mask ("Control+Shift"), empty for 0. */
	static std::string modifier_name(uint32_t mask);

	/* ---- held keys and modifiers */
	/** Whether the key is held now (seen pressed and not yet released). */
	static bool key_is_down(uint32_t keyval);
	/** The relevant modifier bits held now. */
	static uint32_t current_modifier_state();

	/* ---- magic focus: a widget (clock, text field on the canvas) takes the keyboard for
	 *      typing, so that plain keys reach it before the key bindings */
	static bool some_magic_widget_has_focus();
	static void magic_widget_grab_focus();
	static void magic_widget_drop_focus();

	/* ---- window focus tracking */
	bool focus_in_window(GdkEventFocus*, Gtk::Window*);
	bool focus_out_window(GdkEventFocus*, Gtk::Window*);
	bool enter_window(GdkEventCrossing*, Gtk::Window*);
	bool leave_window(GdkEventCrossing*, Gtk::Window*);
	/** Connect to a window's event signal: remembers the last window the user acted in,
	 *  to give it the focus back when a dialog closes. Never consumes the event. */
	static bool catch_user_event_for_pre_dialog_focus(GdkEvent*, Gtk::Window*);
	/** Hides the window that has the focus when it is a dialog or tool window (not the
	 *  window that was active before the dialogs). */
	static void close_current_dialog();
	/** A window was closed with the close-window key; the program may take that as quit. */
	static sigc::signal<void, Gtk::Window*> HideMightMeanQuit;
	/** The vertical-zoom scroll modifier was released. */
	sigc::signal<void> ZoomVerticalModifierReleased;

	/** The window that has the focus, or null (also once that window is destroyed). */
	static Gtk::Window* current_window();
	static Gtk::Window* pre_dialog_active_window();

	/* ---- key-binding files */
	/** Suffix of binding files. */
	static char const* const binding_filename_suffix;
	/** Display name -> path of the binding files the program offers. */
	static std::map<std::string, std::string> binding_files;
	/** Path of the user's own binding file, written by save_keybindings(). */
	static std::string user_keybindings_path;
	/** Display name of the binding file in use. */
	static std::string _current_binding_name;

	/** Reads a binding file: every set in it replaces (or creates) the binding set of that
	 *  name, and sets are associated with the actions that exist. False (and nothing
	 *  changed) when the file cannot be read or is not a binding file. */
	static bool load_keybindings(std::string const& path);
	/** Writes every top-level binding set into user_keybindings_path, when saving has been
	 *  allowed. Returns 0 on success, -1 on failure, 1 when saving is not allowed yet. */
	static int save_keybindings();
	static void set_can_save_keybindings(bool yn);
	static bool can_save_keybindings() { return _can_save_keybindings; }

	/** Chooses and loads the binding file. The default loads the user's file if there is
	 *  one, otherwise the first entry of binding_files. The program overrides this. */
	virtual void setup_keybindings();
	/** Back to the shipped bindings: the user's file is renamed aside (".old"), the
	 *  bindings are emptied and setup_keybindings() runs again. */
	virtual void reset_bindings();

	static Keyboard* _the_keyboard;
	static Keyboard& the_keyboard() { return *_the_keyboard; }

protected:
	static gint snooper(GtkWidget*, GdkEventKey*, gpointer);
	virtual bool snoop_key(GtkWidget*, GdkEventKey*);

private:
	guint _snooper_id;
	static std::set<uint32_t> _keys_down;
	static bool _some_magic_widget_has_focus;
	static bool _can_save_keybindings;
};

} // namespace Zedor2ezu
