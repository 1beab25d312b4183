#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zelt/stateful.h"

#include "velmor/mixer/vca.h"
#include "velmor/process/retired_versions.h"

namespace VELMOR {

class Session;

/* The VCAs of a session.
 * Owned by the session; holds the VCAs by shared pointer. GUI thread, but for the
 * two process-thread calls below. */
class VCAManager : public ZELT::Stateful
{
public:
	VCAManager (Session&);
	~VCAManager ();

	/* new VCAs numbered on from the last, named after the template ("%n" becomes the
	 * number), placed after the routes; announced by VCAAdded */
	VCAList create_vca (uint32_t how_many, std::string const& name_template = std::string ());
	/* the VCA goes: its slaves let go of it (Drop) */
	void remove_vca (std::shared_ptr<VCA>);

	/* null when there is none */
	std::shared_ptr<VCA> vca_by_number (int32_t) const;
	std::shared_ptr<VCA> vca_by_name (std::string const&) const;
	std::shared_ptr<VCA> vca_by_id (ZELT::ID const&) const;

	/* a copy of the list */
	VCAList vcas () const;
	size_t n_vcas () const;
	void clear ();

	/* Process thread, once per cycle before the routes run: the VCAs follow their
	 * automation for the cycle starting at `start`, so that what they master (gain
	 * at once, mute and solo once announced) follows too. No lock, no allocation. */
	void automation_run (samplepos_t start, pframes_t nframes);
	/* Not the process thread: announces what that playback changed (as routes do),
	 * and lets go of VCA lists no cycle can see any more. */
	void deliver_automation_changes ();

	ZELT::Signal<void (VCAList&)> VCAAdded;

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	static std::string xml_node_name;

private:
	/* the VCAs as the process thread walks them; replaced whole under _lock */
	struct CycleVCAs {
		VCAList vcas; /* keeps them alive while a cycle may walk them */
		std::vector<VCA*> all;
	};
	/* under _lock: publish _vcas; old lists that are due go to `due` */
	void publish (RetiredVersions<CycleVCAs>::Due& due);
	void add_vcas (VCAList const&);
	void release_retired ();

	Session& _session;
	mutable std::mutex _lock;
	VCAList _vcas;
	bool _vcas_loaded;
	std::atomic<CycleVCAs const*> _cycle_vcas { nullptr };
	RetiredVersions<CycleVCAs> _retired; /* under _lock */
};

} /* namespace VELMOR */
