/*
 * Puts notes straight into the model, not through diff, and reads them back as sorted tuples for
 * comparison.
 */
#include <algorithm>

#include "note_test_util.h"

using Temporal::Beats;

NoteModelFixture::NoteModelFixture ()
	: owner ("notes under test")
	, history (&owner)
	, model (std::make_shared<VELMOR::MidiModel> ())
	, diff (history)
{
	diff.set_model (model);
}

NoteEditOps::NotePtr
NoteModelFixture::add (int64_t start, int64_t length, int note, int velocity, int channel)
{
	NoteEditOps::NotePtr n (new Noktal::Note<Beats> ((uint8_t) channel, Beats::ticks (start), Beats::ticks (length), (uint8_t) note, (uint8_t) velocity));
	auto lm = model->write_lock ();
	// Takes no lock itself; lm holds the write lock until return.
	model->add_note_unlocked (n);
	return n;
}

ModelValues
NoteModelFixture::values () const
{
	ModelValues v;
	auto lm = model->read_lock ();
	for (auto const& n : model->notes ()) {
		v.emplace_back (n->time ().to_ticks (), n->length ().to_ticks (), n->note (), n->velocity (), n->channel ());
	}
	// Orders by start, then length, then pitch, so chord notes compare equal whatever the model's
	// order.
	std::sort (v.begin (), v.end ());
	return v;
}
