/* Section operations: the selected stretch of time taken out of the whole
 * session, copied or moved to the playhead, or opened up there (every track,
 * the markers and the tempo map move with it). The engine does the work; the
 * editor asks first when the tempo map has changes the operation does not
 * yet carry along, and sets the selection and the playhead afterwards. */

#include <gtkmm/checkbutton.h>

#include "temporal/tempo.h"

#include "velmor/session/session.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "windows/velmor_message_dialog.h"

#include "editing/editor/editor.h"
#include "editing/context/selection.h"

void
Editor::cut_copy_section (VELMOR::SectionOperation op)
{
	Temporal::timepos_t start, end;
	if (!_session || !get_selection_extents (start, end)) {
		return;
	}
	Temporal::TempoMap::SharedPtr tmap (Temporal::TempoMap::use ());
	UIConfiguration& ui = UIConfiguration::instance ();
	if ((tmap->tempos ().size () > 1 || tmap->meters ().size () > 1 || tmap->bartimes ().size () > 1) && ui.get_ask_cut_copy_section_tempo_map ()) {
		VelmorMessageDialog msg (_("Cut/Copy Section does not yet correctly include tempo/meter changes\nDo you still want to proceed?"), false,
		                         Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, true);
		msg.set_title (_("Cut/Copy Tempo Map"));
		Gtk::CheckButton cb (_("Do not show this dialog again."));
		msg.get_vbox ()->pack_start (cb);
		cb.show ();
		const int answer = run_dialog (msg);
		if (answer != Gtk::RESPONSE_YES) {
			return;
		}
		if (cb.get_active ()) {
			ui.set_ask_cut_copy_section_tempo_map (false);
		}
	}
	const Temporal::timepos_t to (_session->audible_sample ());
	_session->cut_copy_section (start, end, to, op);
	if (op == VELMOR::Delete) {
		selection->clear ();
		return;
	}
	/* a section cut and moved later lands one section length earlier than
	 * the playhead, since the material after it closed up first */
	const Temporal::timepos_t landed = (op == VELMOR::CutPaste && to > end) ? to.earlier (start.distance (end)) : to;
	const Temporal::timepos_t moved_end = landed + start.distance (end);
	switch (ui.get_after_section_op ()) {
	case VELMOR::SectionSelectNoop:
		break;
	case VELMOR::SectionSelectClear:
		selection->clear ();
		break;
	case VELMOR::SectionSelectRetainAndMovePlayhead:
		_session->request_locate ((op == VELMOR::CutPaste ? landed : moved_end).samples (), false, VELMOR::RollIfAppropriate, VELMOR::TRS_UI);
		/* and the moved range selected, as below */
		/* fall through */
	case VELMOR::SectionSelectRetain:
		if (op == VELMOR::CutPaste || to < end) {
			selection->set (landed, moved_end);
		}
		break;
	}
}

void
Editor::register_section_actions ()
{
	struct Entry {
		char const* name;
		char const* label;
		VELMOR::SectionOperation op;
	};
	const Entry entries[] = {
		{ "copy-paste-section", N_("Copy/Paste Range Section to Playhead"), VELMOR::CopyPaste },
		{ "cut-paste-section", N_("Cut/Paste Range Section to Playhead"), VELMOR::CutPaste },
		{ "insert-section", N_("Insert Time Section at Playhead"), VELMOR::Insert },
		{ "delete-section", N_("Delete Range Section"), VELMOR::Delete },
		{ "alternate-delete-section", N_("Delete Range Section"), VELMOR::Delete },
	};
	for (Entry const& e : entries) {
		const sigc::slot<void> run = sigc::bind (sigc::mem_fun (*this, &Editor::cut_copy_section), e.op);
		if (e.op == VELMOR::CopyPaste || e.op == VELMOR::CutPaste) {
			/* these need a selection to move: they follow it
			 * (update_selection_markers), not the session */
			ActionManager::register_action (_editor_actions, e.name, _(e.label), run)->set_sensitive (false);
		} else {
			reg_sens (_editor_actions, e.name, _(e.label), run);
		}
	}
}
