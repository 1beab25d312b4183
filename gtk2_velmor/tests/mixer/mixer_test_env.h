#pragma once

/* What the mixer tests share: a session with the master bus and two console
 * mix busses on the dummy backend, bound to the mixer tab shown in the test
 * window; sines fed into a route's input and levels read at the master. */

#include <memory>
#include <string>

#include "strips_test_env.h"

class Mixer_UI;
class MixerStrip;
class PraxelStripCanvas;
class PraxelWidget;

namespace MixerTest {

class MixerFixture : public StripsTest::SessionFixture
{
protected:
	void SetUp () override;
	void TearDown () override;

	/* a new session in place of the fixture's (master, two mix busses) */
	void make_session ();
	/* the session saved, closed and opened again; the mixer is bound to it
	 * with `state` as its "Mixer" node */
	void reload_session (XMLNode* mixer_state);
	void bind_mixer ();
	/* the mixer's strip of a route (a failure when it has none) */
	MixerStrip& strip (std::shared_ptr<VELMOR::Route>);

	/* the highest peak of the master's first channel over a few cycles, in dB */
	float master_peak_db ();

	/* a press and release at the middle of a widget of a section canvas */
	static void click_widget (PraxelStripCanvas&, PraxelWidget*, guint button = 1, guint state = 0);

	Mixer_UI* _mixer = nullptr;
};

} // namespace MixerTest
