/* The auditioner's own outputs: made connected where the master's outputs
 * go, carrying what is auditioned (and only there once reconnected), and
 * kept with their connections in the saved session. */

#include "velmor/backend/port.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/auditioner.h"
#include "velmor/media/import_status.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "media_fixture.h"

using namespace VELMOR;

namespace {

class AuditionerOutputTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ("aud");
	}

	std::shared_ptr<AudioRegion> region_of (std::vector<float> const& data)
	{
		const std::string path = _dir + "/level.wav";
		EXPECT_TRUE (MediaTest::write_sound_file (path, { data }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
		ImportStatus st;
		st.paths.push_back (path);
		_session->import_files (st);
		if (st.sources.empty ()) {
			ADD_FAILURE () << st.error;
			return std::shared_ptr<AudioRegion> ();
		}
		ZELT::PropertyList plist;
		plist.add (Properties::name, std::string ("r"));
		std::shared_ptr<AudioRegion> r = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (st.sources.front (), plist, true));
		r->set_fade_in_active (false);
		r->set_fade_out_active (false);
		return r;
	}

	/* the peak of each of the first `n` playback channels over one audition of `r` */
	std::vector<float> heard (std::shared_ptr<AudioRegion> const& r, uint32_t n)
	{
		for (uint32_t c = 0; c < n; ++c) {
			_dummy->playback_peak (c, true);
		}
		_session->audition_region (r);
		EXPECT_TRUE (MediaTest::wait_for ([&] { return !_session->is_auditioning (); }, 10000));
		run_cycles (2);
		std::vector<float> p;
		for (uint32_t c = 0; c < n; ++c) {
			p.push_back (_dummy->playback_peak (c, true));
		}
		return p;
	}
};

} // namespace

TEST_F (AuditionerOutputTest, AuditionsLeaveThroughTheAuditionersOwnOutputs)
{
	/* made with the first audition (or look at the grid): a saved session stays saved */
	ASSERT_EQ (_session->save_state (""), 0);
	ASSERT_FALSE (_session->dirty ());
	std::shared_ptr<IO> out = _session->the_auditioner ()->output ();
	EXPECT_FALSE (_session->dirty ()) << "the auditioner's outputs are no change of the user's";
	ASSERT_TRUE (out);
	std::shared_ptr<IO> master = _session->master_out ()->output ();
	ASSERT_EQ (out->n_ports ().n_audio (), master->n_ports ().n_audio ());
	for (uint32_t i = 0; i < out->n_ports ().n_audio (); ++i) {
		SCOPED_TRACE (i);
		EXPECT_EQ (out->audio (i)->name (), "Auditioner/audio_out " + std::to_string (i + 1));
		std::vector<std::string> want, got;
		master->audio (i)->get_connections (want);
		out->audio (i)->get_connections (got);
		ASSERT_FALSE (want.empty ());
		EXPECT_EQ (got, want) << "where the master is heard";
	}

	std::shared_ptr<AudioRegion> r = region_of (std::vector<float> (48000 / 4, 0.25f));
	ASSERT_TRUE (r);
	std::vector<float> p = heard (r, 3);
	EXPECT_NEAR (p[0], 0.25f, 1e-6);
	EXPECT_NEAR (p[1], 0.25f, 1e-6) << "a mono region feeds both";
	EXPECT_EQ (p[2], 0.f);

	/* the first output moved to the third playback channel: heard there, not on the first */
	out->audio (0)->disconnect_all ();
	ASSERT_EQ (out->audio (0)->connect ("system:playback_3"), 0);
	p = heard (r, 3);
	EXPECT_EQ (p[0], 0.f) << "the master's own outputs carry no audition";
	EXPECT_NEAR (p[1], 0.25f, 1e-6);
	EXPECT_NEAR (p[2], 0.25f, 1e-6);

	/* kept with the session */
	ASSERT_EQ (_session->save_state (""), 0);
	out.reset ();
	master.reset ();
	_session.reset ();
	new_session ("aud");
	std::shared_ptr<IO> again = _session->the_auditioner ()->output ();
	ASSERT_TRUE (again);
	EXPECT_TRUE (again->audio (0)->connected_to ("system:playback_3"));
	EXPECT_FALSE (again->audio (0)->connected_to ("system:playback_1"));
}
