/*
 * Exercises the key binding library from modifier masks up to real key events, binding files,
 * menus and HTML lists. Each test starts with keyboard(), because the modifiers, paths and flags
 * it checks are static and live on from one test to the next; tests that change the save flag, the
 * paths or a modifier put them back or clear them at the end. The binding tests follow one path:
 * bindings are loaded or added as plain action paths, actions are registered, associate() ties the
 * two together, and activate() runs the handler. Set and group names differ between tests, so that
 * no test finds the actions of another.
 */
#include <fstream>
#include <sstream>

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include "zelt/xml.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/keyboard.h"

#include "gui_env.h"

using namespace Zedor2ezu;
using namespace Zedor2ezuTest;

namespace {

// ModifierTests checks that Keyboard's own role masks have these same values, so the other tests
// can build states from the short names.
uint32_t const P = GDK_CONTROL_MASK; /* Primary */
uint32_t const S = GDK_MOD1_MASK;    /* Secondary */
uint32_t const T = GDK_SHIFT_MASK;   /* Tertiary */

// Replaces an existing file. The stream closes on return, so the whole text is on disk before the
// caller loads it.
void
write_file(std::string const& path, std::string const& text)
{
	std::ofstream f(path);
	f << text;
}

/* Counts activations of the actions of one group. */
struct Recorder {
	// Bare action names without the group, in the order they ran; a repeat is kept, so pressing
	// the key of "save" twice gives two entries.
	std::vector<std::string> ran;
	Glib::RefPtr<Gtk::ActionGroup> group;

	// The owner is the Bindings that the new group belongs to. The handlers keep the address of
	// this Recorder, so it must not be moved or copied, and must outlive any activation of its
	// actions. Labels are made from the name: "close" gets "close label", which
	// ChangedBindingSavedAndReadBack compares.
	Recorder(void* owner, std::string const& name, std::vector<std::string> const& actions)
	{
		group = ActionManager::create_action_group(owner, name);
		for (std::string const& a : actions) {
			// The name is captured by value: the loop variable refers into the caller's list,
			// which is usually a temporary gone by the time a key is pressed.
			ActionManager::register_action(group, a, a + " label", [this, a] { ran.push_back(a); });
		}
	}
};

// Built on the first call instead of during static initialisation, and kept on the heap without a
// delete, so no destructor runs at exit.
Keyboard&
keyboard()
{
	static Keyboard* k = new Keyboard;
	return *k;
}

/* A dispatcher as the program builds one: the focused widget's sets, then its ancestors'. */
bool
dispatch(Gtk::Window& win, GdkEventKey* ev)
{
	KeyboardKey const k(ev->state, ev->keyval);
	// With no focused widget the loop is skipped; otherwise it climbs until get_parent() gives
	// null, so the nearest widget's set gets the key first.
	for (Gtk::Widget* w = win.get_focus(); w; w = w->get_parent()) {
		if (BindingSet* set = get_widget_bindings(*w, "test-bindings")) {
			for (Bindings* b : *set) {
				// True means that the set holds a binding for the key, even if its action is
				// missing or insensitive, so such a key stops the walk as well.
				if (b->activate(k, Bindings::Press)) {
					return true;
				}
			}
		}
	}
	// Needed when nothing has the focus and the loop above never ran. With a focused widget the
	// climb has already passed through win.
	if (BindingSet* set = get_widget_bindings(win, "test-bindings")) {
		for (Bindings* b : *set) {
			if (b->activate(k, Bindings::Press)) {
				return true;
			}
		}
	}
	return false;
}

} // namespace

// Equality and containment are both judged on the relevant bits of the state. Control with Shift
// against Control is not equal, since Shift is left over, but it does contain the mask.
// Containment needs the whole mask: Alt alone does not contain Control with Alt. An empty mask is
// contained in an empty state.
TEST(Keyboard, ModifierTests)
{
	keyboard();
	struct Case { uint32_t state; uint32_t mask; bool equals; bool contains; };
	Case const cases[] = {
		{ P, P, true, true },
		{ P | T, P, false, true },
		{ P | GDK_MOD2_MASK, P, true, true },           /* num lock never counts */
		{ P | GDK_LOCK_MASK, P, true, true },           /* nor caps lock */
		{ P | GDK_BUTTON1_MASK, P, true, true },        /* nor a held mouse button */
		{ 0, P, false, false },
		{ P | T, P | T, true, true },
		{ S, P | S, false, false },
		{ 0, 0, true, true },
	};
	for (Case const& c : cases) {
		EXPECT_EQ(Keyboard::modifier_state_equals(c.state, c.mask), c.equals) << std::hex << c.state << " " << c.mask;
		EXPECT_EQ(Keyboard::modifier_state_contains(c.state, c.mask), c.contains) << std::hex << c.state << " " << c.mask;
	}
	EXPECT_EQ(Keyboard::PrimaryModifier, (uint32_t) GDK_CONTROL_MASK);
	EXPECT_EQ(Keyboard::SecondaryModifier, (uint32_t) GDK_MOD1_MASK);
	EXPECT_EQ(Keyboard::TertiaryModifier, (uint32_t) GDK_SHIFT_MASK);
	EXPECT_EQ(Keyboard::Level4Modifier, (uint32_t) GDK_MOD4_MASK);
}

TEST(Keyboard, ClickGestures)
{
	keyboard();
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	// Each call overwrites the one shared event and returns its address, so a result holds only
	// until the next call. The type is not touched here, which lets the last check change it
	// alone.
	auto click = [&](guint button, guint state) {
		ev.button = button;
		ev.state = state;
		return &ev;
	};
	EXPECT_TRUE(Keyboard::is_context_menu_event(click(3, 0)));
	EXPECT_TRUE(Keyboard::is_context_menu_event(click(3, GDK_MOD2_MASK)));
	EXPECT_FALSE(Keyboard::is_context_menu_event(click(3, P)));
	EXPECT_FALSE(Keyboard::is_context_menu_event(click(1, 0)));
	EXPECT_TRUE(Keyboard::is_edit_event(click(Keyboard::edit_but, Keyboard::edit_mod)));
	EXPECT_TRUE(Keyboard::is_delete_event(click(Keyboard::delete_but, Keyboard::delete_mod)));
	EXPECT_FALSE(Keyboard::is_delete_event(click(Keyboard::delete_but, 0)));
	EXPECT_TRUE(Keyboard::is_button2_event(click(2, P)));
	EXPECT_TRUE(Keyboard::is_momentary_push_event(click(2, 0)));
	EXPECT_FALSE(Keyboard::is_momentary_push_event(click(2, P)));
	// Same button and state as the first check, which passed; only the type differs.
	ev.type = GDK_MOTION_NOTIFY;
	EXPECT_FALSE(Keyboard::is_context_menu_event(click(3, 0))) << "only button events are clicks";
}

// Checks that modifiers and buttons survive being written to XML and read again. The checks are
// EXPECT, not ASSERT, so the lines at the end that put the static values back run even after a
// failure.
TEST(Keyboard, StateRoundTrip)
{
	keyboard();
	uint32_t const saved_copy = Keyboard::CopyModifier;
	uint32_t const saved_edit = Keyboard::edit_but;
	// The second argument is the static to be changed, not a value to compare with.
	Keyboard::set_modifier(P | S, Keyboard::CopyModifier);
	Keyboard::set_edit_button(2);
	// get_state() returns a reference to a node that the caller must free, hence the owning
	// pointer around its address.
	std::unique_ptr<XMLNode> node(&keyboard().get_state());
	EXPECT_EQ(node->name(), "Keyboard");
	// Both values are moved away from what was saved, so that finding them again can only be the
	// work of set_state().
	Keyboard::set_modifier(0, Keyboard::CopyModifier);
	Keyboard::set_edit_button(3);
	keyboard().set_state(*node, 0);
	EXPECT_EQ(Keyboard::CopyModifier, P | S);
	EXPECT_EQ(Keyboard::edit_but, 2u);
	/* a property that does not read as a number leaves its modifier alone */
	node->set_property("copy-modifier", "lots");
	keyboard().set_state(*node, 0);
	EXPECT_EQ(Keyboard::CopyModifier, P | S);
	Keyboard::set_modifier(saved_copy, Keyboard::CopyModifier);
	Keyboard::set_edit_button(saved_edit);
}

TEST(Keyboard, RelevantMaskRecomputationAnnounced)
{
	keyboard();
	int announced = 0;
	sigc::connection c = Keyboard::RelevantModifierKeysChanged.connect([&] {
		++announced;
		/* a program adds masks of its own in this handler */
		Keyboard::RelevantModifierKeyMask |= GDK_MOD5_MASK;
	});
	// Sets the modifier to the value it already has: the mask is still rebuilt and announced,
	// exactly once.
	Keyboard::set_snap_modifier(Keyboard::snap_mod);
	EXPECT_EQ(announced, 1);
	// The added bit survives because the signal comes after the rebuild; announced earlier, the
	// handler's change would be overwritten.
	EXPECT_TRUE(Keyboard::RelevantModifierKeyMask & GDK_MOD5_MASK);
	EXPECT_TRUE(Keyboard::modifier_state_equals(GDK_MOD5_MASK | P, GDK_MOD5_MASK | P));
	// Must come before the reset: the handler would add the bit again, and it refers to a local
	// counter that dies with this test while the signal is static.
	c.disconnect();
	Keyboard::reset_relevant_modifier_key_mask();
	EXPECT_FALSE(Keyboard::RelevantModifierKeyMask & GDK_MOD5_MASK);
}

TEST(Keyboard, CloseCurrentDialogOnlyClosesDialogs)
{
	keyboard();
	Gtk::Window main_window, dialog;
	// The type hint is what sets the two windows apart; both are plain Gtk::Window objects.
	dialog.set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
	main_window.show();
	dialog.show();
	/* the user worked in the main window, then a dialog took the focus */
	GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
	Keyboard::catch_user_event_for_pre_dialog_focus(press, &main_window);
	gdk_event_free(press);
	keyboard().focus_in_window(nullptr, &main_window);
	Keyboard::close_current_dialog();
	EXPECT_TRUE(main_window.get_visible()) << "the main window is not a dialog";
	keyboard().focus_in_window(nullptr, &dialog);
	EXPECT_EQ(Keyboard::current_window(), &dialog);
	// Closing hides the dialog and also clears the current window, so a second close has nothing
	// to act on.
	Keyboard::close_current_dialog();
	EXPECT_FALSE(dialog.get_visible());
	EXPECT_EQ(Keyboard::current_window(), nullptr);
	{
		// Destroyed at the end of the block while it is still the current window. The stored
		// pointer must be dropped then, or the close call below would use a dead object.
		Gtk::Window gone;
		keyboard().focus_in_window(nullptr, &gone);
	}
	EXPECT_EQ(Keyboard::current_window(), nullptr) << "a destroyed window is forgotten";
	Keyboard::close_current_dialog();
}

TEST(Keyboard, CloseKeyHidesDialogTypeWindows)
{
	keyboard();
	Gtk::Window dialog, main_window;
	dialog.set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
	dialog.show();
	main_window.show();
	// A widget has no GdkWindow until it is realized, and the events built below need one to be
	// delivered to.
	ASSERT_TRUE(run_until([&] { return dialog.get_realized() && main_window.get_realized(); }));
	std::vector<Gtk::Window*> hidden;
	sigc::connection c = Keyboard::HideMightMeanQuit.connect([&](Gtk::Window* w) { hidden.push_back(w); });
	auto press = [](Gtk::Window& w, guint keyval, guint state) {
		GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
		// gdk_event_free() releases the event's window, so the event needs a reference of its own;
		// without it the widget's reference would be used up.
		ev->key.window = GDK_WINDOW(g_object_ref(w.get_window()->gobj()));
		ev->key.send_event = TRUE;
		ev->key.keyval = keyval;
		ev->key.state = state;
		// Delivers the event before returning, so the checks can follow directly without running
		// the main loop.
		gtk_main_do_event(ev);
		gdk_event_free(ev);
	};
	press(main_window, Keyboard::close_window_key, Keyboard::close_window_modifier);
	EXPECT_TRUE(main_window.get_visible());
	press(dialog, Keyboard::close_window_key, 0);
	EXPECT_TRUE(dialog.get_visible()) << "the key alone does not close";
	press(dialog, Keyboard::close_window_key, Keyboard::close_window_modifier);
	EXPECT_FALSE(dialog.get_visible());
	// One entry for three presses: neither the main window nor the key without its modifier
	// announced anything.
	EXPECT_EQ(hidden, (std::vector<Gtk::Window*>{ &dialog }));
	c.disconnect();
}

/* The close key closes as the close box does: the delete event, so a dialog
 * answers it (a modal one holding the keys from any window of the program) and
 * a window that refuses it stays. It used to hide the window bare: a modal
 * dialog went without its answer, and the job it watched went on. */
TEST(Keyboard, CloseKeyClosesAsTheCloseBoxDoes)
{
	keyboard();
	Gtk::Window main_window;
	Gtk::Dialog dialog;
	Gtk::Window refusing;
	refusing.set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
	// Returning true from the delete event tells GTK that it is handled, so the default closing
	// does not follow.
	refusing.signal_delete_event().connect([](GdkEventAny*) { return true; });
	main_window.show();
	dialog.show();
	refusing.show();
	ASSERT_TRUE(run_until([&] { return main_window.get_realized() && dialog.get_realized() && refusing.get_realized(); }));
	std::vector<int> responses;
	dialog.signal_response().connect([&](int r) { responses.push_back(r); });
	std::vector<Gtk::Window*> hidden;
	sigc::connection c = Keyboard::HideMightMeanQuit.connect([&](Gtk::Window* w) { hidden.push_back(w); });
	auto press = [](Gtk::Window& w) {
		GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
		ev->key.window = GDK_WINDOW(g_object_ref(w.get_window()->gobj()));
		ev->key.send_event = TRUE;
		ev->key.keyval = Keyboard::close_window_key;
		ev->key.state = Keyboard::close_window_modifier;
		gtk_main_do_event(ev);
		gdk_event_free(ev);
	};

	// Has to come before the dialog turns modal, since from then on the dialog receives the keys.
	press(refusing);
	EXPECT_TRUE(refusing.get_visible()) << "a window that refuses its close stays";

	/* the modal dialog holds the keys: pressed in the main window, the key
	 * reaches the dialog */
	dialog.set_modal(true);
	press(main_window);
	// Exactly one answer, the one GTK gives when a dialog is closed by its close box.
	EXPECT_EQ(responses, (std::vector<int>{ Gtk::RESPONSE_DELETE_EVENT }));
	EXPECT_FALSE(dialog.get_visible());
	EXPECT_TRUE(main_window.get_visible());
	EXPECT_TRUE(hidden.empty()) << "a dialog tells of its close by its answer";
	dialog.set_modal(false);
	c.disconnect();
}

// Checks the text form both ways. "Tertiary-Primary-z" is read as Control with Shift and z,
// written as "Primary-Tertiary-z", and that text must read back as an equal key. Since the dash
// separates the parts, the minus key is spelled by name.
TEST(KeyboardKey, TextForms)
{
	keyboard();
	struct Case { char const* text; uint32_t state; uint32_t key; char const* written; };
	Case const cases[] = {
		{ "space", 0, GDK_space, "space" },
		{ "Primary-s", P, GDK_s, "Primary-s" },
		{ "Primary-S", P, GDK_s, "Primary-s" },                    /* letters in lower case */
		{ "Tertiary-Primary-z", P | T, GDK_z, "Primary-Tertiary-z" }, /* roles in a fixed order */
		{ "Secondary-F3", S, GDK_F3, "Secondary-F3" },
		{ "Control-Shift-a", P | T, GDK_a, "Primary-Tertiary-a" },  /* hand-written names */
		{ "minus", 0, GDK_minus, "minus" },
		{ "Primary-minus", P, GDK_minus, "Primary-minus" },
		{ "+", 0, GDK_plus, "plus" },
		{ "KP_Enter", 0, GDK_KP_Enter, "KP_Enter" },
	};
	for (Case const& c : cases) {
		KeyboardKey k;
		ASSERT_TRUE(KeyboardKey::make_key(c.text, k)) << c.text;
		EXPECT_EQ(k.state(), c.state) << c.text;
		EXPECT_EQ(k.key(), c.key) << c.text;
		EXPECT_EQ(k.name(), c.written) << c.text;
		KeyboardKey back;
		ASSERT_TRUE(KeyboardKey::make_key(k.name(), back));
		EXPECT_EQ(back, k) << c.text;
	}
	// Nothing at all, a modifier with no key, unknown names with and without a modifier, and two
	// letters that name no key.
	char const* const bad[] = { "", "Primary-", "NoSuchKeyName", "Primary-NoSuchKey", "ab" };
	for (char const* b : bad) {
		KeyboardKey k;
		EXPECT_FALSE(KeyboardKey::make_key(b, k)) << b;
	}
	// The label for people differs from the text in files: this same key is written
	// "Primary-Tertiary-z" there, with other names, another order and a small letter.
	EXPECT_EQ(KeyboardKey(P | T, GDK_z).display_label(), "Shift+Ctrl+Z");
	EXPECT_EQ(KeyboardKey(GDK_MOD4_MASK, GDK_F1).display_label(), "Super+F1");

	/* an event's Shift+A is the same key as the file's Tertiary-a */
	KeyboardKey from_event(T | GDK_MOD2_MASK, GDK_A);
	KeyboardKey from_file;
	ASSERT_TRUE(KeyboardKey::make_key("Tertiary-a", from_file));
	EXPECT_EQ(from_event, from_file);

	MouseButton b;
	ASSERT_TRUE(MouseButton::make_button("Primary-button3", b));
	EXPECT_EQ(b.button(), 3u);
	EXPECT_EQ(b.state(), P);
	EXPECT_EQ(b.name(), "Primary-button3");
	// A button needs its number, and the word before the number has to be "button".
	EXPECT_FALSE(MouseButton::make_button("button", b));
	EXPECT_FALSE(MouseButton::make_button("Primary-key3", b));
}

// Follows bindings from a file to their handlers, first by calling the sets directly and then with
// GDK events sent to a window. The file holds one unknown key name and one action that is not
// registered; neither makes the load fail.
TEST(Bindings, LoadedFromFileActivateHandlers)
{
	keyboard();
	TempDir dir;
	std::string const file = dir.file("test.keys");
	write_file(file,
	           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
	           "<BindingSets>\n"
	           "  <Bindings name=\"BTGlobal\">\n"
	           "    <Press>\n"
	           "      <Binding key=\"Primary-s\" action=\"BTMain/save\"/>\n"
	           "      <Binding key=\"space\" action=\"BTMain/roll\"/>\n"
	           "      <Binding key=\"plus\" action=\"BTMain/zoom-in\"/>\n"
	           "      <Binding key=\"Tertiary-d\" action=\"BTMain/disabled\"/>\n"
	           "      <Binding key=\"Primary-q\" action=\"BTMain/not-registered\"/>\n"
	           "      <Binding key=\"NoSuchKey\" action=\"BTMain/save\"/>\n"
	           "    </Press>\n"
	           "    <Release>\n"
	           "      <Binding key=\"space\" action=\"BTMain/stop\"/>\n"
	           "    </Release>\n"
	           "  </Bindings>\n"
	           "  <Bindings name=\"BTEditor\">\n"
	           "    <Press>\n"
	           "      <Binding key=\"s\" action=\"BTEdit/split\"/>\n"
	           "      <Binding button=\"Primary-button1\" action=\"BTEdit/split\"/>\n"
	           "    </Press>\n"
	           "  </Bindings>\n"
	           "</BindingSets>\n");

	ASSERT_TRUE(Keyboard::load_keybindings(file));
	// The name is the file's own, without directory and extension: test.keys gives "test".
	EXPECT_EQ(Keyboard::_current_binding_name, "test");
	Bindings* global = Bindings::get_bindings("BTGlobal");
	Bindings* editor = Bindings::get_bindings("BTEditor");
	ASSERT_TRUE(global && editor);

	/* the actions come after the file, as in the program */
	Recorder main(global, "BTMain", { "save", "roll", "stop", "zoom-in", "disabled" });
	Recorder edit(editor, "BTEdit", { "split" });
	ActionManager::get_action("BTMain/disabled")->set_sensitive(false);
	// Until this call the sets know their actions only as paths from the file; here the paths are
	// looked up among the groups registered above.
	Bindings::associate_all();

	EXPECT_TRUE(global->activate(KeyboardKey(P, GDK_s), Bindings::Press));
	EXPECT_TRUE(global->activate(KeyboardKey(P | GDK_MOD2_MASK | GDK_LOCK_MASK, GDK_S), Bindings::Press)) << "num lock and caps lock do not matter";
	EXPECT_TRUE(global->activate(KeyboardKey(0, GDK_space), Bindings::Press));
	EXPECT_TRUE(global->activate(KeyboardKey(0, GDK_space), Bindings::Release));
	EXPECT_TRUE(global->activate(KeyboardKey(T, GDK_plus), Bindings::Press)) << "shifted symbol bound without Shift";
	EXPECT_EQ(main.ran, (std::vector<std::string>{ "save", "save", "roll", "stop", "zoom-in" }));

	/* bound to an insensitive or missing action: the set takes the key, nothing runs */
	EXPECT_TRUE(global->activate(KeyboardKey(T, GDK_d), Bindings::Press));
	EXPECT_TRUE(global->activate(KeyboardKey(P, GDK_q), Bindings::Press));
	// Still the five runs listed above. The return value only says that the key was bound, so the
	// record is what shows that nothing ran.
	EXPECT_EQ(main.ran.size(), 5u);
	EXPECT_FALSE(global->activate(KeyboardKey(S, GDK_s), Bindings::Press)) << "other modifiers, other key";
	// Plain s is bound, but in BTEditor; a set answers for its own bindings only.
	EXPECT_FALSE(global->activate(KeyboardKey(0, GDK_s), Bindings::Press));

	EXPECT_TRUE(editor->activate(MouseButton(P, 1), Bindings::Press));
	EXPECT_FALSE(editor->activate(MouseButton(0, 1), Bindings::Press));
	// Static, so it stops button bindings in all sets and has to go back to zero before the rest
	// of the test.
	Bindings::_drag_active = 1;
	EXPECT_FALSE(editor->activate(MouseButton(P, 1), Bindings::Press)) << "no button bindings while dragging";
	Bindings::_drag_active = 0;
	// Of the three button presses only the first had the right modifier and no drag in progress.
	EXPECT_EQ(edit.ran.size(), 1u);

	/* a real key press through a window: the focused widget's set first, then the window's */
	Gtk::Window win;
	Gtk::Entry entry;
	win.add(entry);
	// A single Bindings is enough here; dispatch() still reads it back as a BindingSet, as it does
	// for the window's list.
	set_widget_bindings(entry, *editor, "test-bindings");
	BindingSet window_sets;
	window_sets.push_back(global);
	set_widget_bindings(win, window_sets, "test-bindings");
	// The false argument puts the handler ahead of the window's default one, which would otherwise
	// hand the key to the entry as typed text first.
	win.signal_key_press_event().connect([&win](GdkEventKey* ev) { return dispatch(win, ev); }, false);
	win.show_all();
	entry.grab_focus();
	ASSERT_TRUE(run_until([&] { return win.get_realized(); }));

	auto press = [&](guint keyval, guint state) {
		GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
		ev->key.window = GDK_WINDOW(g_object_ref(win.get_window()->gobj()));
		ev->key.send_event = TRUE;
		ev->key.time = GDK_CURRENT_TIME;
		ev->key.keyval = keyval;
		ev->key.state = state;
		gtk_main_do_event(ev);
		gdk_event_free(ev);
	};
	auto release = [&](guint keyval) {
		GdkEvent* ev = gdk_event_new(GDK_KEY_RELEASE);
		ev->key.window = GDK_WINDOW(g_object_ref(win.get_window()->gobj()));
		ev->key.send_event = TRUE;
		ev->key.keyval = keyval;
		gtk_main_do_event(ev);
		gdk_event_free(ev);
	};
	press(GDK_s, 0);
	EXPECT_EQ(edit.ran.size(), 2u) << "the entry's own set took plain s";
	EXPECT_TRUE(Keyboard::key_is_down(GDK_s));
	release(GDK_s);
	EXPECT_FALSE(Keyboard::key_is_down(GDK_s));
	// BTEditor has no space, so the walk climbs from the entry to the window and finds "roll" in
	// BTGlobal.
	press(GDK_space, 0);
	EXPECT_EQ(main.ran.back(), "roll") << "the window's set took space";
	// The editor binds s without a modifier only, so with Control the key passes it by and reaches
	// "save".
	press(GDK_s, P);
	EXPECT_EQ(main.ran.back(), "save");
}

// Takes one set through change, save, clear and reload. "quit" has no key in the file and gets one
// while saving is off; the later save writes the whole set, so that binding reaches the user's
// file too.
TEST(Bindings, ChangedBindingSavedAndReadBack)
{
	keyboard();
	TempDir dir;
	std::string const file = dir.file("start.keys");
	write_file(file,
	           "<BindingSets><Bindings name=\"BTSave\"><Press>"
	           "<Binding key=\"Primary-o\" action=\"BTSaveGrp/open\"/>"
	           "<Binding key=\"Primary-w\" action=\"BTSaveGrp/close\"/>"
	           "<Binding button=\"Secondary-button2\" action=\"BTSaveGrp/open\"/>"
	           "</Press></Bindings></BindingSets>");
	ASSERT_TRUE(Keyboard::load_keybindings(file));
	Bindings* b = Bindings::get_bindings("BTSave");
	ASSERT_TRUE(b);
	Recorder r(b, "BTSaveGrp", { "open", "close", "quit" });
	b->associate();

	Keyboard::user_keybindings_path = dir.file("user/praxel.keys");
	Keyboard::set_can_save_keybindings(false);
	KeyboardKey ctrl_q(P, GDK_q);
	/* saving is not allowed yet: the change stays in memory only */
	ASSERT_TRUE(b->replace(ctrl_q, Bindings::Press, "BTSaveGrp/quit", true));
	EXPECT_FALSE(g_file_test(Keyboard::user_keybindings_path.c_str(), G_FILE_TEST_EXISTS));

	Keyboard::set_can_save_keybindings(true);
	/* rebinding the key of "open": the old key goes, the new key takes over from "close" */
	KeyboardKey ctrl_w(P, GDK_w);
	std::string bound;
	// The third argument receives the action's path, whereas bound_name() below gives the label
	// meant for people.
	ASSERT_TRUE(b->is_bound(ctrl_w, Bindings::Press, &bound));
	EXPECT_EQ(bound, "BTSaveGrp/close");
	EXPECT_EQ(b->bound_name(ctrl_w, Bindings::Press), "close label");
	// Before: Control+o runs open and Control+w runs close. After: Control+w runs open, Control+o
	// is free and close has no key. The action's mouse button binding stays.
	ASSERT_TRUE(b->replace(ctrl_w, Bindings::Press, "BTSaveGrp/open", true));
	EXPECT_FALSE(b->is_bound(KeyboardKey(P, GDK_o), Bindings::Press));
	ASSERT_TRUE(g_file_test(Keyboard::user_keybindings_path.c_str(), G_FILE_TEST_EXISTS));
	// No temporary file may be left beside the saved one.
	EXPECT_FALSE(g_file_test((Keyboard::user_keybindings_path + ".tmp").c_str(), G_FILE_TEST_EXISTS));

	/* forget everything and read the user's file back */
	b->clear();
	EXPECT_FALSE(b->activate(ctrl_w, Bindings::Press));
	ASSERT_TRUE(Keyboard::load_keybindings(Keyboard::user_keybindings_path));
	b = Bindings::get_bindings("BTSave");
	ASSERT_TRUE(b);
	// Needed again after the load: without it the keys would count as bound, but no handler would
	// run and the record below would stay empty.
	b->associate();
	EXPECT_TRUE(b->activate(ctrl_w, Bindings::Press));
	EXPECT_TRUE(b->activate(ctrl_q, Bindings::Press));
	EXPECT_FALSE(b->activate(KeyboardKey(P, GDK_o), Bindings::Press));
	EXPECT_TRUE(b->activate(MouseButton(S, 2), Bindings::Press)) << "button bindings are saved too";
	// In order: Control+w, Control+q and the mouse button. The unbound Control+o left no entry.
	EXPECT_EQ(r.ran, (std::vector<std::string>{ "open", "quit", "open" }));

	/* removal is saved as well */
	ASSERT_TRUE(b->remove(Bindings::Press, "BTSaveGrp/quit", true));
	b->clear();
	ASSERT_TRUE(Keyboard::load_keybindings(Keyboard::user_keybindings_path));
	EXPECT_FALSE(Bindings::get_bindings("BTSave")->is_bound(ctrl_q, Bindings::Press));

	// Both are static; left as they are, a change in a later test would be written to this test's
	// file.
	Keyboard::set_can_save_keybindings(false);
	Keyboard::user_keybindings_path.clear();
}

TEST(Bindings, ResetGoesBackToTheShippedFile)
{
	keyboard();
	TempDir dir;
	std::string const shipped = dir.file("shipped.keys");
	write_file(shipped, "<BindingSets><Bindings name=\"BTReset\"><Press>"
	                    "<Binding key=\"Primary-r\" action=\"BTResetGrp/run\"/>"
	                    "</Press></Bindings></BindingSets>");
	Keyboard::binding_files.clear();
	// The map's key equals the name that loading shipped.keys makes current, which the last check
	// of the test expects again after the reset.
	Keyboard::binding_files["shipped"] = shipped;
	Keyboard::user_keybindings_path = dir.file("praxel.keys");
	ASSERT_TRUE(Keyboard::load_keybindings(shipped));
	Bindings* b = Bindings::get_bindings("BTReset");
	ASSERT_TRUE(b);
	Keyboard::set_can_save_keybindings(true);
	// The action is not registered anywhere in this test: binding, saving and resetting work on
	// paths alone.
	ASSERT_TRUE(b->replace(KeyboardKey(P, GDK_e), Bindings::Press, "BTResetGrp/run", true));
	ASSERT_TRUE(g_file_test(Keyboard::user_keybindings_path.c_str(), G_FILE_TEST_EXISTS));

	keyboard().reset_bindings();
	// The same pointer is used on purpose: a reset refills the existing set and does not replace
	// the object.
	EXPECT_TRUE(b->is_bound(KeyboardKey(P, GDK_r), Bindings::Press));
	EXPECT_FALSE(b->is_bound(KeyboardKey(P, GDK_e), Bindings::Press));
	EXPECT_FALSE(g_file_test(Keyboard::user_keybindings_path.c_str(), G_FILE_TEST_EXISTS));
	EXPECT_TRUE(g_file_test((Keyboard::user_keybindings_path + ".old").c_str(), G_FILE_TEST_EXISTS)) << "the user's own file is kept aside";
	EXPECT_EQ(Keyboard::_current_binding_name, "shipped");

	Keyboard::set_can_save_keybindings(false);
	Keyboard::user_keybindings_path.clear();
	Keyboard::binding_files.clear();
}

TEST(Bindings, MenusShowTheKeysOfTopLevelSets)
{
	keyboard();
	Bindings b("BTMenuKeys");
	Recorder r(&b, "BTMenuGrp", { "cut", "copy" });
	// get_all_actions() fills parallel lists, so one index serves both path and key. The fallback
	// text keeps an action that is not listed apart from one that is listed without a key.
	auto key_of = [](std::string const& path) {
		std::vector<std::string> paths, labels, tips, keys;
		std::vector<Glib::RefPtr<Gtk::Action> > acts;
		ActionManager::get_all_actions(paths, labels, tips, keys, acts);
		for (size_t n = 0; n < paths.size(); ++n) {
			if (paths[n] == path) {
				return keys[n];
			}
		}
		return std::string("not listed");
	};
	// The action is already registered, so add() shows the key in the menu at once, with no
	// associate() in between.
	b.add(KeyboardKey(P, GDK_x), Bindings::Press, "BTMenuGrp/cut");
	EXPECT_EQ(key_of("<Actions>/BTMenuGrp/cut"), KeyboardKey(P, GDK_x).display_label());
	/* the key moves to another action: the first shows no key any more */
	b.replace(KeyboardKey(P, GDK_x), Bindings::Press, "BTMenuGrp/copy", false);
	EXPECT_EQ(key_of("<Actions>/BTMenuGrp/cut"), ActionManager::unbound_string);
	EXPECT_EQ(key_of("<Actions>/BTMenuGrp/copy"), KeyboardKey(P, GDK_x).display_label());
	b.remove(Bindings::Press, "BTMenuGrp/copy", false);
	EXPECT_EQ(key_of("<Actions>/BTMenuGrp/copy"), ActionManager::unbound_string);

	/* a copy made for an editor never touches the menus */
	Bindings shared("BTMenuShared");
	shared.add(KeyboardKey(P, GDK_y), Bindings::Press, "Grp/act");
	Bindings copy("BTMenuCopy", shared);
	// A copy looks for its groups under its own name: "Grp/act" becomes "BTMenuCopyGrp/act". The
	// binding can therefore resolve, and the missing key in the menu is due to the set being a
	// copy.
	Recorder own(&copy, "BTMenuCopyGrp", { "act" });
	copy.associate();
	EXPECT_EQ(key_of("<Actions>/BTMenuCopyGrp/act"), ActionManager::unbound_string);
}

TEST(Bindings, UnreadableFilesChangeNothing)
{
	keyboard();
	TempDir dir;
	// On the heap so that the test can end its life early and check that the destructor takes the
	// name out of the registry.
	Bindings* b = new Bindings("BTKeep");
	KeyboardKey k(P, GDK_k);
	b->add(k, Bindings::Press, "Some/action");
	std::string const broken = dir.file("broken.keys");
	// Breaks off with its elements still open. It names the very set made above, so a load that
	// worked piece by piece would show up in that set.
	write_file(broken, "<BindingSets><Bindings name=\"BTKeep\"><Press>");
	EXPECT_FALSE(Keyboard::load_keybindings(broken));
	EXPECT_FALSE(Keyboard::load_keybindings(dir.file("missing.keys")));
	std::string const other = dir.file("other.xml");
	// Well-formed XML, but its root is not a set of bindings.
	write_file(other, "<Session/>");
	EXPECT_FALSE(Keyboard::load_keybindings(other));
	EXPECT_TRUE(b->is_bound(k, Bindings::Press));
	delete b;
	EXPECT_EQ(Bindings::get_bindings("BTKeep"), nullptr);
}

TEST(Bindings, CopyResolvesItsOwnPrefixedGroups)
{
	keyboard();
	Bindings shared("BTShared");
	shared.add(KeyboardKey(0, GDK_t), Bindings::Press, "Notes/transpose");
	Recorder global_notes(&shared, "Notes", { "transpose" });

	// The copy keeps a pointer to the set it came from; declared later, it is destroyed first.
	Bindings copy("BTCopyEd", shared);
	EXPECT_EQ(copy.parent(), &shared);
	// The group's name is the copy's name followed by "Notes", which is how the shared path
	// "Notes/transpose" leads to this handler in the copy and to the global one in the shared set.
	Recorder own_notes(&copy, "BTCopyEdNotes", { "transpose" });
	copy.associate();
	shared.associate();

	EXPECT_TRUE(copy.activate(KeyboardKey(0, GDK_t), Bindings::Press));
	EXPECT_EQ(own_notes.ran.size(), 1u);
	EXPECT_TRUE(global_notes.ran.empty());
	EXPECT_TRUE(shared.activate(KeyboardKey(0, GDK_t), Bindings::Press));
	EXPECT_EQ(global_notes.ran.size(), 1u);
	/* the set of its own is found by name before a copy carrying the same name */
	Bindings own("BTCopyEd");
	EXPECT_EQ(Bindings::get_bindings("BTCopyEd"), &own);
}

TEST(Bindings, ActionListAndEscapedHtml)
{
	keyboard();
	// The set's name has characters that are special in HTML, so that escaping is checked for
	// names as well as for action labels.
	Bindings b("BT<Html>");
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group(&b, "BTHtmlGrp");
	ActionManager::register_action(g, "fx", "Fade <in> & out", [] {});
	ActionManager::register_action(g, "plain", "Plain", [] {});
	b.add(KeyboardKey(P, GDK_f), Bindings::Press, "BTHtmlGrp/fx");

	std::vector<std::string> paths, labels, tips, keys;
	std::vector<Glib::RefPtr<Gtk::Action> > acts;
	// Called on one set, it lists the actions of that set's groups, bound or not: here two, of
	// which only the first has a key.
	b.get_all_actions(paths, labels, tips, keys, acts);
	ASSERT_EQ(paths.size(), 2u);
	EXPECT_EQ(paths[0], "<Actions>/BTHtmlGrp/fx");
	EXPECT_EQ(keys[0], KeyboardKey(P, GDK_f).display_label());
	EXPECT_EQ(keys[1], ActionManager::unbound_string);

	std::ostringstream bound_only, everything;
	// The flag decides whether actions without a key are written: "Plain" is left out here and
	// appears in the second list.
	b.save_as_html(bound_only, false);
	b.save_as_html(everything, true);
	EXPECT_NE(bound_only.str().find("Fade &lt;in&gt; &amp; out"), std::string::npos);
	EXPECT_EQ(bound_only.str().find("<in>"), std::string::npos) << "labels never reach the page raw";
	EXPECT_NE(bound_only.str().find("BT&lt;Html&gt;"), std::string::npos);
	EXPECT_EQ(bound_only.str().find("Plain"), std::string::npos);
	EXPECT_NE(everything.str().find("Plain"), std::string::npos);

	std::ostringstream page;
	// The page covers the sets that exist at this moment, which may include some left by other
	// tests, so it is searched for known text and not compared as a whole.
	Bindings::save_all_bindings_as_html(page, false);
	// The doctype is 15 characters long and must be the very start of the page.
	EXPECT_EQ(page.str().compare(0, 15, "<!DOCTYPE html>"), 0);
	EXPECT_NE(page.str().find("Fade &lt;in&gt; &amp; out"), std::string::npos);
}
