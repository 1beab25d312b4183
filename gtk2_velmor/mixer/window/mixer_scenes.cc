/*
 * Builds the scene buttons and turns clicks on them into storing, recalling, clearing and renaming
 * the session's scenes. A plain click acts on release; a momentary one recalls on press and puts a
 * snapshot back on release. Recall and clear check the slot, hand their work to ask_then as a
 * closure and return; answered runs it on yes, and the closure checks session and slot again
 * because both can change meanwhile. Name prompts block in their own loop instead. Each change
 * ends in update_buttons, which rereads the session, so the labels are only a view of it.
 */
#include "mixer/window/mixer_scenes.h"

#include <ctime>

#include <glibmm/main.h>
#include <gtkmm/checkbutton.h>

#include "zelt/compose.h"
#include "zelt/strutils.h"
#include "zelt/xml.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/mixer_scene.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "widgets/dialogs.h"
#include "widgets/misc_widgets.h"
#include "widgets/velmor_button.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "text/i18n.h"
#include "windows/velmor_message_dialog.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"

using namespace VELMOR;
using VelmorWidgets::VelmorButton;
using ZELT::string_compose;

// The three vectors are filled in step, so one index finds a slot's button, label and label box:
// slot 0 is the button reading "1", slot 11 the one reading "12". The table owns the managed
// widgets and the vectors only point at them. Labels stay blank until update_buttons is called.
MixerScenes::MixerScenes (Mixer_UI& m)
	: _mixer (m)
{
	/* the twelve scenes */
	_table.resize (12, 2);
	_table.set_border_width (4);
	_table.set_row_spacings (4);
	_table.set_col_spacings (4);
	for (int i = 0; i < 12; ++i) {
		VelmorButton* b = Gtk::manage (new VelmorButton (ZELT::to_string (i + 1)));
		// Connected ahead of the button's own handler, so a handler that returns true keeps the
		// button from seeing the event.
		b->signal_button_press_event ().connect ([this, i] (GdkEventButton* ev) { return button_press (ev, i); }, false);
		b->signal_button_release_event ().connect ([this, i] (GdkEventButton* ev) { return button_release (ev, i); }, false);
		Gtk::Label* l = Gtk::manage (new Gtk::Label);
		l->set_alignment (0.0, 0.5);
		/* a double click (or the edit click) on a scene's name renames it */
		Gtk::EventBox* eb = Gtk::manage (new Gtk::EventBox);
		// A label has no window of its own to receive clicks, hence the event box around it.
		eb->add_events (Gdk::BUTTON_PRESS_MASK);
		eb->add (*l);
		eb->signal_button_press_event ().connect ([this, i] (GdkEventButton* ev) { return label_press (ev, i); }, false);
		_table.attach (*b, 0, 1, i, i + 1, Gtk::FILL, Gtk::FILL);
		_table.attach (*eb, 1, 2, i, i + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL);
		_buttons.push_back (b);
		_labels.push_back (l);
		_label_boxes.push_back (eb);
	}
	_frame.set_label (_("Mixer Scenes (F1..F12 to recall)"));
	_frame.add (_table);
}

struct MixerScenes::Question {
	explicit Question (std::string const& text)
		: dialog (text, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, false)
		, dont_ask (_("Do not show this window again"))
	{
	}
	VelmorMessageDialog dialog;
	Gtk::CheckButton dont_ask;
	// Only the pointer is kept, so the text must outlive the question; the callers here pass
	// literals.
	char const* dont_ask_node = nullptr;
	std::function<void ()> then;
	sigc::connection response;
};

// Defined here because the header only declares Question and MixerScene, and the unique_ptr
// members need the whole types to delete them.
MixerScenes::~MixerScenes () = default;

Gtk::Dialog*
MixerScenes::question () const
{
	return _question ? &_question->dialog : nullptr;
}

void
MixerScenes::ask_then (std::string const& text, char const* dont_ask_node, bool yes_by_default, std::function<void ()> then)
{
	// A stored node stands for a yes: the action runs at once, before this call returns. Otherwise
	// the call returns with the dialog still up and the action runs from answered.
	if (dont_ask_node && Config->instant_xml (dont_ask_node)) {
		then ();
		return;
	}
	drop_question ();
	Question* q = new Question (text);
	_question.reset (q);
	// Recall and clear ask for Yes as the default; overwriting a stored scene does not, so there
	// no default response is set.
	if (yes_by_default) {
		q->dialog.set_default_response (Gtk::RESPONSE_YES);
	}
	if (dont_ask_node) {
		q->dont_ask_node = dont_ask_node;
		q->dialog.get_vbox ()->pack_start (q->dont_ask, false, false);
		q->dont_ask.show ();
	}
	q->then = then;
	q->response = q->dialog.signal_response ().connect ([this, q] (int r) { answered (q, r); });
	q->dialog.show ();
}

void
MixerScenes::answered (Question* q, int response)
{
	// Compares the pointer without following it, so an answer for a question already replaced is
	// dropped.
	if (_question.get () != q) {
		return;
	}
	/* answered once: a second answer finds nothing */
	q->response.disconnect ();
	// The slot is emptied before the action runs, so an action that asks a new question does not
	// drop this one while it is still in use.
	std::unique_ptr<Question> done (_question.release ());
	done->dialog.hide ();
	if (response == Gtk::RESPONSE_YES) {
		// A tick given together with No is not saved: the node means yes from then on, and would
		// turn this refusal into consent the next time.
		if (done->dont_ask_node && done->dont_ask.get_active ()) {
			XMLNode n (done->dont_ask_node);
			Config->add_instant_xml (n);
		}
		// Runs before the idle delete is set up: the overwrite action opens a name prompt with its
		// own main loop, and an idle queued earlier could delete the dialog there, while its
		// handler is still running.
		done->then ();
	}
	/* this runs in the dialog's own handler: it goes once that is over */
	Question* gone = done.release ();
	Glib::signal_idle ().connect_once ([gone] () { delete gone; });
}

void
MixerScenes::drop_question ()
{
	if (!_question) {
		return;
	}
	// Disconnected before hiding, so that putting the question away cannot count as an answer.
	_question->response.disconnect ();
	_question->dialog.hide ();
	Question* gone = _question.release ();
	Glib::signal_idle ().connect_once ([gone] () { delete gone; });
}

bool
MixerScenes::ask (std::string const& text, char const* dont_ask_node)
{
	if (Config->instant_xml (dont_ask_node)) {
		return true;
	}
	VelmorMessageDialog d (text, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, true);
	d.set_default_response (Gtk::RESPONSE_YES);
	Gtk::CheckButton cb (_("Do not show this window again"));
	d.get_vbox ()->pack_start (cb, false, false);
	cb.show ();
	// Blocks here until answered; closing the dialog is not a yes, and the check box is then
	// ignored.
	if (d.run () != Gtk::RESPONSE_YES) {
		return false;
	}
	if (cb.get_active ()) {
		XMLNode n (dont_ask_node);
		Config->add_instant_xml (n);
	}
	return true;
}

namespace {

// No session, no scene in the slot and a scene that is empty all count as not set, so a caller
// that gets true may use the scene without a null check.
bool
scene_set (Session* s, int i)
{
	std::shared_ptr<MixerScene> sc = s ? s->nth_mixer_scene (i, false) : std::shared_ptr<MixerScene> ();
	return sc && !sc->empty ();
}

} // namespace

void
MixerScenes::store (int i, std::string const& name)
{
	if (!_mixer.session () || i < 0 || i >= (int) Session::max_mixer_scenes) {
		return;
	}
	// The old name is read before storing and set again afterwards, so that overwriting a scene
	// without a name given does not lose it.
	std::string n = name;
	if (n.empty ()) {
		std::shared_ptr<MixerScene> sc = _mixer.session ()->nth_mixer_scene (i, false);
		if (sc && !sc->empty ()) {
			n = sc->name ();
		} else {
			char buf[64];
			time_t const t = time (0);
			// Dots part the hours, minutes and seconds, as in 14.07.09.
			strftime (buf, sizeof (buf), "%FT%H.%M.%S", localtime (&t));
			n = buf;
		}
	}
	if (_mixer.session ()->store_nth_mixer_scene (i)) {
		if (std::shared_ptr<MixerScene> sc = _mixer.session ()->nth_mixer_scene (i, false)) {
			sc->set_name (n);
		}
	}
	update_buttons ();
}

void
MixerScenes::recall (int i, bool ask_first, bool selected_only)
{
	if (!scene_set (_mixer.session (), i)) {
		return;
	}
	Session* const s = _mixer.session ();
	auto go = [this, i, selected_only, s] () {
		/* answered later: the same session, and a scene still there */
		if (_mixer.session () != s || !scene_set (s, i)) {
			return;
		}
		if (selected_only) {
			RouteList rl;
			// The selection is read when the scene is applied, not when the question was asked.
			for (MixerStrip* ms : _mixer.targets ()) {
				rl.push_back (ms->route ());
			}
			s->apply_nth_mixer_scene (i, rl);
		} else {
			s->apply_nth_mixer_scene (i);
		}
		update_buttons ();
	};
	if (!ask_first) {
		go ();
		return;
	}
	std::shared_ptr<MixerScene> sc = s->nth_mixer_scene (i, false);
	ask_then (string_compose (_("Recall mixer scene \"%1\"?\nThis will overwrite your mixer settings!\nThis operation cannot be undone."), sc->name ()),
	          "no-scene-recall-warning", true, go);
}

void
MixerScenes::clear (int i, bool ask_first)
{
	if (!scene_set (_mixer.session (), i)) {
		return;
	}
	Session* const s = _mixer.session ();
	auto go = [this, i, s] () {
		if (_mixer.session () != s || !scene_set (s, i)) {
			return;
		}
		// Fetched again rather than captured, so that it is the scene now in the slot that gets
		// emptied.
		s->nth_mixer_scene (i, false)->clear ();
		update_buttons ();
	};
	if (!ask_first) {
		go ();
		return;
	}
	std::shared_ptr<MixerScene> sc = s->nth_mixer_scene (i, false);
	ask_then (string_compose (_("Clear mixer scene \"%1\"?\nThis operation cannot be undone."), sc->name ()), "no-scene-clear-warning", true, go);
}

bool
MixerScenes::button_press (GdkEventButton* ev, int i)
{
	// GDK sends the double and triple press on top of the ordinary presses. Taken here, a
	// momentary double click would snapshot a second time, when the recalled scene is already in
	// force, and the settings from before would be lost.
	if (!_mixer.session () || ev->type == GDK_2BUTTON_PRESS || ev->type == GDK_3BUTTON_PRESS) {
		return false;
	}
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		popup_menu (ev, i);
		return true;
	}
	if (Zedor2ezu::Keyboard::is_delete_event (ev)) {
		clear (i, true);
		return true;
	}
	if (Zedor2ezu::Keyboard::is_momentary_push_event (ev)) {
		/* held: the scene now, what was before back on release */
		_pending_scene.reset (new MixerScene (*_mixer.session ()));
		_pending_scene->snapshot ();
		recall (i, false, false);
		return false;
	}
	// A plain left press goes on to the button, and the recall waits for the release; other
	// buttons stop here.
	return ev->button != 1;
}

bool
MixerScenes::label_press (GdkEventButton* ev, int i)
{
	if (!is_set (i)) {
		return false;
	}
	if ((ev->type == GDK_2BUTTON_PRESS && ev->button == 1) || Zedor2ezu::Keyboard::is_edit_event (ev)) {
		rename (i);
		return true;
	}
	return false;
}

bool
MixerScenes::button_release (GdkEventButton* ev, int i)
{
	if (!_mixer.session ()) {
		return false;
	}
	// Tested before the button number, so a momentary recall ends on whichever button is released.
	if (_pending_scene) {
		/* the end of a momentary recall: the settings from before */
		_pending_scene->apply ();
		_pending_scene.reset ();
		// Has to follow the reset, since update_buttons does nothing while a pending scene exists.
		update_buttons ();
		return false;
	}
	if (ev->button != 1) {
		return false;
	}
	recall (i, true, false);
	return false;
}

void
MixerScenes::popup_menu (GdkEventButton* ev, int i)
{
	// Kept as a member because popup returns at once and the menu must live on while it is open.
	_menu.reset (new Gtk::Menu);
	_menu->set_name ("VelmorContextMenu");
	Gtk::Menu_Helpers::MenuList& items = _menu->items ();
	items.push_back (Gtk::Menu_Helpers::MenuElem (_("Store"), [this, i] () { prompt_store (i); }));
	if (is_set (i)) {
		items.push_back (Gtk::Menu_Helpers::MenuElem (_("Clear"), [this, i] () { clear (i, true); }));
		items.push_back (Gtk::Menu_Helpers::MenuElem (_("Rename"), [this, i] () { rename (i); }));
		items.push_back (Gtk::Menu_Helpers::MenuElem (_("Restore for selected tracks"), [this, i] () { recall (i, false, true); }));
		items.back ().set_sensitive (!_mixer.targets ().empty ());
	}
	_menu->popup (ev->button, ev->time);
}

bool
MixerScenes::is_set (int i) const
{
	std::shared_ptr<MixerScene> sc = _mixer.session () ? _mixer.session ()->nth_mixer_scene (i, false) : std::shared_ptr<MixerScene> ();
	return sc && !sc->empty ();
}

void
MixerScenes::prompt_store (int i)
{
	if (!_mixer.session ()) {
		return;
	}
	if (is_set (i)) {
		Session* const s = _mixer.session ();
		// With no node there is no check box, so this question comes up each time.
		ask_then (_("Scene is already set. Overwrite it?"), nullptr, false, [this, i, s] () {
			if (_mixer.session () == s) {
				/* the old name, if the scene is still there */
				prompt_name (i, is_set (i) ? s->nth_mixer_scene (i, false)->name () : std::string ());
			}
		});
		return;
	}
	prompt_name (i, std::string ());
}

void
MixerScenes::prompt_name (int i, std::string proposed)
{
	if (proposed.empty ()) {
		char buf[64];
		time_t const t = time (0);
		strftime (buf, sizeof (buf), "%FT%H.%M.%S", localtime (&t));
		proposed = buf;
	}
	VelmorWidgets::Prompter p (true, true);
	p.set_title (_("Store Scene"));
	p.set_prompt (_("Scene name:"));
	p.set_initial_text (proposed, true);
	p.add_button (_("Store"), Gtk::RESPONSE_ACCEPT);
	p.show_all ();
	if (p.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	std::string name;
	p.get_result (name, true);
	p.hide ();
	// An empty answer stores nothing, although store itself would make up a name.
	if (!name.empty ()) {
		store (i, name);
	}
}

void
MixerScenes::rename (int i)
{
	if (!is_set (i)) {
		return;
	}
	// The shared pointer keeps the scene alive while the prompt runs its own loop.
	std::shared_ptr<MixerScene> sc = _mixer.session ()->nth_mixer_scene (i, false);
	VelmorWidgets::Prompter p (true, true);
	p.set_title (_("Rename Scene"));
	p.set_prompt (_("Scene name:"));
	p.set_initial_text (sc->name (), true);
	p.add_button (_("Rename"), Gtk::RESPONSE_ACCEPT);
	p.show_all ();
	if (p.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	std::string name;
	p.get_result (name, true);
	if (!name.empty ()) {
		sc->set_name (name);
		update_buttons ();
	}
}

// Gives the text as shown, without markup: with no scene set, slot 0 returns the hint to store.
std::string
MixerScenes::label_text (int i) const
{
	return i >= 0 && i < (int) _labels.size () ? std::string (_labels[i]->get_text ()) : std::string ();
}

void
MixerScenes::update_buttons ()
{
	if (_pending_scene) {
		/* a momentary recall is held: its release refreshes the labels */
		return;
	}
	bool any = false;
	for (int i = 0; i < (int) _labels.size (); ++i) {
		Gtk::Label* l = _labels[i];
		if (scene_set (_mixer.session (), i)) {
			any = true;
			std::shared_ptr<MixerScene> sc = _mixer.session ()->nth_mixer_scene (i, false);
			VelmorWidgets::set_tooltip (*_buttons[i], string_compose (_("Click to recall this mixer scene\n%1 for Momentary Restore\nRight-Click for Context menu"), Zedor2ezu::Keyboard::momentary_push_name ()));
			if ((size_t) i == _mixer.session ()->last_touched_mixer_scene_idx ()) {
				// Escaped because a name holding & or < would not parse as markup; set_text below
				// takes it as it is.
				l->set_markup (string_compose ("<b>%1</b>", Zedor2ezu::markup_escape_text (sc->name ())));
			} else {
				l->set_text (sc->name ());
			}
		} else {
			l->set_text (std::string ());
			VelmorWidgets::set_tooltip (*_buttons[i], _("Right-Click to store a mixer scene"));
		}
	}
	// After the loop, which would otherwise blank the hint again.
	if (_mixer.session () && !any && !_labels.empty ()) {
		_labels[0]->set_markup (string_compose ("<i>%1</i>", _("(Right-Click to Store)")));
	}
}
