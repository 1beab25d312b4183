/*
 * Lays out the region list's columns in their order on screen: name, channel count, tags.
 */
#include "text/i18n.h"

#include "pages/cues/trigger_region_list.h"

TriggerRegionList::TriggerRegionList ()
{
	add_name_column ();
	Gtk::TreeViewColumn* tvc = append_text_sized_col (_columns.channels, "Chans    ");
	setup_col (tvc, 1, Gtk::ALIGN_LEFT, _("# Ch"), _("# Channels in the region"), false);
	add_tag_column ();
}
