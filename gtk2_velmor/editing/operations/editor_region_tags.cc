/* Tagging regions with a word, from the selection or the last capture:
 * the tag dialog, and the tags set as one undo step ("tag regions"). */

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "zelt/stateful_diff_command.h"
#include "zelt/strutils.h"

#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"

#include "text/i18n.h"
#include "windows/velmor_dialog.h"

#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/context/selection.h"

// Asks once for a tag and sets it on a list of regions, leaving all of them alone if the answer is
// refused or blank. The two commands below only gather regions, from the processed views or from
// the sources of the last capture, and hand the list over. The answer comes from tag_dialog_answer
// when that is set, otherwise from a modal dialog. Regions whose tags do not change add nothing to
// the undo history.
void
Editor::tag_regions (std::list<std::shared_ptr<VELMOR::Region>> const& regions)
{
	std::string tag;
	bool ok;
	if (tag_dialog_answer) {
		ok = tag_dialog_answer (tag);
	} else {
		VelmorDialog d (_("Tag Last Capture"), true);
		Gtk::HBox* row = Gtk::manage (new Gtk::HBox (false, 6));
		Gtk::Label* l = Gtk::manage (new Gtk::Label (_("Tag:")));
		Gtk::Entry* e = Gtk::manage (new Gtk::Entry ());
		row->pack_start (*l, false, false);
		row->pack_start (*e, true, true);
		d.get_vbox ()->set_border_width (12);
		d.get_vbox ()->pack_start (*row, false, false);
		d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
		d.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
		d.set_default_response (Gtk::RESPONSE_OK);
		d.set_size_request (300, -1);
		e->set_text (_("Good"));
		e->select_region (0, -1);
		e->set_activates_default (true);
		d.show_all ();
		e->grab_focus ();
		ok = d.run () == Gtk::RESPONSE_OK;
		d.hide ();
		tag = e->get_text ();
	}
	if (!ok || !_session) {
		return;
	}
	ZELT::strip_whitespace_edges (tag);
	if (tag.empty ()) {
		return;
	}
	/* one undo step, as every other change of a region */
	bool opened = false;
	for (std::shared_ptr<VELMOR::Region> const& r : regions) {
		// Earlier changes are dropped first, so the command built after set_tags records the new
		// tag and nothing older.
		r->clear_changes ();
		r->set_tags (tag);
		ZELT::StatefulDiffCommand* cmd = new ZELT::StatefulDiffCommand (r);
		if (cmd->empty ()) {
			// An empty command is never handed to the session, so it is deleted here.
			delete cmd;
			continue;
		}
		if (!opened) {
			// The step is opened at the first real change, so retagging regions with the tag they
			// already have leaves no empty undo step.
			_session->begin_reversible_command (_("tag regions"));
			opened = true;
		}
		_session->add_command (cmd);
	}
	if (opened) {
		_session->commit_reversible_command ();
	}
}

void
Editor::tag_selected_region ()
{
	std::list<std::shared_ptr<VELMOR::Region>> rl;
	for (RegionView* rv : processing_region_views ()) {
		rl.push_back (rv->region ());
	}
	tag_regions (rl);
}

void
Editor::tag_last_capture ()
{
	if (!_session) {
		return;
	}
	std::list<std::shared_ptr<VELMOR::Region>> rl;
	// One region can use several of the captured sources. A stereo region over two of them is
	// found twice, but the second insert fails and it enters the list once.
	std::set<std::shared_ptr<VELMOR::Region>> seen;
	for (std::shared_ptr<VELMOR::Source> const& s : _session->last_capture_sources ()) {
		std::set<std::shared_ptr<VELMOR::Region>> using_it;
		VELMOR::RegionFactory::get_regions_using_source (s, using_it);
		for (std::shared_ptr<VELMOR::Region> const& r : using_it) {
			if (seen.insert (r).second) {
				rl.push_back (r);
			}
		}
	}
	tag_regions (rl);
}
