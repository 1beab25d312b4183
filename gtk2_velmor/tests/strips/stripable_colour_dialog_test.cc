/* A track's colour dialog: one per track, every colour picked shows on the
 * track at once, Cancel (or closing) puts the old colour back, OK keeps the
 * pick, and the dialog goes when its track leaves the session. It is the
 * program's colour chooser, with the palette all choosers share. */

#include <gtkmm/colorselection.h>

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"

#include "strips/route/route_gui_slots.h"
#include "strips/route/route_ui.h"
#include "strips/route/stripable_colour_dialog.h"

#include "strips_test_env.h"

using namespace VELMOR;
using namespace StripsTest;

namespace {

class ColourDialogTest : public SessionFixture
{
protected:
	static void pick (StripableColorDialog& d, uint32_t rgba)
	{
		Gdk::Color c;
		Zedor2ezu::set_color_from_rgba (c, rgba);
		d.get_colorsel ()->set_current_color (c);
	}
};

} // namespace

TEST_F (ColourDialogTest, PreviewCancelOkAndTheTrackGoing)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	t->presentation_info ().set_color (0x336699ff);
	BareRouteView v (_session.get ());
	v.set_route (t);
	v.choose_color (nullptr);
	StripableColorDialog* d = dynamic_cast<StripableColorDialog*> (route_gui_slots (t->id ()).color_dialog);
	ASSERT_NE (d, nullptr);
	EXPECT_EQ (d->initial_color (), 0x336699ffu);
	EXPECT_EQ (StripableColorDialog::open_for (t), d) << "one dialog per track";
	/* the program's chooser: the palette every chooser shares, no opacity */
	EXPECT_NE (dynamic_cast<VelmorColorDialog*> (d), nullptr);
	EXPECT_TRUE (VelmorColorDialog::palette_initialized ());
	EXPECT_TRUE (d->get_colorsel ()->get_has_palette ());
	EXPECT_FALSE (d->get_colorsel ()->get_has_opacity_control ());
	EXPECT_EQ (d->get_title (), "Color Selection: " + t->name ());

	/* each pick shows at once; Cancel puts the first colour back */
	pick (*d, 0xcc0000ff);
	EXPECT_EQ (t->presentation_info ().color () & 0xffffff00, 0xcc000000u);
	pick (*d, 0x00cc00ff);
	EXPECT_EQ (t->presentation_info ().color () & 0xffffff00, 0x00cc0000u);
	d->finish_color_edit (Gtk::RESPONSE_CANCEL);
	EXPECT_EQ (t->presentation_info ().color (), 0x336699ffu);
	/* closing the window is a Cancel too */
	v.choose_color (nullptr);
	pick (*d, 0x0000ccff);
	d->finish_color_edit (Gtk::RESPONSE_DELETE_EVENT);
	EXPECT_EQ (t->presentation_info ().color (), 0x336699ffu);
	/* OK keeps the pick, and later picks without a popup change nothing */
	v.choose_color (nullptr);
	pick (*d, 0xccaa00ff);
	d->finish_color_edit (Gtk::RESPONSE_OK);
	EXPECT_EQ (t->presentation_info ().color () & 0xffffff00, 0xccaa0000u);
	pick (*d, 0x112233ff);
	EXPECT_EQ (t->presentation_info ().color () & 0xffffff00, 0xccaa0000u);

	/* the track leaves the session: its dialog goes, and its slot with it */
	const ZELT::ID id = t->id ();
	std::shared_ptr<RouteList> rl (new RouteList);
	rl->push_back (t);
	_session->remove_routes (rl);
	t.reset ();
	EXPECT_TRUE (run_until ([&] { return route_gui_slots (id).color_dialog == nullptr; }, 5000));
}
