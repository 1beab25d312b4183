/*
 * Draws a file import on the base window, whose 100 ms timer calls this class's update (); that
 * reads the worker's status record, sets Cancel, label and bar from it, and ends the polling by
 * returning false.
 */
#include "editing/dialogs/import_progress_window.h"

#include <algorithm>

#include "zelt/compose.h"

#include "velmor/media/import_status.h"

#include "zedor2ezu/utils.h"

#include "text/i18n.h"

ImportProgressWindow::ImportProgressWindow (VELMOR::ImportStatus* s, std::string const& title, std::string const& cancel_caption)
	: InterthreadProgressWindow (s, title, cancel_caption)
	, _import_status (s)
{
	_label.set_alignment (0, 0.5);
	_label.set_use_markup (true);
	get_vbox ()->pack_start (_label, false, false);
	_label.show ();
}

float
ImportProgressWindow::fraction (float progress, uint32_t current, uint32_t total)
{
	if (total == 0) {
		return 0;
	}
	/* a file number of 0 (not started) counts as the first */
	uint32_t const done_files = current > 0 ? std::min (current, total) - 1 : 0;
	// With 4 files and the third one half read (progress 0.5, current 3), done_files is 2 and the
	// result is 2.5 / 4 = 0.625.
	float const f = (std::max (0.f, std::min (1.f, progress)) + done_files) / (float) total;
	return std::max (0.f, std::min (1.f, f));
}

bool
ImportProgressWindow::update ()
{
	/* the visible Cancel follows the phase that may not be interrupted */
	_cancel->set_sensitive (!_import_status->freeze);

	// Escaped, because a text with & or < in it would break the markup.
	_label.set_markup ("<i>" + Zedor2ezu::markup_escape_text (_import_status->doing_what_text ()) + "</i>");

	uint32_t const c = _import_status->current;
	uint32_t const t = _import_status->total;
	_bar.set_fraction (fraction (_import_status->progress, c, t));
	_bar.set_text (ZELT::string_compose (_("Importing file: %1 of %2"), std::min (c, t), t));

	if (_import_status->all_done) {
		return false;
	}
	return !_import_status->cancel;
}
