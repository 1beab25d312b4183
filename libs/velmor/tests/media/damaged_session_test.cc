/* State files that are damaged in ways the reader cannot see: each loads, repaired, the
 * user is told what was repaired and where, and the file as it was is kept. */

#include <cmath>
#include <functional>
#include <set>
#include <unistd.h>

#include "media_fixture.h"

#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/location.h"
#include "velmor/util/utils.h"
#include "zelt/file_utils.h"
#include "zelt/xml.h"

using namespace VELMOR;
using Temporal::timepos_t;

namespace {

// Returns the first Route child of that name, or nullptr when there is none. The state must hold a
// Routes node, since the child is used unchecked, and the callers use the result unchecked too, so
// they pass names that SetUp created or that the session has of its own.
XMLNode*
route_node (XMLNode* root, std::string const& name)
{
	for (auto r : root->child ("Routes")->children ("Route")) {
		if (r->attribute_value ("name") == name) {
			return r;
		}
	}
	return nullptr;
}

/* every node called `name` below `n` */
void
collect (XMLNode* n, std::string const& name, std::vector<XMLNode*>& out)
{
	// The node itself counts as well as those below it, and the walk goes on beneath a match, so
	// nested nodes of one name are all found, parents before children. The pointers belong to the
	// tree and are good only while their nodes stay in it.
	if (n->name () == name) {
		out.push_back (n);
	}
	for (auto c : n->children ()) {
		collect (c, name, out);
	}
}

// Markers and ranges share the Locations node, so this finds both "m1" and "loop". It gives
// nullptr for an unknown name.
XMLNode*
location_node (XMLNode* root, std::string const& name)
{
	for (auto l : root->child ("Locations")->children ("Location")) {
		if (l->attribute_value ("name") == name) {
			return l;
		}
	}
	return nullptr;
}

/* the Controllable of parameter `parameter` in route `route` (at any depth) */
XMLNode*
control_node (XMLNode* root, std::string const& route, std::string const& parameter)
{
	std::vector<XMLNode*> all;
	// The route must exist, because collect() reads its node at once. When several controls below
	// it carry the same parameter, the first in document order is taken.
	collect (route_node (root, route), "Controllable", all);
	for (auto c : all) {
		if (c->attribute_value ("parameter") == parameter) {
			return c;
		}
	}
	return nullptr;
}

// An aux send is told from the other processors by its "target" property. SetUp gives Vox a single
// send, so the first match is the one that leads to the bus.
XMLNode*
send_node (XMLNode* root)
{
	std::vector<XMLNode*> all;
	collect (route_node (root, "Vox"), "Processor", all);
	for (auto p : all) {
		if (p->has_property ("target")) {
			return p;
		}
	}
	return nullptr;
}

// Looks for the text inside each load problem, so the order of the problems and further ones
// beside it make no difference. Cases can therefore quote just the telling part of a message.
bool
said (Session const& s, std::string const& part)
{
	for (auto const& p : s.load_problems ()) {
		if (p.find (part) != std::string::npos) {
			return true;
		}
	}
	return false;
}

} // namespace

// Builds one healthy session holding something for each kind of damage, saves and closes it, and
// keeps its state as text. The test then damages a new copy of that text for each case, so SetUp
// decides the names and numbers that the cases expect.
class DamagedSession : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		// The base comes first: the engine and the helpers used below belong to it.
		MediaEngineTest::SetUp ();
		new_session ("damaged");
		// The 4800 samples are the whole source of Vox's region; the cases on region length and
		// start count on that number.
		std::shared_ptr<AudioTrack> vox = track_playing ({ MediaTest::test_signal (4800, 48000, 1) }, "Vox");
		MidiTrackList keys = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::AUDIO, 2), true, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1,
		                                               "Keys", PresentationInfo::max_order);
		ASSERT_EQ (keys.size (), 1u);
		RouteList verb = _session->new_audio_route (2, 2, nullptr, 1, "Verb", PresentationInfo::AudioBus, PresentationInfo::max_order);
		ASSERT_EQ (verb.size (), 1u);
		// The name is read back from the route instead of being assumed to be "Verb", so later
		// lookups hold whatever the session called it.
		_bus = verb.front ()->name ();
		ASSERT_EQ (vox->add_aux_send (verb.front (), std::shared_ptr<Processor> ()), 0);
		// Both tracks join the group so that the case with a shared route id can show that neither
		// loses its membership.
		RouteGroup* g = _session->new_route_group ("G");
		g->add (vox);
		g->add (keys.front ());
		// Two VCAs are the least with which one can take the other's number.
		ASSERT_EQ (_session->vca_manager ().create_vca (2, "V").size (), 2u);
		_session->locations ()->add (new Location (*_session, timepos_t (1000), timepos_t (1000), "m1", Location::IsMark));
		// Samples 48000 to 96000 are the positions to which the swapped loop must come back.
		_session->locations ()->add (new Location (*_session, timepos_t (48000), timepos_t (96000), "loop", Location::IsAutoLoop));
		ASSERT_EQ (_session->save_state (), 0);
		_folder = _session->path ();
		_state_file = _folder + "/damaged" + statefile_suffix;
		// The session is closed before its state is read, so that nothing still open works on the
		// folder when the cases load it again.
		_session.reset ();
		ASSERT_TRUE (ZELT::read_file (_state_file, _good));
	}

	// _good is the undamaged state as text and is never changed after SetUp; _state_file is
	// overwritten for each case. _bus is the name of the bus that the aux send feeds.
	std::string _folder, _state_file, _good, _bus;
};

TEST_F (DamagedSession, LoadsRepairedSaysWhatAndKeepsTheFileAsItWas)
{
	// One kind of damage: `what` labels failures, `damage` edits the root of the parsed state
	// before it is written, and `check` looks at the session after loading. A failed ASSERT inside
	// either function leaves only that function; the loop goes on with its next step.
	struct Case {
		const char* what;
		std::function<void (XMLNode*)> damage;
		const char* said; /* part of one of the load problems */
		std::function<void (Session&)> check;
	};
	auto region_gain = [] (const char* v) {
		return [v] (XMLNode* root) {
			std::vector<XMLNode*> regions;
			collect (root, "Region", regions);
			ASSERT_FALSE (regions.empty ());
			// The search starts at the root, so each Region node in the state gets the value,
			// wherever it is kept. The length and position cases below differ: they change only
			// the first one under Playlists.
			for (auto r : regions) {
				r->set_property ("scale-amplitude", std::string (v));
			}
		};
	};
	// It returns a value, so it can't use ASSERT and tests the same condition twice. The -1.0 for
	// a missing region equals none of the expected gains 1, 100 and -100, so that case fails as
	// well.
	auto vox_region_gain = [] (Session& s) {
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (s.route_by_name ("Vox"));
		EXPECT_TRUE (t && t->playlist () && !t->playlist ()->region_list ().empty ());
		if (t && t->playlist () && !t->playlist ()->region_list ().empty ()) {
			return std::dynamic_pointer_cast<AudioRegion> (t->playlist ()->region_list ().front ())->scale_amplitude ();
		}
		return -1.0;
	};
	/* the first region 2^63-1 long (and starting at `start` when given) */
	auto longer_than_the_timeline = [] (std::string const& start) {
		return [start] (XMLNode* root) {
			std::vector<XMLNode*> regions;
			collect (root->child ("Media")->child ("Playlists"), "Region", regions);
			ASSERT_FALSE (regions.empty ());
			std::string const len = regions.front ()->attribute_value ("length");
			// A length is saved as "length@position". The part from '@' on is kept, so
			// "a28224000@a0" becomes "a9223372036854775807@a0" and the region stays where it was.
			// The saved value must contain an '@', as substr() throws without one.
			regions.front ()->set_property ("length", "a9223372036854775807" + len.substr (len.find ('@')));
			if (!start.empty ()) {
				regions.front ()->set_property ("start", start);
			}
		};
	};
	// Each entry starts from the undamaged state, so entries don't build on each other and can be
	// added or reordered freely. The gain limits follow from the decibels: +40 dB is a factor of
	// 10^(40/20) = 100, so 1e26 comes back as 100 and -3000 as -100.
	const Case cases[] = {
		{ "a region gain that is not a number", region_gain ("nan"), "region \"Vox\": its gain",
		  [&] (Session& s) { EXPECT_EQ (vox_region_gain (s), 1.0); } },
		{ "a region gain far beyond its control", region_gain ("1e26"), "outside -40 to +40 dB",
		  [&] (Session& s) { EXPECT_EQ (vox_region_gain (s), 100.0); } },
		{ "a negative region gain beyond its control keeps its polarity", region_gain ("-3000"), "outside -40 to +40 dB",
		  [&] (Session& s) { EXPECT_EQ (vox_region_gain (s), -100.0); } },
		/* a fader at NaN once read as silence without a word */
		{ "a fader gain that is not a number", [] (XMLNode* root) { control_node (root, "Vox", "gain")->set_property ("value", std::string ("nan")); },
		  "route \"Vox\", control \"gain\": its value nan is not a number",
		  [] (Session& s) { EXPECT_EQ (s.route_by_name ("Vox")->gain_control ()->get_value (), 1.0); } },
		{ "a fader gain far beyond its control", [] (XMLNode* root) { control_node (root, "Vox", "gain")->set_property ("value", std::string ("1e26")); },
		  "route \"Vox\", control \"gain\": its value 1e26 is outside its range",
		  [] (Session& s) {
			  std::shared_ptr<AutomationControl> g = s.route_by_name ("Vox")->gain_control ();
			  // Compared with the control's own upper limit, so the case holds if the fader's
			  // range is changed.
			  EXPECT_EQ (g->get_value (), g->upper ());
		  } },
		{ "a pan position that is not a number", [] (XMLNode* root) { control_node (root, "Vox", "pan-azimuth")->set_property ("value", std::string ("-nan")); },
		  "route \"Vox\", control \"pan-azimuth\": its value -nan is not a number",
		  [] (Session& s) { EXPECT_EQ (s.route_by_name ("Vox")->pan_azimuth_control ()->get_value (), 0.5); } },
		{ "an aux send whose bus is gone", [] (XMLNode* root) { send_node (root)->set_property ("target", std::string ("424242")); },
		  "the bus it sends to (id 424242)",
		  [] (Session& s) {
			  /* the target is kept for the next save */
			  XMLTree t;
			  // Asks the running session for its state, as a save would, instead of reading the
			  // file, which still has the damaged text at this point.
			  t.set_root (&s.get_state ());
			  EXPECT_EQ (send_node (t.root ())->attribute_value ("target"), "424242");
		  } },
		{ "an aux send whose target is not an id", [] (XMLNode* root) { send_node (root)->set_property ("target", std::string ("bus-one")); },
		  "the bus it sends to (\"bus-one\") is not an id", [] (Session& s) { EXPECT_TRUE (s.route_by_name ("Vox")); } },
		{ "a track whose playlist is gone", [] (XMLNode* root) { route_node (root, "Vox")->set_property ("audio-playlist", std::string ("434343")); },
		  "track \"Vox\": its playlist (id 434343)", [] (Session& s) { EXPECT_TRUE (s.route_by_name ("Vox")); } },
		{ "routes without their presentation information",
		  [] (XMLNode* root) {
			  // The bus is not in this list and keeps its information; the check below makes sure
			  // that it is still an audio bus after the other three were repaired.
			  for (const char* n : { "Master", "Keys", "Vox" }) {
				  route_node (root, n)->remove_nodes_and_delete (PresentationInfo::state_node_name);
			  }
		  },
		  "route \"Keys\": its kind is missing",
		  [&] (Session& s) {
			  ASSERT_TRUE (s.master_out ());
			  EXPECT_EQ (s.master_out ()->name (), "Master");
			  // The casts prove the kind that was worked out: a route restored as the wrong class
			  // would give a null pointer here.
			  EXPECT_TRUE (std::dynamic_pointer_cast<MidiTrack> (s.route_by_name ("Keys")));
			  EXPECT_TRUE (std::dynamic_pointer_cast<AudioTrack> (s.route_by_name ("Vox")));
			  ASSERT_TRUE (s.route_by_name (_bus));
			  EXPECT_TRUE (s.route_by_name (_bus)->presentation_info ().flags () & PresentationInfo::AudioBus);
		  } },
		{ "a marker whose position does not read", [] (XMLNode* root) { location_node (root, "m1")->set_property ("start", std::string ("soon")); },
		  "\"m1\" (start \"soon\"", [] (Session& s) { EXPECT_FALSE (s.locations ()->auto_loop_location () == nullptr); } },
		{ "a loop that ends before it starts",
		  [] (XMLNode* root) {
			  XMLNode* l = location_node (root, "loop");
			  // The start is put aside before it is overwritten. The file then says 96000 to
			  // 48000, and the load has to turn the two round again.
			  const std::string st = l->attribute_value ("start");
			  l->set_property ("start", l->attribute_value ("end"));
			  l->set_property ("end", st);
		  },
		  "range \"loop\": its end lies before its start",
		  [] (Session& s) {
			  Location* loop = s.locations ()->auto_loop_location ();
			  ASSERT_TRUE (loop);
			  EXPECT_EQ (loop->start ().samples (), 48000);
			  EXPECT_EQ (loop->end ().samples (), 96000);
		  } },
		{ "a loop that starts before the session's start",
		  [] (XMLNode* root) {
			  XMLNode* l = location_node (root, "loop");
			  // One sample is 5880 of these units (28224000 for the 4800 samples further down), so
			  // the loop runs from sample -48000 to 48000.
			  l->set_property ("start", std::string ("a-282240000"));
			  l->set_property ("end", std::string ("a282240000"));
		  },
		  "range \"loop\": it lies before the session's start (start \"a-282240000\")",
		  [] (Session& s) {
			  Location* loop = s.locations ()->auto_loop_location ();
			  ASSERT_TRUE (loop);
			  EXPECT_EQ (loop->start ().samples (), 0);
			  // The loop is moved as a whole: 48000 samples later it runs from 0 to 96000 and
			  // keeps its length. Cutting it off at zero would have ended it at 48000.
			  EXPECT_EQ (loop->end ().samples (), 96000);
		  } },
		{ "the master bus gone while routes connect to it",
		  [] (XMLNode* root) { root->child ("Routes")->remove_child_and_delete (route_node (root, "Master")); },
		  "the master bus is missing",
		  [] (Session& s) {
			  ASSERT_TRUE (s.master_out ());
			  std::shared_ptr<Route> vox = s.route_by_name ("Vox");
			  // Only the Master node was removed. Vox's ports still list their connections to it,
			  // and the new master has to be such that these take hold again.
			  EXPECT_TRUE (vox->output ()->connected_to (s.master_out ()->input ()));
		  } },
		{ "the master bus gone with every connection to it",
		  [] (XMLNode* root) {
			  root->child ("Routes")->remove_child_and_delete (route_node (root, "Master"));
			  std::vector<XMLNode*> ports;
			  collect (root->child ("Routes"), "Port", ports);
			  // With the connections gone as well, no port tells how wide the master was, so the
			  // load falls back to 2 channels and says so.
			  for (auto p : ports) {
				  p->remove_nodes_and_delete ("Connection");
			  }
		  },
		  "the master bus is missing; a new one with 2 channels was made",
		  [] (Session& s) {
			  ASSERT_TRUE (s.master_out ());
			  EXPECT_EQ (s.master_out ()->n_inputs ().n_audio (), 2u);
			  EXPECT_TRUE (s.route_by_name ("Vox"));
		  } },
		{ "the list of media gone", [] (XMLNode* root) { root->remove_nodes_and_delete ("Media"); }, "whose list of media (sources, regions, playlists) is missing",
		  [] (Session& s) {
			  std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (s.route_by_name ("Vox"));
			  ASSERT_TRUE (t && t->playlist ());
			  // The track must still have a playlist, only an empty one, because other code may
			  // ask a track for it.
			  EXPECT_TRUE (t->playlist ()->empty ());
		  } },
		{ "a negative meter type", [] (XMLNode* root) { route_node (root, "Vox")->set_property ("meter-type", std::string ("-3")); },
		  "route \"Vox\": its meter type -3 is not one there is", [] (Session& s) { EXPECT_TRUE (s.route_by_name ("Vox")); } },
		{ "a disk I/O point there is not", [] (XMLNode* root) { route_node (root, "Vox")->set_property ("disk-io-point", std::string ("-1")); },
		  "route \"Vox\": its disk I/O point -1 is not one there is", [] (Session& s) { EXPECT_TRUE (s.route_by_name ("Vox")); } },
		{ "a track's inputs and outputs gone", [] (XMLNode* root) { route_node (root, "Vox")->remove_nodes_and_delete ("IO"); },
		  "route \"Vox\": its inputs and outputs are missing from the state; it was given new ones",
		  [] (Session& s) {
			  std::shared_ptr<Route> vox = s.route_by_name ("Vox");
			  ASSERT_TRUE (vox);
			  EXPECT_GT (vox->n_outputs ().n_audio (), 0u);
		  } },
		{ "a track's ports gone from its inputs and outputs",
		  [] (XMLNode* root) {
			  for (auto io : route_node (root, "Vox")->children ("IO")) {
				  // The IO nodes themselves stay, unlike in the case before, so the load finds
				  // inputs and outputs that merely have no ports.
				  io->remove_nodes_and_delete ("Port");
			  }
		  },
		  "route \"Vox\": its outputs have no ports in the state, though the rest of the state names 2 audio ports; they were made again",
		  [] (Session& s) {
			  std::shared_ptr<Route> vox = s.route_by_name ("Vox");
			  ASSERT_TRUE (vox);
			  // Inputs and outputs are reported separately. The table can name one message per
			  // case, so the other is looked for here.
			  EXPECT_TRUE (said (s, "route \"Vox\": its inputs have no ports in the state, though the rest of the state names 2 audio ports"));
			  EXPECT_EQ (vox->n_inputs ().n_audio (), 2u);
			  EXPECT_EQ (vox->n_outputs ().n_audio (), 2u);
			  /* the master's side of the connections brings them back */
			  EXPECT_TRUE (vox->output ()->connected_to (s.master_out ()->input ()));
		  } },
		/* every port of the session gone: the repair made them again and said so,
		 * but connected nothing, and the session played silence */
		{ "every port gone from the session",
		  [] (XMLNode* root) {
			  // Master, the tracks and the bus all lose their ports, so no route is left from
			  // which a port count or a connection could be taken.
			  for (auto r : root->child ("Routes")->children ("Route")) {
				  for (auto io : r->children ("IO")) {
					  io->remove_nodes_and_delete ("Port");
				  }
			  }
		  },
		  "route \"Vox\": its outputs have no ports in the state, and no route of it has any; they were made again as a new session's are (2 audio ports)",
		  [] (Session& s) {
			  std::shared_ptr<Route> vox = s.route_by_name ("Vox");
			  ASSERT_TRUE (vox && s.master_out ());
			  ASSERT_EQ (vox->n_outputs ().n_audio (), 2u);
			  ASSERT_EQ (s.master_out ()->n_outputs ().n_audio (), 2u);
			  /* connected as a new session's are: the track to the master, the master to
			   * the sound card, the track's inputs to the sound card's */
			  for (uint32_t k = 0; k < 2; ++k) {
				  SCOPED_TRACE (k);
				  EXPECT_TRUE (vox->output ()->audio (k)->connected_to (s.master_out ()->input ()->audio (k)));
				  // Channels count from 0 but the sound card's ports from 1: channel 0 goes to
				  // "system:playback_1", channel 1 to "system:playback_2".
				  EXPECT_TRUE (s.master_out ()->output ()->audio (k)->connected_to ("system:playback_" + std::to_string (k + 1)));
			  }
			  EXPECT_TRUE (vox->input ()->physically_connected ());
		  } },
		/* the one port left once took the first one's place: every connection to the
		 * master landed on its first input, and the mix was mono */
		{ "the master's first input port gone",
		  [] (XMLNode* root) {
			  for (auto io : route_node (root, "Master")->children ("IO")) {
				  if (io->attribute_value ("direction") == "Input") {
					  // Only the first input port is taken out; the second stays, so the load has
					  // to notice a gap and not just an empty list.
					  io->remove_child_and_delete (io->children ("Port").front ());
				  }
			  }
		  },
		  "route \"Master\": its inputs lack the port \"Master/audio_in 1\" in the state, though the rest of the state names it; it was made again",
		  [] (Session& s) {
			  std::shared_ptr<Route> vox = s.route_by_name ("Vox");
			  ASSERT_TRUE (vox && s.master_out ());
			  std::shared_ptr<IO> in = s.master_out ()->input ();
			  ASSERT_EQ (in->n_ports ().n_audio (), 2u);
			  for (uint32_t k = 0; k < 2; ++k) {
				  SCOPED_TRACE (k);
				  // The order matters as much as the count: the port made again must stand first,
				  // or channel 0 would be the old second port.
				  EXPECT_EQ (in->audio (k)->name (), "Master/audio_in " + std::to_string (k + 1));
				  /* each output of the track on the input of its number, and only there */
				  EXPECT_TRUE (vox->output ()->audio (k)->connected_to (in->audio (k)));
				  // 1 - k is the other of the two channels, 1 for 0 and 0 for 1. This catches both
				  // outputs landing on one input, which the check above would miss for one of
				  // them.
				  EXPECT_FALSE (vox->output ()->audio (k)->connected_to (in->audio (1 - k)));
			  }
		  } },
		{ "an input saved without ports on purpose",
		  [&] (XMLNode* root) {
			  /* the bus's inputs, which nothing names: no ports is what the user left */
			  for (auto io : route_node (root, _bus)->children ("IO")) {
				  if (io->attribute_value ("direction") == "Input") {
					  io->remove_nodes_and_delete ("Port");
				  }
			  }
			  // The processors' record of the input count has to go to 0 too. Left at its old
			  // value it would speak for lost ports, and the load would make them again as in the
			  // cases above.
			  for (auto p : route_node (root, _bus)->children ("Processor")) {
				  if (p->has_property ("configured-input")) {
					  p->set_property ("configured-input", std::string ("0"));
				  }
			  }
			  control_node (root, _bus, "phase")->set_property ("phase-invert", std::string ());
			  /* (something else to say, so that the load is one that repairs) */
			  route_node (root, "Vox")->set_property ("meter-type", std::string ("-3"));
		  },
		  "route \"Vox\": its meter type -3",
		  [&] (Session& s) {
			  // Here silence is the point: the load repairs something else, yet must not call the
			  // empty input damage or add ports to it.
			  EXPECT_FALSE (said (s, "have no ports in the state"));
			  ASSERT_TRUE (s.route_by_name (_bus));
			  EXPECT_EQ (s.route_by_name (_bus)->n_inputs ().n_total (), 0u);
		  } },
		{ "a negative VCA number",
		  [] (XMLNode* root) { root->child (VCAManager::xml_node_name)->children (VCA::xml_node_name).front ()->set_property ("number", std::string ("-4")); },
		  "its number -4 is not one a VCA can have",
		  [] (Session& s) {
			  // A set drops repeats, so a size of 2 shows that the renumbered VCA did not take the
			  // number of the other one.
			  std::set<int32_t> numbers;
			  for (auto const& v : s.vca_manager ().vcas ()) {
				  EXPECT_GT (v->number (), 0);
				  numbers.insert (v->number ());
			  }
			  EXPECT_EQ (numbers.size (), 2u) << "two VCAs share a number";
		  } },
		{ "two VCAs with one number",
		  [] (XMLNode* root) {
			  auto v = root->child (VCAManager::xml_node_name)->children (VCA::xml_node_name);
			  // The last VCA takes the first one's number while the first is left alone, so
			  // exactly two claim it.
			  v.back ()->set_property ("number", v.front ()->attribute_value ("number"));
		  },
		  "is another VCA's", [] (Session& s) { EXPECT_EQ (s.vca_manager ().vcas ().size (), 2u); } },
		{ "a region of no length",
		  [] (XMLNode* root) {
			  std::vector<XMLNode*> regions;
			  collect (root->child ("Media")->child ("Playlists"), "Region", regions);
			  ASSERT_FALSE (regions.empty ());
			  regions.front ()->set_property ("length", std::string ("a0@a0"));
		  },
		  "its length (a0@a0) is not above zero; it was left out",
		  [] (Session& s) {
			  std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (s.route_by_name ("Vox"));
			  ASSERT_TRUE (t);
			  // Only the region is dropped; the track and its playlist stay.
			  EXPECT_TRUE (t->playlist ()->empty ());
		  } },
		/* once kept, drawn to the end of the timeline and saved again as it was */
		{ "a region longer than the timeline", longer_than_the_timeline (""),
		  "its length (a9223372036854775807@a0) reaches past the end of the timeline; it was cut to where its source ends (4800 samples)",
		  [] (Session& s) {
			  std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (s.route_by_name ("Vox"));
			  ASSERT_TRUE (t && !t->playlist ()->empty ());
			  std::shared_ptr<Region> r = t->playlist ()->region_list ().front ();
			  EXPECT_EQ (r->length_samples (), 4800);
			  XMLTree saved;
			  saved.set_root (&s.get_state ());
			  // The whole state is searched as text, so the oversized number must not survive in
			  // any node, not just in the region looked at above.
			  EXPECT_EQ (saved.write_buffer ().find ("9223372036854775807"), std::string::npos) << "saved again as it was";
		  } },
		/* (it starts where its 4800 samples end) */
		{ "a region longer than the timeline with nothing of its source left", longer_than_the_timeline ("a28224000"),
		  "its length (a9223372036854775807@a0) reaches past the end of the timeline; it was left out",
		  [] (Session& s) {
			  std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (s.route_by_name ("Vox"));
			  ASSERT_TRUE (t);
			  // The start of 28224000 units is sample 4800, and the source has 4800 samples: 4800
			  // - 4800 leaves nothing to cut the region to, so it goes entirely.
			  EXPECT_TRUE (t->playlist ()->empty ());
		  } },
		{ "a region starting before its source",
		  [] (XMLNode* root) {
			  std::vector<XMLNode*> regions;
			  collect (root->child ("Media")->child ("Playlists"), "Region", regions);
			  ASSERT_FALSE (regions.empty ());
			  regions.front ()->set_property ("start", std::string ("a-282240000"));
		  },
		  "it starts before the beginning of its source (a-282240000)",
		  [] (Session& s) {
			  std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (s.route_by_name ("Vox"));
			  ASSERT_TRUE (t && !t->playlist ()->empty ());
			  // The start in the source was sample -48000 (-282240000 / 5880) and is raised to the
			  // source's first sample; the region itself is kept.
			  EXPECT_EQ (t->playlist ()->region_list ().front ()->start_sample (), 0);
		  } },
		{ "a region placed before the session's start",
		  [] (XMLNode* root) {
			  std::vector<XMLNode*> regions;
			  collect (root->child ("Media")->child ("Playlists"), "Region", regions);
			  ASSERT_FALSE (regions.empty ());
			  std::string len = regions.front ()->attribute_value ("length");
			  // This time the part before '@' is kept and the position replaced: -5880000 / 5880
			  // puts the region at sample -1000, and the load brings it to 0.
			  regions.front ()->set_property ("length", len.substr (0, len.find ('@')) + "@a-5880000");
		  },
		  "it lies before the session's start",
		  [] (Session& s) {
			  std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (s.route_by_name ("Vox"));
			  ASSERT_TRUE (t && !t->playlist ()->empty ());
			  EXPECT_EQ (t->playlist ()->region_list ().front ()->position_sample (), 0);
		  } },
		{ "a tempo far too slow to be one",
		  [] (XMLNode* root) {
			  std::vector<XMLNode*> tempos;
			  collect (root->child ("TempoMap"), "Tempo", tempos);
			  ASSERT_FALSE (tempos.empty ());
			  // Parses as a 64-bit integer, being the largest one, so it is the size of the value
			  // and not its spelling that the load must refuse.
			  tempos.front ()->set_property ("superclocks-per-note-type", std::string ("9223372036854775807"));
		  },
		  "the tempo map does not read (a tempo of 9223372036854775807 superclocks per note", [] (Session& s) { EXPECT_TRUE (s.route_by_name ("Vox")); } },
		{ "a source whose name climbs out of the session",
		  [] (XMLNode* root) {
			  std::vector<XMLNode*> sources;
			  collect (root->child ("Media")->child ("Sources"), "Source", sources);
			  ASSERT_FALSE (sources.empty ());
			  sources.front ()->set_property ("name", std::string ("../../../../Vox.wav"));
		  },
		  "source \"../../../../Vox.wav\": its name leads out of the session's folders",
		  [] (Session& s) {
			  // The source is not thrown away with its bad name: it stays in the session and is
			  // listed as missing.
			  std::list<std::string> const missing = s.missing_filesources (DataType::AUDIO);
			  EXPECT_EQ (missing.size (), 1u);
		  } },
		/* a file of the user's that holds no sound is not opened at all */
		{ "a source named as a file elsewhere that is no sound file",
		  [] (XMLNode* root) {
			  std::vector<XMLNode*> sources;
			  collect (root->child ("Media")->child ("Sources"), "Source", sources);
			  ASSERT_FALSE (sources.empty ());
			  sources.front ()->set_property ("name", std::string ("/etc/passwd"));
		  },
		  "source \"/etc/passwd\": \"/etc/passwd\" is not named as a sound file; it was taken as a missing file",
		  [] (Session& s) {
			  std::list<std::string> const missing = s.missing_filesources (DataType::AUDIO);
			  EXPECT_EQ (missing.size (), 1u);
		  } },
		{ "no routes at all", [] (XMLNode* root) { root->remove_nodes_and_delete ("Routes"); }, "the master bus too; a new stereo master bus was made",
		  [] (Session& s) {
			  ASSERT_TRUE (s.master_out ());
			  EXPECT_EQ (s.master_out ()->n_inputs ().n_audio (), 2u);
		  } },
		{ "the routes emptied out",
		  [] (XMLNode* root) { root->child ("Routes")->clear_children (); },
		  "the session's routes are all missing", [] (Session& s) { EXPECT_TRUE (s.master_out ()); } },
		{ "two routes sharing an id",
		  [] (XMLNode* root) { route_node (root, "Keys")->set_property ("id", route_node (root, "Vox")->attribute_value ("id")); },
		  "route \"Keys\": it had the same id",
		  [] (Session& s) {
			  // Looked up by name, since the id is what the two had in common. The check asks only
			  // that the ids differ, not which route got a new one.
			  std::shared_ptr<Route> vox = s.route_by_name ("Vox");
			  std::shared_ptr<Route> keys = s.route_by_name ("Keys");
			  ASSERT_TRUE (vox && keys);
			  EXPECT_NE (vox->id (), keys->id ());
			  /* both keep their group */
			  EXPECT_EQ (vox->route_group (), s.route_group_by_name ("G"));
			  EXPECT_EQ (keys->route_group (), s.route_group_by_name ("G"));
		  } },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		XMLTree t;
		// Parsed again for each case, so that no damage carries over from the one before.
		ASSERT_TRUE (t.read_buffer (_good));
		c.damage (t.root ());
		// The text is kept as written to the file, because the copy set aside by the load is
		// compared with it character by character.
		const std::string damaged = t.write_buffer ();
		ASSERT_TRUE (ZELT::write_file_atomically (_state_file, damaged));
		// Copies left by the previous case are removed first, so that none of them can be taken
		// for this case's own.
		for (const char* suffix : { ".original", ".original-2" }) {
			::unlink ((_state_file + suffix).c_str ());
		}

		std::unique_ptr<Session> s (new Session (*_engine, _folder, "damaged"));
		// front() may not be called on an empty list, so a load that reported nothing prints
		// "nothing said" instead.
		EXPECT_TRUE (said (*s, c.said)) << (s->load_problems ().empty () ? std::string ("nothing said") : s->load_problems ().front ());
		c.check (*s);
		/* the file as it was stays beside the repaired session, also after a save */
		std::string kept;
		ASSERT_FALSE (s->damaged_state_copy ().empty ());
		ASSERT_TRUE (ZELT::read_file (s->damaged_state_copy (), kept));
		EXPECT_EQ (kept, damaged);
		// Saving twice makes sure that neither the first save of the repaired session nor a later
		// one writes over the copy.
		ASSERT_EQ (s->save_state (), 0);
		ASSERT_EQ (s->save_state (), 0);
		ASSERT_TRUE (ZELT::read_file (s->damaged_state_copy (), kept));
		EXPECT_EQ (kept, damaged);
		// Closed before the next round replaces the state file in the same folder.
		s.reset ();
	}

	/* a sound file loads as it stands: nothing said, nothing copied */
	ASSERT_TRUE (ZELT::write_file_atomically (_state_file, _good));
	Session s (*_engine, _folder, "damaged");
	// The streamed text is evaluated only when the expectation fails, that is when the list has an
	// entry, so front() is never reached on an empty one.
	EXPECT_TRUE (s.load_problems ().empty ()) << s.load_problems ().front ();
	EXPECT_TRUE (s.damaged_state_copy ().empty ());
}
