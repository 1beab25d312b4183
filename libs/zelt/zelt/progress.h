#pragma once

#include <atomic>
#include <vector>

namespace ZELT {

/** Progress of a long operation, which may be split into nested parts.
 *
 *  The operation calls `set_progress` with its own fraction; `descend(a)` opens a part
 *  worth @p a of the current one and `ascend()` closes it. Subclasses show the overall
 *  fraction (`set_overall_progress`). `cancel()` (any thread) asks the operation to stop;
 *  it looks at `cancelled()`. */
class Progress
{
public:
	Progress();
	virtual ~Progress() = default;

	void set_progress(float p);
	void descend(float a);
	void ascend();
	/** Names the stage that starts now by a value outside 0…1, passed on to
	 *  `set_overall_progress` as it is; what it means is agreed between the
	 *  operation and its receiver. The fraction reached stays as it was.
	 *  Values within 0…1 are not stages and are ignored. */
	void set_stage(float marker);

	void cancel() { _cancelled.store(true); }
	bool cancelled() const { return _cancelled.load(); }

protected:
	/** Receives the overall fraction 0…1. */
	virtual void set_overall_progress(float p) = 0;

private:
	struct Level
	{
		Level(float a) : allocation(a), normalised(0) {}
		float allocation;
		float normalised;
	};
	std::vector<Level> _stack;
	std::atomic<bool> _cancelled;
};

} // namespace ZELT
