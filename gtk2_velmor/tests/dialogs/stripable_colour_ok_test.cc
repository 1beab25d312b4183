/* OK in a track's or a VCA's colour dialog gives the chosen colour to the
 * tracks selected in the editor as well as to the dialog's own stripable;
 * Cancel leaves the selected tracks alone. Run on the program, whose editor
 * holds the selection; the dialog's own buttons are clicked. */

#include <algorithm>

#include <gtkmm/button.h>
#include <gtkmm/colorselection.h>

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"

#include "editing/context/selection.h"
#include "editing/editor/public_editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "strips/route/stripable_colour_dialog.h"

#include "../common/program_fixture.h"
#include "dialogs_test_env.h"

using namespace VELMOR;

namespace {

// Sets the colour in the dialog's selector, as a user would before answering; the test then clicks
// OK or Cancel to settle what becomes of it.
void
pick (StripableColorDialog& d, uint32_t rgba)
{
	Gdk::Color c;
	Zedor2ezu::set_color_from_rgba (c, rgba);
	d.get_colorsel ()->set_current_color (c);
}

// Drops the low byte, the alpha, so that comparisons rest on red, green and blue alone:
// Gdk::Color, which pick() goes through, carries no alpha. 0x203040ff gives 0x20304000.
uint32_t
rgb (std::shared_ptr<Stripable> const& s)
{
	return s->presentation_info ().color () & 0xffffff00;
}

} // namespace

TEST (StripableColourDialogOk, OkColoursTheSelectedTracksAndCancelLeavesThem)
{
	dialogs_test::Program& p = dialogs_test::program ();
	ASSERT_TRUE (p.session);
	PublicEditor* editor = PublicEditor::instance ();
	ASSERT_NE (editor, nullptr);
	AudioTrackList made = p.session->new_audio_track (1, 2, nullptr, 4, "Tint", PresentationInfo::max_order);
	ASSERT_EQ (made.size (), 4u);
	// Held as Stripable so that a track and the VCA can both stand as the dialog's own; the
	// indices in the cases below count into this vector.
	std::vector<std::shared_ptr<Stripable>> t (made.begin (), made.end ());
	VCAList vcas = p.session->vca_manager ().create_vca (1, "Tint VCA");
	ASSERT_EQ (vcas.size (), 1u);
	std::shared_ptr<Stripable> vca = vcas.front ();
	// The selection is filled with the editor's rows, so each new track must have its row before
	// the cases start.
	ASSERT_TRUE (program_fixture::wait_for ([&] {
		for (auto const& r : made) {
			if (!editor->rtav_from_route (r)) {
				return false;
			}
		}
		return true;
	}, 5000));

	struct Case {
		char const* what;
		int dialog;                /* whose dialog: 0..3 a track, -1 the VCA */
		std::vector<int> selected; /* the tracks selected in the editor */
		bool ok;
		std::vector<int> coloured; /* the tracks that take the colour (besides the dialog's own) */
	} const cases[] = {
		{ "OK, nothing selected", 0, {}, true, {} },
		{ "OK, two others selected", 0, { 1, 2 }, true, { 1, 2 } },
		{ "OK, itself among the selected", 1, { 1, 3 }, true, { 3 } },
		{ "Cancel, two selected", 2, { 0, 3 }, false, {} },
		{ "OK on the VCA's, two selected", -1, { 2, 3 }, true, { 2, 3 } },
	};
	uint32_t pick_colour = 0x102030ff;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		for (size_t i = 0; i < t.size (); ++i) {
			// Each track starts with its own colour, 0x111111ff for the first up to 0x444444ff for
			// the fourth, so a colour landing on the wrong track shows.
			t[i]->presentation_info ().set_color (0x11111100 * (i + 1) | 0xff);
		}
		vca->presentation_info ().set_color (0x999999ff);
		std::vector<uint32_t> before;
		for (auto const& s : t) {
			before.push_back (rgb (s));
		}
		uint32_t const own_before = rgb (c.dialog < 0 ? vca : t[c.dialog]);

		editor->get_selection ().clear_tracks ();
		for (int i : c.selected) {
			editor->get_selection ().add (editor->rtav_from_route (std::dynamic_pointer_cast<Route> (t[i])));
		}
		ASSERT_EQ (editor->get_selection ().tracks.routelist ().size (), c.selected.size ());

		std::shared_ptr<Stripable> own = c.dialog < 0 ? vca : t[c.dialog];
		StripableColorDialog* d = StripableColorDialog::open_for (own);
		ASSERT_NE (d, nullptr);
		d->popup (nullptr);
		// Waiting for the window to be mapped gives the later check for a hidden dialog its
		// meaning: it was on screen before the answer.
		ASSERT_TRUE (program_fixture::wait_for ([d] { return d->get_mapped (); }, 3000));
		// A new colour per case, so one left from an earlier case cannot pass: 0x203040ff in the
		// first, 0x607080ff in the fifth. No byte overflows into the next.
		pick_colour += 0x10101000;
		pick (*d, pick_colour);
		Gtk::Button* b = c.ok ? d->get_ok_button () : d->get_cancel_button ();
		ASSERT_NE (b, nullptr);
		b->clicked ();
		program_fixture::iterate_for (50);
		EXPECT_FALSE (d->get_visible ()) << "hidden after the answer";

		uint32_t const want = pick_colour & 0xffffff00;
		EXPECT_EQ (rgb (own), c.ok ? want : own_before);
		for (size_t i = 0; i < t.size (); ++i) {
			// The dialog's own track was checked above. In the third case track 1 is also
			// selected, yet only 3 is listed as coloured.
			if (t[i] == own) {
				continue;
			}
			// A track outside the list must keep the colour read before the dialog opened; after
			// Cancel the list is empty, so that holds for the selected ones too.
			bool const takes = std::find (c.coloured.begin (), c.coloured.end (), (int) i) != c.coloured.end ();
			EXPECT_EQ (rgb (t[i]), takes ? want : before[i]) << "track " << i;
		}
	}
	editor->get_selection ().clear_tracks ();

	std::shared_ptr<RouteList> rl (new RouteList (made.begin (), made.end ()));
	p.session->remove_routes (rl);
	p.session->vca_manager ().remove_vca (std::dynamic_pointer_cast<VCA> (vca));
	program_fixture::iterate_for (100);
}
