#pragma once

/* The monitor bus's control room processor: per output channel cut, dim, solo and
 * polarity; for the whole output cut, dim, mono, the dim level and the boost
 * given to soloed channels while anything is soloed or listened to. */

#include <atomic>
#include <memory>
#include <vector>

#include "velmor/control/automation_control.h"
#include "velmor/process/processor.h"

namespace VELMOR {

/* A switch or level of the monitor processor (not automatable). */
class MonitorSectionControl : public AutomationControl
{
public:
	enum Kind {
		Switch,   /* off (0) / on (1) */
		DimLevel, /* a gain factor 0 .. 1 */
		SoloBoost /* a gain factor 1 .. +10 dB */
	};
	MonitorSectionControl (Session&, std::string const& name, Kind, double initial);

	bool on () const { return get_value () > 0.5; }
	float level () const { return (float) get_value (); }
	bool writable () const override { return true; }
	void automation_run (samplepos_t, pframes_t) override {}

private:
	static ParameterDescriptor descriptor (Kind);
};

/* The monitor bus's control room stage: cut, dim, mono and solo boost of the whole
 * output, and cut, dim, solo and polarity per channel. Owned by the monitor bus's
 * route; its controls are set from the GUI thread, run reads them without locks
 * through a channel list replaced whole when the channel count changes. */
class MonitorProcessor : public Processor
{
public:
	MonitorProcessor (Session&);
	~MonitorProcessor ();

	bool display_to_user () const override { return false; }
	/* as many outputs as inputs, at most 128; a new count keeps the settings of
	 * channels that stay */
	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override;
	bool configure_io (ChanCount in, ChanCount out) override;
	void run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool) override;

	XMLNode& state () const override;
	int set_state (XMLNode const&, int version) override;

	/* The number of audio channels it works on. */
	uint32_t n_channels () const;

	/* whole output */
	void set_cut_all (bool);
	void set_dim_all (bool);
	void set_mono (bool);
	void set_dim_level (gain_t);
	void set_solo_boost_level (gain_t);
	bool cut_all () const { return _cut_all->on (); }
	bool dim_all () const { return _dim_all->on (); }
	bool mono () const { return _mono->on (); }
	gain_t dim_level () const { return _dim_level->level (); }
	gain_t solo_boost_level () const { return _solo_boost->level (); }

	/* per channel (0-based; out of range: false / nothing) */
	void set_cut (uint32_t chn, bool);
	void set_dim (uint32_t chn, bool);
	void set_solo (uint32_t chn, bool);
	void set_polarity (uint32_t chn, bool invert);
	bool cut (uint32_t chn) const;
	bool dimmed (uint32_t chn) const;
	bool soloed (uint32_t chn) const;
	bool inverted (uint32_t chn) const;
	/* whether any channel is soloed */
	bool monitor_active () const;

	/* the controls, owned by the processor (cut_control and dim_control are the same
	 * as the _all ones); per channel null past the channel count */
	std::shared_ptr<MonitorSectionControl> cut_all_control () const { return _cut_all; }
	std::shared_ptr<MonitorSectionControl> cut_control () const { return _cut_all; }
	std::shared_ptr<MonitorSectionControl> dim_all_control () const { return _dim_all; }
	std::shared_ptr<MonitorSectionControl> dim_control () const { return _dim_all; }
	std::shared_ptr<MonitorSectionControl> mono_control () const { return _mono; }
	std::shared_ptr<MonitorSectionControl> dim_level_control () const { return _dim_level; }
	std::shared_ptr<MonitorSectionControl> solo_boost_control () const { return _solo_boost; }
	std::shared_ptr<MonitorSectionControl> channel_cut_control (uint32_t chn) const;
	std::shared_ptr<MonitorSectionControl> channel_dim_control (uint32_t chn) const;
	std::shared_ptr<MonitorSectionControl> channel_solo_control (uint32_t chn) const;
	std::shared_ptr<MonitorSectionControl> channel_polarity_control (uint32_t chn) const;

private:
	struct Channel {
		std::shared_ptr<MonitorSectionControl> cut;
		std::shared_ptr<MonitorSectionControl> dim;
		std::shared_ptr<MonitorSectionControl> solo;
		std::shared_ptr<MonitorSectionControl> polarity;
		gain_t current_gain = 1.f;
	};
	typedef std::vector<std::shared_ptr<Channel>> ChannelList;

	std::shared_ptr<Channel> channel (uint32_t chn) const;
	std::shared_ptr<Channel> make_channel (uint32_t chn);

	std::shared_ptr<MonitorSectionControl> _cut_all;
	std::shared_ptr<MonitorSectionControl> _dim_all;
	std::shared_ptr<MonitorSectionControl> _mono;
	std::shared_ptr<MonitorSectionControl> _dim_level;
	std::shared_ptr<MonitorSectionControl> _solo_boost;

	/* the channel list the process thread reads; replaced ones are kept until the end */
	std::shared_ptr<ChannelList> _channels;
	std::atomic<ChannelList const*> _rt_channels;
	std::vector<std::shared_ptr<ChannelList>> _retired;
	std::vector<std::shared_ptr<Channel>> _spare; /* channels of a wider past configuration, kept for their settings */
	std::vector<Sample> _mono_buffer;
};

} // namespace VELMOR

namespace VELMOR {

/* The level at which routes that others' solo silences still sound (the engine
 * configuration's "solo-mute-gain"), as a control for a knob. */
class SoloCutControl : public AutomationControl
{
public:
	SoloCutControl (Session&);
	double get_value () const override;
	bool writable () const override { return true; }
	void automation_run (samplepos_t, pframes_t) override {}
	/* the configuration changed: tell the knobs */
	void config_changed (std::string const& key);

protected:
	void actually_set_value (double, ZELT::Controllable::GroupControlDisposition) override;
};

} // namespace VELMOR
