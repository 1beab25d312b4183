#include "velmor/mixer/speakers.h"
#include "velmor/session/session.h"

namespace VELMOR {

std::shared_ptr<Speakers>
Session::speakers ()
{
	if (!_speakers) {
		_speakers.reset (new Speakers);
		/* a text that is no layout leaves the layout empty */
		_speakers->set_from_string (config.get_speaker_config ());
		_speakers->Changed.connect_same_thread (_speakers_changed, [this] () {
			config.set_speaker_config (_speakers->to_string ());
		});
	}
	return _speakers;
}

} /* namespace VELMOR */
