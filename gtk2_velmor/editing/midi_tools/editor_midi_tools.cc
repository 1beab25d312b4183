/* The editor's side pane: its pages (the lists, the clip picker, the
 * snapshots, the MIDI tools) and the two selectors that choose them; the
 * MIDI tools page's chord box that names the selected notes' chord and
 * supplies the chord drawn with each note, and the quantize settings used
 * while the page is shown. */

#include <algorithm>
#include <memory>

#include <gtkmm/scrolledwindow.h>

#include "velmor/media/midi_operator.h"
#include "velmor/media/midi_region.h"

#include "widgets/tabbable.h"

#include "program/actions.h"
#include "app/ui/velmor_ui.h"
#include "text/i18n.h"
#include "editing/midi_tools/chord_box.h"
#include "editing/editor/editor.h"
#include "editing/lists/editor_route_groups.h"
#include "editing/lists/editor_routes.h"
#include "editing/lists/editor_sections.h"
#include "editing/lists/editor_snapshots.h"
#include "editing/locations/editor_locations.h"
#include "editing/midi_tools/midi_tools_panel.h"
#include "editing/notes/note_base.h"
#include "editing/midi_tools/quantize_widget.h"
#include "editing/regions/region_view.h"
#include "editing/context/selection.h"
#include "pages/cues/trigger_clip_picker.h"

void
Editor::build_side_pane ()
{
	/* the editor owns the column; the page's side attachment shows it */
	_editor_list_column = new Gtk::VBox (false, 8);
	_editor_list_notebook = Gtk::manage (new Gtk::Notebook);
	_editor_list_button1 = Gtk::manage (new VelmorWidgets::MetaButton);
	_editor_list_button2 = Gtk::manage (new VelmorWidgets::MetaButton);
	Gtk::HBox* buttons = Gtk::manage (new Gtk::HBox (true, 3));
	buttons->pack_start (*_editor_list_button1, true, true);
	buttons->pack_start (*_editor_list_button2, true, true);
	/* a second selector only helps once there is more than one page to
	 * choose from; with one it would repeat the first */
	_editor_list_button2->set_no_show_all (true);
	_editor_list_column->pack_start (*buttons, false, false);
	_editor_list_column->pack_start (*_editor_list_notebook, true, true, 3);

	/* the tracks, busses and VCA masters */
	_routes = new EditorRoutes;
	add_notebook_page (_("Tracks"), _("Tracks & Busses"), _routes->widget ());

	build_region_lists ();

	/* the clip files of the clip folders, dragged from here onto the
	 * canvas or the cue slots */
	_clip_picker = Gtk::manage (new TriggerClipPicker);
	add_notebook_page (_("Clips"), _("Clips"), *_clip_picker);

	/* the arrangement's sections */
	_sections = new EditorSections (*this);
	add_notebook_page (_("Arrange"), _("Arrangement"), _sections->widget ());

	/* the saved states of the session */
	_snapshots = new EditorSnapshots;
	add_notebook_page (_("Snaps"), _("Snapshots"), _snapshots->widget ());

	/* the route groups */
	_route_groups = new EditorRouteGroups (*this);
	add_notebook_page (_("Groups"), _("Track & Bus Groups"), _route_groups->widget ());

	/* the markers and ranges, as the locations window shows them */
	_locations = new EditorLocations (*this);
	add_notebook_page (_("Marks"), _("Ranges & Marks"), _locations->widget ());

	_midi_tools = Gtk::manage (new MidiToolsPanel (*this));
	_midi_tools->chord_box ().ReplaceChord.connect (sigc::mem_fun (*this, &Editor::replace_chord));
	_midi_tools->chord_box ().InvertChord.connect (sigc::mem_fun (*this, &Editor::invert_selected_chord));
	_midi_tools->chord_box ().DropChord.connect (sigc::mem_fun (*this, &Editor::drop_selected_chord));
	_midi_tools_scroller = Gtk::manage (new Gtk::ScrolledWindow);
	_midi_tools_scroller->set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_midi_tools_scroller->add (*_midi_tools);
	add_notebook_page (_("MIDI Tools"), _("MIDI Tools"), *_midi_tools_scroller);

	_editor_list_notebook->set_show_tabs (false);
	_editor_list_notebook->set_scrollable (true);
	_editor_list_notebook->popup_disable ();
	_editor_list_notebook->show_all ();
	/* the second selector starts on the arrangement, which it shows; the
	 * first offers the first page (until a page is switched to, which both
	 * then show) */
	_editor_list_button2->set_index (4);
	_editor_list_button1->set_active_state (Zedor2ezu::Off);
	_editor_list_button2->set_active_state (Zedor2ezu::ExplicitActive);
	_editor_list_page_switch = _editor_list_notebook->signal_switch_page ().connect ([this] (GtkNotebookPage*, guint page) { editor_list_page_switched (page); }, true);
	_editor_list_button1->set_name ("tab button");
	_editor_list_button2->set_name ("tab button");
	_editor_list_column->show_all ();
	/* hidden until asked for, whatever shows the editor */
	_editor_list_column->set_no_show_all (true);
	_editor_list_column->hide ();

	/* as wide as the widest page asks, so the tools are not cut off; the
	 * editor page puts the column into its right attachment. Measured as it
	 * first shows: measuring every page's widgets costs the start of a
	 * program that mostly starts with the column hidden. */
	std::shared_ptr<bool> measured (new bool (false));
	_editor_list_column->signal_show ().connect ([this, measured] () {
		if (*measured) {
			return;
		}
		*measured = true;
		const int wide = std::max (_midi_tools->size_request ().width, _editor_list_column->size_request ().width);
		_editor_list_column->set_size_request (wide + 24, -1);
	});

	_show_editor_list_action = toggle_reg_sens (_editor_actions, "show-editor-list", _("Show Editor List"), [this] () {
		show_editor_list (_show_editor_list_action->get_active ());
	});
	_show_editor_list_action->set_tooltip (_("Show/Hide Right Panel"));
}

void
Editor::add_notebook_page (std::string const& short_name, std::string const& name, Gtk::Widget& w)
{
	_editor_list_notebook->append_page (w, name);
	for (VelmorWidgets::MetaButton* b : { _editor_list_button1, _editor_list_button2 }) {
		b->add_item (short_name, name, [this, &w] () { _editor_list_notebook->set_current_page (_editor_list_notebook->page_num (w)); });
	}
	_editor_list_button2->set_visible (_editor_list_notebook->get_n_pages () > 1);
}

void
Editor::editor_list_page_switched (uint32_t page)
{
	Gtk::Widget* w = _editor_list_notebook->get_nth_page (page);
	if (!w) {
		return;
	}
	mark_editor_list_selectors (_editor_list_notebook->get_tab_label_text (*w));
	instant_save ();
}

void
Editor::mark_editor_list_selectors (std::string const& label)
{
	/* both selectors show the page now shown, whichever of them (or
	 * whatever else: a saved state, a command) chose it */
	for (VelmorWidgets::MetaButton* b : { _editor_list_button1, _editor_list_button2 }) {
		b->set_active (label);
		b->set_active_state (Zedor2ezu::ExplicitActive);
	}
}

void
Editor::show_editor_list (bool yn)
{
	if (_show_editor_list_action && _show_editor_list_action->get_active () != yn) {
		/* the action's handler comes back here */
		_show_editor_list_action->set_active (yn);
		return;
	}
	if (yn) {
		_editor_list_column->show ();
	} else {
		_editor_list_column->hide ();
	}
	if (VelmorWidgets::Tabbable* page = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->tabbable_by_name ("editor") : 0) {
		page->showhide_att_right (yn);
	}
}

bool
Editor::editor_list_shown () const
{
	return _show_editor_list_action && _show_editor_list_action->get_active ();
}

bool
Editor::midi_tools_shown () const
{
	return editor_list_shown () && _editor_list_notebook->get_current_page () == _editor_list_notebook->page_num (*_midi_tools_scroller);
}

bool
Editor::get_midi_chord (int root, std::vector<int>& notes, bool& arpeggiate) const
{
	return _midi_tools && _midi_tools->chord_box ().get_midi_chord (root, notes, arpeggiate);
}

void
Editor::midi_view_selection_changed (std::set<NoteBase*> const& notes)
{
	if (!_midi_tools) {
		return;
	}
	ChordBox& box = _midi_tools->chord_box ();
	if (notes.size () < 2) {
		box.show_chord (std::string ());
		return;
	}
	std::vector<int> numbers;
	for (NoteBase* n : notes) {
		numbers.push_back (n->note ()->note ());
	}
	std::sort (numbers.begin (), numbers.end ());
	box.show_chord (box.identify_chord (numbers));
}

VELMOR::Quantize*
Editor::get_quantize_op ()
{
	if (!midi_tools_shown ()) {
		return EditingContext::get_quantize_op ();
	}
	Temporal::TempoMap::SharedPtr tmap (Temporal::TempoMap::use ());
	return _midi_tools->quantize_widget ().make_quantize ();
}

void
Editor::update_midi_tools_region ()
{
	if (!_midi_tools || selection->regions.empty ()) {
		return;
	}
	std::shared_ptr<VELMOR::MidiRegion> mr = std::dynamic_pointer_cast<VELMOR::MidiRegion> (selection->regions.front ()->region ());
	_midi_tools->set_region (_session, mr);
}
