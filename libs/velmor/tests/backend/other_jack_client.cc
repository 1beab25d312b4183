/* Another program's JACK client, for the tests of the JACK backend: it joins
 * the default server (JACK_DEFAULT_SERVER's under jackd2's library, the
 * session's under PipeWire's), registers ports as a plug-in host does, passes
 * its inputs on to its outputs, connects its first output to each port named
 * on its command line, and goes after a while.
 *
 *   other_jack_client NAME MILLISECONDS [PORT...]
 *
 * Exits 0 once it has been on the server, 1 when it could not join it. */

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <jack/jack.h>
#include <jack/midiport.h>

namespace {

jack_port_t* ins[2];
jack_port_t* outs[2];

int
process (jack_nframes_t n, void*)
{
	for (int i = 0; i < 2; ++i) {
		const void* in = jack_port_get_buffer (ins[i], n);
		void* out = jack_port_get_buffer (outs[i], n);
		if (in && out) {
			memcpy (out, in, n * sizeof (float));
		}
	}
	return 0;
}

} // namespace

int
main (int argc, char** argv)
{
	if (argc < 3) {
		fprintf (stderr, "usage: %s NAME MILLISECONDS [PORT...]\n", argv[0]);
		return 2;
	}
	jack_status_t status;
	/* a loaded server takes its time: tried again for a while */
	jack_client_t* c = nullptr;
	const auto end = std::chrono::steady_clock::now () + std::chrono::seconds (30);
	while (!(c = jack_client_open (argv[1], JackNoStartServer, &status)) && std::chrono::steady_clock::now () < end) {
		std::this_thread::sleep_for (std::chrono::milliseconds (200));
	}
	if (!c) {
		fprintf (stderr, "%s: cannot join the server (status %d)\n", argv[1], (int) status);
		return 1;
	}
	const char* const in_names[] = { "in_1", "in_2" };
	const char* const out_names[] = { "out_1", "out_2" };
	for (int i = 0; i < 2; ++i) {
		ins[i] = jack_port_register (c, in_names[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
		outs[i] = jack_port_register (c, out_names[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
		if (!ins[i] || !outs[i]) {
			fprintf (stderr, "%s: cannot register its ports\n", argv[1]);
			jack_client_close (c);
			return 1;
		}
	}
	jack_port_register (c, "control", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
	jack_set_process_callback (c, process, nullptr);
	if (jack_activate (c)) {
		fprintf (stderr, "%s: cannot activate\n", argv[1]);
		jack_client_close (c);
		return 1;
	}
	for (int i = 3; i < argc; ++i) {
		jack_connect (c, jack_port_name (outs[0]), argv[i]);
	}
	std::this_thread::sleep_for (std::chrono::milliseconds (atoi (argv[2])));
	jack_deactivate (c);
	jack_client_close (c);
	return 0;
}
