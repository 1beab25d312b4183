/*
 * Lays out the source list's columns from left to right, then lets the first be resized.
 */
#include "text/i18n.h"

#include "pages/cues/trigger_source_list.h"

TriggerSourceList::TriggerSourceList ()
{
	add_name_column ();
	Gtk::TreeViewColumn* tvc = append_text_sized_col (_columns.channels, "Chans    ");
	setup_col (tvc, 1, Gtk::ALIGN_LEFT, _("# Ch"), _("# Channels in the region"), false);
	add_tag_column ();

	tvc = append_text_sized_col (_columns.xruns, "1234567890");
	setup_col (tvc, 21, Gtk::ALIGN_RIGHT, _("# Xruns"), _("Number of dropouts that occurred during recording"), false);

	tvc = append_text_sized_col (_columns.take_id, "2021-01-19 02:34:03");
	setup_col (tvc, 18, Gtk::ALIGN_LEFT, _("Take ID"), _("Take ID"), false);

	// Index 0 counts from the left, so the order above decides which column the user can widen.
	_display.get_column (0)->set_resizable (true);
}
