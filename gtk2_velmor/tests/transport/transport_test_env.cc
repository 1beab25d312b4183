/*
 * Holds the started program, its session and its home directory in file-level variables, which a
 * Google Test environment fills and the accessors hand out. The environment is registered during
 * static initialisation and its SetUp runs ahead of the tests; before that both pointers are null.
 * track_playing relies on that state to take a signal through a WAV file, an import and a region
 * onto a new track.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include "zelt/properties.h"

#include "velmor/media/audioregion.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/delivery.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "../common/program_fixture.h"
#include "transport_test_env.h"

namespace {

std::string tmpdir;
VELMOR_UI* the_app = nullptr;
VELMOR::Session* the_session = nullptr;

class ProgramEnvironment : public ::testing::Environment
{
public:
	void SetUp () override
	{
		// A fatal failure here makes Google Test run none of the tests, so they may use the
		// session without a null check.
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-transport", "praxel-transport-test", tmpdir, the_app, the_session));
	}
	void TearDown () override
	{
		program_fixture::stop_and_remove_home (tmpdir);
	}
};

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment (new ProgramEnvironment);

} // namespace

namespace transport_test {

VELMOR_UI* app () { return the_app; }
VELMOR::Session* session () { return the_session; }
std::string const& home () { return tmpdir; }

std::shared_ptr<VELMOR::AudioTrack>
track_playing (std::vector<float> const& mono, std::string const& name, Temporal::timepos_t const& at, bool fades)
{
	const std::string path = tmpdir + "/" + name + ".wav";
	SF_INFO info = {};
	info.samplerate = 48000;
	info.channels = 2;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	EXPECT_TRUE (sf) << path;
	if (sf) {
		std::vector<float> inter (mono.size () * 2);
		for (size_t i = 0; i < mono.size (); ++i) {
			// Each sample goes out twice in a row, once per channel: { a, b } becomes a, a, b, b.
			inter[2 * i] = inter[2 * i + 1] = mono[i];
		}
		// The length counts frames, not floats, hence mono.size () and not the doubled inter.size
		// ().
		sf_writef_float (sf, inter.data (), mono.size ());
		sf_close (sf);
	}
	VELMOR::ImportStatus st;
	st.paths.push_back (path);
	the_session->import_files (st);
	EXPECT_EQ (st.sources.size (), 2u) << st.error;
	VELMOR::AudioTrackList tl = the_session->new_audio_track (2, 2, 0, 1, name, VELMOR::PresentationInfo::max_order);
	EXPECT_EQ (tl.size (), 1u);
	std::shared_ptr<VELMOR::AudioTrack> t = tl.front ();
	if (t->main_outs () && t->main_outs ()->panner_shell ()) {
		t->main_outs ()->panner_shell ()->set_bypassed (true);
	}
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::name, name);
	std::shared_ptr<VELMOR::AudioRegion> r = std::dynamic_pointer_cast<VELMOR::AudioRegion> (VELMOR::RegionFactory::create (st.sources, plist, true));
	if (!fades) {
		r->set_fade_in_active (false);
		r->set_fade_out_active (false);
	}
	t->playlist ()->add_region (r, at);
	return t;
}

} // namespace transport_test
